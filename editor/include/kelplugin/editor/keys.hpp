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

using NoteQueue = Queue<keyboards::Event, 512>;

// The layout number the "keyboard" setting picks (exact names; else 0).
std::size_t layout_number(const std::optional<std::string>& setting);

struct Held {
    std::uint8_t semitone = 0;
    std::uint8_t note = 0;
    bool operator==(const Held&) const = default;
};

struct Keys {
    keyboards::Keyboard runtime;
    std::vector<keyboards::Event> events; // emptied into the note queue every frame
    std::vector<std::uint64_t> touch_ids; // touches that went down on the keyboard
    std::size_t layout_index = 0;
    bool mouse_down = false;
    kelvane_ui::gui::Vec2 mouse_pos;

    // Computer-keyboard notes (standalone program only).
    bool enabled = false;
    std::vector<Held> held;
    std::int32_t octave = 4;
    bool shift = false; // Shift as the last frame had it
    bool had_focus = true;
};

// What the computer keyboard holds, shown on the on-screen keys.
struct Hint {
    std::vector<Held> held;
    std::int32_t base = 60;
};

// An opaque colour from "#" and hexadecimal digits (the low 24 bits).
std::optional<kelvane_ui::Color32> parse_color(std::string_view text);
// "C4" for 60.
std::string note_name(std::uint8_t note);
// The heading's information line: the octave shift and the computer keys' range.
std::string info_line(const keyboards::Keyboard& runtime, const std::optional<Hint>& hint);
// The pointer id of a touch: never 0, which is the mouse.
std::uint64_t touch_pointer(std::uint64_t touch);

struct KeyPanel {
    // Draws the keyboard and plays it; the name of a layout the user chose, if any.
    static std::optional<std::string> show(Keys& keys, kelvane_ui::gui::Ui& ui,
                                           kelvane_ui::gui::Rect rect, NoteQueue& queue,
                                           const std::optional<Hint>& hint);
};

} // namespace kelplugin::editor::keys
