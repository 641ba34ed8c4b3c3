#pragma once

// The on-screen keyboard: the built-in layouts, the keyboard state the editor
// keeps, and its panel.

#include "kelplugin/shared.hpp"
#include "kelvane_ui/gui/context.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keyboards {

// A checked keyboard definition ("format": "kelvane-keyboard", "version": 1).
struct Keyboard {
    std::string name;
    // Reads and checks a definition; the error text when it is not one.
    static std::optional<Keyboard> from_json(std::string_view text, std::string* error = nullptr);
};

} // namespace keyboards

namespace kelplugin::editor::keys {

struct Layout {
    std::string_view name;
    std::string_view definition; // keyboard JSON
};
extern const std::array<Layout, 3> LAYOUTS; // Piano, Isomorphic, Drumpad

// The layout number the "keyboard" setting picks (exact names; else 0).
std::size_t layout_number(const std::optional<std::string>& setting);

struct Held {
    std::uint8_t semitone = 0;
    std::uint8_t note = 0;
    bool operator==(const Held&) const = default;
};

struct Keys {
    keyboards::Keyboard keyboard;
    std::size_t layout = 0;
    // Computer-keyboard notes (standalone program only).
    bool enabled = false;
    std::vector<Held> held;
    std::int32_t octave = 4;
    bool shift = false;
    bool had_focus = true;
};

// What the computer keyboard holds, shown on the on-screen keys.
struct Hint {
    std::vector<Held> held;
    std::int32_t base = 60;
};

struct KeyPanel {
    // Draws the keyboard; the name of a layout the user chose, if any.
    static std::optional<std::string> show(Keys& keys, kelvane_ui::gui::Ui& ui,
                                           kelvane_ui::gui::Rect rect, Shared& shared,
                                           const std::optional<Hint>& hint);
};

} // namespace kelplugin::editor::keys
