#pragma once

// A module's own menu entries, as its menu entry point describes them in
// JSON: an array of entries, each an object (or an array of the members in
// the order below).
//   {"kind": "item" | "label" | "slider" | "separator" | other,
//    "id": u32, "text": "", "right": "", "checked": false, "value": 0.0,
//    "items": [entries] | null, "disabled": false}
// An item with items opens a submenu; entries of other kinds are kept but
// shown as nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_host {

struct MenuEntry {
    std::string kind;
    std::uint32_t id = 0;
    std::string text;
    std::string right;
    bool checked = false;
    float value = 0.0f;
    std::optional<std::vector<MenuEntry>> items;
    bool disabled = false;
    bool operator==(const MenuEntry&) const = default;
};

// The entries of a menu text (read up to its first NUL); any fault anywhere
// gives the empty list.
std::vector<MenuEntry> read_menu(std::string_view bytes);

// At every level: of separators in a row only the first stays, and none
// stays at the start or the end.
std::vector<MenuEntry> tidy(std::vector<MenuEntry> entries);

// True when the entries hold a slider, an item without items, or an item
// whose items offer something.
bool offers(const std::vector<MenuEntry>& entries);

} // namespace native_host
