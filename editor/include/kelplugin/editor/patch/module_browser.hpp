#pragma once

// The module browser: a side panel over the canvas with a search field, the
// column of groups and the chosen page. Like the add-module menu it never
// changes the patch: a choice appends one add action.

#include "kelplugin/editor/patch/browser_pages.hpp"

namespace kelplugin::editor::patch {

// What the patch view keeps of the browser between frames.
struct BrowserPanel {
    bool open = false;
    bool was_open = false; // set by the view after each frame
    BrowserState state;
    AddSpot spot; // the current area and its add cell
};

// One frame of the panel in `rect`.
void module_browser(gui::Ui& ui, gui::Rect rect, BrowserPanel& panel,
                    std::span<const rovivev::composite::CompositeDef> offered,
                    std::span<const LibraryFile> folder, std::vector<Action>& actions);

} // namespace kelplugin::editor::patch
