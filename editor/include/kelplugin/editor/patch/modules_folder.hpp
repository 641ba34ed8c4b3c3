#pragma once

// The user's modules folder as the patch view writes to it.

#include "rovivev/composite/composite.hpp"

#include <filesystem>
#include <optional>

namespace kelplugin::editor::patch {

// Rewrites the folder's file of the definition with its new panel, only when
// that file holds the same module apart from its panel. Reports nothing: a
// missing folder or file, or a file holding another module, is left alone.
void keep_panel_in_folder(const rovivev::composite::CompositeDef& def);
// The same with the folder given.
void keep_panel_in(const std::filesystem::path& folder,
                   const rovivev::composite::CompositeDef& def);

} // namespace kelplugin::editor::patch
