/*
 * Works out the data and modules folders from the environment and from the choices in
 * settings.json. modules_dir() goes through data_dir() to find that file and through chosen_in()
 * to read it, which remembers its last answer under a lock.
 */
#include "kelplugin/folders.hpp"

#include "kelplugin/settings.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

namespace kelplugin::settings {

namespace fs = std::filesystem;

namespace {

// A relative XDG_DATA_HOME is passed over, as the XDG rules ask, and HOME is tried next.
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

// The last answer of chosen_in and the file state it belongs to.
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

// With KELVANE_DATA_DIR set this is the same folder as data_dir(); otherwise it is that folder's
// parent.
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
    // The state is taken before the file is read: a change in between leaves an outdated stamp in
    // SEEN, so the next call reads again.
    if (::stat(file.c_str(), &st) != 0)
        return {};
    std::lock_guard lock(seen_lock);
    if (SEEN && SEEN->path == file && SEEN->seconds == st.st_mtim.tv_sec &&
        SEEN->nanoseconds == st.st_mtim.tv_nsec &&
        SEEN->size == static_cast<std::uint64_t>(st.st_size))
        return SEEN->choices;
    Settings read = Settings::read(file);
    FolderChoices c{read.modules_dir, read.unsigned_modules, read.samples_dir};
    SEEN = Seen{file, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, static_cast<std::uint64_t>(st.st_size),
                c};
    return c;
}

} // namespace kelplugin::settings
