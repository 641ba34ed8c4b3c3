#pragma once

// Keys of the window shell turned into the GUI's keys.

#include "kelvane_ui/gui/input.hpp"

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
// A press of a key already down, under any modifiers, is a repeat. A key the
// shell no longer reports down is let go, and its release is handed on a
// frame later unless the key went down again meanwhile: the shell's key
// repeat can come as a release and a press together, and that is a repeat.
class HeldKeys {
public:
    using Entry = std::pair<int, kelvane_ui::gui::Key>;

    // Records a press; true when it repeats a key still held.
    bool press(int code, kelvane_ui::gui::Key key);
    // The held keys that `is_down` reports up are let go.
    void release_up(const std::function<bool(int code)>& is_down);
    // Once per frame: the keys let go before the last call and not pressed
    // again since (with `at_once`, all keys let go), in the order they went
    // down; they are forgotten.
    std::vector<kelvane_ui::gui::Key> take_released(bool at_once = false);
    bool empty() const { return held_.empty() && released_.empty(); }

private:
    struct Released {
        Entry entry;
        bool waited = false; // a frame has passed since it was let go
    };
    std::vector<Entry> held_;
    std::vector<Released> released_;
};

} // namespace gui_host::editor
