#pragma once

// The on-screen keyboard: the keyboard state the editor keeps, and its panel.

#include "kelplugin/shared.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "keyboards/keyboard.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelplugin::editor::keys {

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
