#include "kelplugin/editor/patch/library.hpp"
#include "kelplugin/editor/read_regular.hpp"

#include "kelplugin/editor/patch/order.hpp"
#include "kelplugin/folders.hpp"
#include "kelplugin/text.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kelplugin::editor::patch {

namespace {

namespace fs = std::filesystem;

bool json_extension(const fs::path& name) {
    const std::string ext = name.extension().string();
    return ext.size() == 5 && kelplugin::text::ascii_lower(ext) == ".json";
}

// The file's text, or the reason it cannot be read. Opened without blocking,
// so a FIFO or a device named like a definition never holds the editor up.
std::variant<std::string, std::string> read_text(const fs::path& path) {
    using Out = std::variant<std::string, std::string>;
    Out read = read_regular(path, max_definition_bytes, "the file is larger than 16 MiB");
    if (read.index() == 1)
        return read;
    std::string text = std::get<0>(std::move(read));
    if (!text::valid_utf8(text))
        return Out(std::in_place_index<1>, "stream did not contain valid UTF-8");
    return Out(std::in_place_index<0>, std::move(text));
}

} // namespace

std::vector<LibraryFile> read_library(const std::optional<fs::path>& folder, ReadEntry read_entry) {
    std::vector<LibraryFile> files;
    if (!folder)
        return files;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder->c_str()), &::closedir);
    if (!dir)
        return files;
    // A failing entry is passed over; a folder that fails over and over again
    // (the system then answers the same failure each time) ends the listing.
    constexpr int max_failures_in_a_row = 16;
    int failures = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = read_entry(dir.get());
        if (entry == nullptr) {
            if (errno == 0 || ++failures >= max_failures_in_a_row)
                break;
            continue;
        }
        failures = 0;
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !json_extension(fs::path(name)))
            continue;
        const fs::path path = *folder / name;
        LibraryFile file{text::lossy_utf8(name), std::string()};
        auto read = read_text(path);
        if (read.index() == 1) {
            file.outcome = std::move(std::get<1>(read));
        } else {
            auto def = rovivev::composite::CompositeDef::from_json(std::get<0>(read));
            if (def)
                file.outcome = std::move(def).value();
            else
                file.outcome = def.error();
        }
        files.push_back(std::move(file));
    }
    sort_by(files, [](const LibraryFile& f) { return kelplugin::text::ascii_lower(f.name); });
    return files;
}

std::vector<LibraryFile> read_library() {
    return read_library(settings::modules_dir());
}

} // namespace kelplugin::editor::patch
