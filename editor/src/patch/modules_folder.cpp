#include "kelplugin/editor/patch/modules_folder.hpp"

#include "kelplugin/files.hpp"
#include "kelplugin/folders.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/text.hpp"

#include <system_error>

namespace kelplugin::editor::patch {

namespace {

// A module definition is small; a larger file is no definition of ours.
constexpr std::uintmax_t max_definition_bytes = std::uintmax_t{16} << 20;

} // namespace

void keep_panel_in(const std::filesystem::path& folder,
                   const rovivev::composite::CompositeDef& def) {
    // The name must not lead out of the folder.
    std::optional<std::string> name = rovivev::composite::file_name(def.name);
    if (!name)
        return;
    const std::filesystem::path path = folder / *name;
    // Only a regular file is read, so a pipe of that name cannot stall the editor.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) ||
        std::filesystem::file_size(path, ec) > max_definition_bytes || ec)
        return;
    std::optional<std::string> text = read_file(path);
    if (!text)
        return;
    auto kept = rovivev::composite::CompositeDef::from_json(*text);
    if (!kept || !kept->same_but_panel(def))
        return;
    std::string error;
    if (!write_text(path, def.to_json(), &error))
        log_line("Warning: Couldn't keep the panel of " + text::lossy_utf8(path.native()) + ": " +
                 error);
}

void keep_panel_in_folder(const rovivev::composite::CompositeDef& def) {
    if (std::optional<std::filesystem::path> folder = settings::modules_dir())
        keep_panel_in(*folder, def);
}

} // namespace kelplugin::editor::patch
