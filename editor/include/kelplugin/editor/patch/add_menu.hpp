#pragma once

// The add-module menu: the lower part of the canvas's context menu on an empty
// spot. A search field, then the module groups (with "Module browser…" last)
// or the search results. It keeps its few values in the window's GUI memory
// and never changes the patch: a choice appends one add action.

#include "kelplugin/editor/patch/action.hpp"

#include "kelvane_ui/gui/context.hpp"

#include "rovivev/composite/composite.hpp"

#include <span>
#include <vector>

namespace kelplugin::editor::patch {

namespace gui = kelvane_ui::gui;

// One frame of the menu, drawn into the open context menu. Chosen modules go
// to the cell of the area. True when "Module browser…" was chosen.
bool add_menu(gui::Ui& menu, Area area, Cell cell,
              std::span<const rovivev::composite::CompositeDef> offered,
              std::vector<Action>& actions);

// For the canvas, each time its context menu opens: forgets the search text,
// the highlighted row, the open group and the keyboard highlight, and asks the
// search field for the keyboard focus.
void reset_add_menu(gui::Context& ctx);

} // namespace kelplugin::editor::patch
