#pragma once

// A native module's own menu entries as the editor shows them: tidied, tested
// for anything to pick, and drawn (at the foot of the module's context menu).

#include "kelvane_ui/gui/ui.hpp"
#include "native_host/menu.hpp"

#include <cstdint>
#include <vector>

namespace kelplugin::editor::module_options {

using native_host::MenuEntry;

// Of separators in a row only the first stays and none at the start or end,
// in every sub-menu too (an emptied sub-menu stays as an item).
std::vector<MenuEntry> trimmed(std::vector<MenuEntry> entries);

// Whether the entry gives something to pick: a slider, an item, or an item
// whose sub-menu offers something. Disabled entries count.
bool offers(const MenuEntry& entry);
// Whether any of the entries offers something.
using native_host::offers;

// What `listed` picked in one frame. The caller clears it before each call;
// `listed` only ever sets it, the last change of a frame winning.
struct Pick {
    bool picked = false; // an entry was picked this frame
    std::uint32_t id = 0;
    float value = 0.0f;
    bool final = false; // a click, a slider let go, or a slider step without dragging
    // A slider was let go this frame without a change: id and value are that
    // slider's, picked stays false.
    bool let_go = false;
    bool operator==(const Pick&) const = default;
};

// Height limit of the entries' scroll area: the content area's height less
// the reserved height and 60, at least 120.
float list_limit(float content_height, float reserved);

// Draws the entries in a scroll area (height from list_limit over the
// window's height) and writes what was picked. A picked item closes the menu
// the list stands in. Sub-menus list their entries the same way.
void listed(kelvane_ui::gui::Ui& ui, const std::vector<MenuEntry>& entries, Pick& pick,
            float reserved);

// "Mode   Fast" for an entry with a right-hand text, else the text alone.
std::string caption(const MenuEntry& entry);

} // namespace kelplugin::editor::module_options
