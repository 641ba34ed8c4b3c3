#pragma once

// Keys of the window shell turned into the GUI's keys.

#include "kelvane_ui/gui/input.hpp"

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

// The keys held down, each known by the key on the keyboard it went down
// with (its X key code) and the GUI key it went down as. The server tells
// which press repeats a key and which release lets it go, whatever the time
// between them: a press of a key held is its repeat, whatever it types now
// (under Shift the key of 'a' types 'A'), and its release lets go of the GUI
// key it went down as.
class HeldKeys {
public:
    struct Press {
        kelvane_ui::gui::Key key; // the GUI key it went down as
        bool repeat = false;
    };
    Press press(unsigned int code, kelvane_ui::gui::Key key);
    // The GUI key that the release of `code` lets go; none when it isn't held.
    std::optional<kelvane_ui::gui::Key> release(unsigned int code);
    // Every held key, in the order they went down; all are let go.
    std::vector<kelvane_ui::gui::Key> release_all();
    bool empty() const { return held_.empty(); }

private:
    struct Held {
        unsigned int code;
        kelvane_ui::gui::Key key;
    };
    std::vector<Held> held_;
};

} // namespace gui_host::editor
