#pragma once

// Keys of the window shell turned into the GUI's keys.

#include "kelvane_ui/gui/input.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace gui_host::editor {

// A key as the window shell reports it: the text it produces, or a named key
// with its W3C UI Events key value ("Enter", "ArrowDown", "F5", "Insert" …).
struct Character {
    std::string text; // UTF-8
};
struct Named {
    std::string name;
};
using KeyValue = std::variant<Character, Named>;

std::optional<kelvane_ui::gui::Key> convert_key(const KeyValue& key);

// The shell reports neither repeats nor releases of single keys: this tracks
// the held keys by the GUI key and the shell's key code each went down with.
// The shell's key repeat starts only once a key is held `repeat_hold`, and
// can come as presses alone or as a release and a press together. So a
// press of a key held that long, under any modifiers, is a repeat, and so is
// one within `repeat_gap` of its release; a press sooner than that is a new
// strike of the key, however its events bunch up on a busy machine. A key
// the shell no longer reports down is let go, and its release is handed on
// once the gap has passed.
class HeldKeys {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration repeat_gap = std::chrono::milliseconds(10);
    static constexpr Clock::duration repeat_hold = std::chrono::milliseconds(150);

    struct Press {
        std::vector<kelvane_ui::gui::Key> released; // to hand on before the press
        bool repeat = false;
    };
    // Records a press: whether it repeats the key, and the releases due
    // before it (those of take_released, and its own key's when struck
    // again).
    Press press(int code, kelvane_ui::gui::Key key, Clock::time_point now);
    // The held keys that `is_down` reports up are let go at `now`.
    void release_up(const std::function<bool(int code)>& is_down, Clock::time_point now);
    // The keys let go more than `repeat_gap` before `now` (with `at_once`,
    // all keys let go), in the order they were let go; they are forgotten.
    std::vector<kelvane_ui::gui::Key> take_released(Clock::time_point now, bool at_once = false);
    bool empty() const { return held_.empty() && released_.empty(); }

    struct Held {
        int code;
        kelvane_ui::gui::Key key;
        Clock::time_point down_at; // its first press, before any repeat
    };

private:
    struct Released {
        Held held;
        Clock::time_point up_at;
    };
    std::vector<Held> held_;
    std::vector<Released> released_;
};

} // namespace gui_host::editor
