#pragma once

// The patch browser's rows as the title bar steps through them: the factory
// patches first, then the patch files of the user's folder.

#include "kelplugin/editor/browser.hpp"
#include "kelplugin/editor/panels_misc.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/patch_info.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelplugin::editor::browser {

struct Row {
    std::string name;
    std::optional<std::filesystem::path> path; // none for a factory patch
};

// The 14 factory patches (rows 0 to 13), then the files of the last scan.
std::vector<Row> list(const Browser& browser);
// The playing patch's row: a factory patch by its name, a file by its path.
std::optional<std::size_t> current(const Browser& browser, const PatchInfo& playing);
// Loads a row's patch; "No such patch" for a row beyond the list.
Message load_entry(const Browser& browser, std::size_t row, KelParams& params, Shared& shared,
                   host::Gestures& gestures);
// Shows the browser (rescanning its folder) or hides it.
void toggle(Browser& browser);

} // namespace kelplugin::editor::browser
