#include "kelplugin/folders.hpp"

#include "kelplugin/log.hpp"
#include "rovivev/json/record.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace kelplugin::settings {

namespace fs = std::filesystem;
namespace json = rovivev::json;

namespace {

std::optional<fs::path> user_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr) {
        fs::path p(xdg);
        if (p.is_absolute())
            return p;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "share";
    return std::nullopt;
}

std::optional<fs::path> read_path(json::Reader& in) {
    return json::read_optional(in, [&] { return fs::path(in.read_string()); });
}

// Reads the folder choices of a settings file; keys of the rest of the record
// are checked for their kind of value.
FolderChoices read_choices(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    if (!f)
        return {};
    std::stringstream ss;
    ss << f.rdbuf();
    std::string text = ss.str();
    auto r = json::read_document(text, [](json::Reader& in) {
        static constexpr std::string_view keys[] = {"modules_dir", "unsigned_modules",
                                                    "samples_dir"};
        static constexpr json::Shape shape{"struct Settings", "struct Settings with 12 elements",
                                           keys};
        FolderChoices c;
        if (in.peek() != json::Type::object)
            in.invalid_type("struct Settings");
        json::read_record(in, shape, [&](std::size_t field) {
            switch (field) {
            case 0:
                c.modules_dir = read_path(in);
                break;
            case 1:
                c.unsigned_modules = in.read_bool();
                break;
            case 2:
                c.samples_dir = read_path(in);
                break;
            }
        });
        return c;
    });
    if (!r) {
        log_line("Warning: Ignoring invalid settings file " + file.string() + ": " +
                 r.error().describe(text));
        return {};
    }
    return r.value();
}

struct Seen {
    fs::path path;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::uint64_t size = 0;
    FolderChoices choices;
};

std::mutex seen_lock;
std::optional<Seen> SEEN;

} // namespace

std::optional<fs::path> data_dir() {
    if (const char* v = std::getenv("KELVANE_DATA_DIR"); v != nullptr)
        return fs::path(v);
    if (auto base = user_data_dir())
        return *base / "Kelvane" / "Kelvane Rivirav";
    return std::nullopt;
}

std::optional<fs::path> kelvane_dir() {
    if (const char* v = std::getenv("KELVANE_DATA_DIR"); v != nullptr)
        return fs::path(v);
    if (auto base = user_data_dir())
        return *base / "Kelvane";
    return std::nullopt;
}

std::optional<fs::path> modules_dir() {
    auto data = data_dir();
    if (!data)
        return std::nullopt;
    if (auto chosen = chosen_in(*data / "settings.json").modules_dir)
        return chosen;
    return *data / "modules";
}

FolderChoices chosen_in(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    std::lock_guard lock(seen_lock);
    if (SEEN && SEEN->path == file && SEEN->seconds == st.st_mtim.tv_sec &&
        SEEN->nanoseconds == st.st_mtim.tv_nsec &&
        SEEN->size == static_cast<std::uint64_t>(st.st_size))
        return SEEN->choices;
    FolderChoices c = read_choices(file);
    SEEN = Seen{file, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, static_cast<std::uint64_t>(st.st_size),
                c};
    return c;
}

} // namespace kelplugin::settings
