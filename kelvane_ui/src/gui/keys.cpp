/*
 * Turns keys into names and names back into keys, and answers questions about a frame's buttons
 * and keys. Both directions read one table indexed by the key's value, and reading a name also
 * accepts other spellings. The key questions scan the frame's events rather than the state of held
 * keys.
 */
#include "kelvane_ui/gui/input.hpp"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace kelvane_ui::gui {

namespace {

// The order must be that of Key, since a name's position is the key's value. One name too many
// doesn't compile, but one too few does, and leaves the last entry empty.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::count)> names{
    "",
    "ArrowDown",
    "ArrowLeft",
    "ArrowRight",
    "ArrowUp",
    "Escape",
    "Tab",
    "Backspace",
    "Enter",
    "Space",
    "Insert",
    "Delete",
    "Home",
    "End",
    "PageUp",
    "PageDown",
    "Copy",
    "Cut",
    "Paste",
    "Colon",
    "Comma",
    "Backslash",
    "Slash",
    "Pipe",
    "Questionmark",
    "OpenBracket",
    "CloseBracket",
    "Backtick",
    "Minus",
    "Period",
    "Plus",
    "Equals",
    "Semicolon",
    "Quote",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "F13",
    "F14",
    "F15",
    "F16",
    "F17",
    "F18",
    "F19",
    "F20",
};

// Read only, never given back: "Esc" reads as Key::Escape, which key_name calls "Escape".
constexpr std::array<std::pair<std::string_view, Key>, 26> aliases{{
    {"Down", Key::ArrowDown}, {"Left", Key::ArrowLeft}, {"Right", Key::ArrowRight},
    {"Up", Key::ArrowUp},     {"Esc", Key::Escape},     {"Return", Key::Enter},
    {"Del", Key::Delete},     {"Ins", Key::Insert},     {"PgUp", Key::PageUp},
    {"PgDn", Key::PageDown},  {"Spacebar", Key::Space}, {" ", Key::Space},
    {":", Key::Colon},        {",", Key::Comma},        {"\\", Key::Backslash},
    {"/", Key::Slash},        {"|", Key::Pipe},         {"?", Key::Questionmark},
    {"[", Key::OpenBracket},  {"]", Key::CloseBracket}, {"`", Key::Backtick},
    {"-", Key::Minus},        {".", Key::Period},       {"+", Key::Plus},
    {"=", Key::Equals},       {";", Key::Semicolon},
}};

} // namespace

std::string_view key_name(Key k) {
    auto i = static_cast<std::size_t>(k);
    return i < names.size() ? names[i] : std::string_view{};
}

// Single letters match in either case, all other names exactly: "escape" gives Key::none, as does
// any unknown name.
Key key_from_name(std::string_view name) {
    if (name.empty())
        return Key::none;
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        // Needs A to Z to be consecutive in Key: 'q' becomes 'Q', 16 past 'A', so the result is 16
        // past Key::A.
        return static_cast<Key>(static_cast<int>(Key::A) +
                                std::toupper(static_cast<unsigned char>(name[0])) - 'A');
    }
    if (name == "'")
        return Key::Quote;
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<Key>(i);
    }
    for (const auto& [alias, key] : aliases) {
        if (alias == name)
            return key;
    }
    return Key::none;
}

bool PointerState::any_down() const {
    for (bool d : down) {
        if (d)
            return true;
    }
    return false;
}

// Repeats of a held key count as presses here, and so does a key that went down and up within the
// frame.
bool InputState::key_pressed(Key k) const {
    for (const auto& e : events) {
        if (const auto* key = std::get_if<event::KeyEvent>(&e);
            key && key->pressed && key->key == k)
            return true;
    }
    return false;
}

// Compares the modifiers of the key's own event, not the frame's, and they must be equal:
// Ctrl+Shift+C doesn't answer to Ctrl+C.
bool InputState::key_pressed_with(Key k, Modifiers m) const {
    for (const auto& e : events) {
        if (const auto* key = std::get_if<event::KeyEvent>(&e);
            key && key->pressed && key->key == k && key->modifiers == m) {
            return true;
        }
    }
    return false;
}

// True in the frame that has the release, even when the key went down in that frame too and
// keys_down shows it held until the next.
bool InputState::key_released(Key k) const {
    for (const auto& e : events) {
        if (const auto* key = std::get_if<event::KeyEvent>(&e);
            key && !key->pressed && key->key == k)
            return true;
    }
    return false;
}

} // namespace kelvane_ui::gui
