#include "kelplugin/editor/patch/library.hpp"
#include "kelplugin/editor/read_regular.hpp"

#include "kelplugin/editor/patch/order.hpp"
#include "kelplugin/folders.hpp"
#include "kelplugin/text.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

std::vector<LibraryFile> read_library(const std::optional<fs::path>& folder) {
    std::vector<LibraryFile> files;
    if (!folder)
        return files;
    std::error_code ec;
    fs::directory_iterator it(*folder, ec);
    if (ec)
        return files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path& path = it->path();
        if (!json_extension(path.filename()))
            continue;
        LibraryFile file{text::lossy_utf8(path.filename().string()), std::string()};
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
