#pragma once

// Dead keys and the compose key: what a key press types, by the compose table
// of the user's locale, as the desktop's other text fields compose (the table
// X's input method and the toolkits read: the locale's Compose file, or the
// user's own ~/.XCompose or $XCOMPOSEFILE).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gui_host::editor {

// What composing makes of one key press.
struct Composed {
    enum class Text {
        own,      // the key types its own text
        none,     // it types nothing: a dead key, or the key that ends a
                  // sequence the table doesn't hold
        composed, // it ends a sequence, which types `composed` instead
    };
    Text text = Text::own;
    std::string composed; // UTF-8
    // Whether the press goes on as a key: BackSpace ending a sequence only
    // takes the sequence back, as in the desktop's other fields.
    bool key = true;

    bool operator==(const Composed&) const = default;
};

// The compose state of one window's keyboard, fed key by key in the order the
// keys went down.
class Composer {
public:
    // The table of the locale the environment names (LC_ALL, LC_CTYPE, LANG;
    // "C" without one, or when that locale has none), read once for the
    // process. Without a table that can be read, every key types its own
    // text.
    static Composer for_locale();
    // A table given as the text of a Compose file.
    static Composer from_text(std::string_view compose_file);

    Composer();
    Composer(Composer&&) noexcept;
    Composer& operator=(Composer&&) noexcept;
    ~Composer();

    // Whether there is a table to compose by.
    bool composes() const;
    // A key going down, as the X keysym it types under the modifiers and
    // keyboard group held (the dead key's own keysym for a dead key). A key
    // `outside_text` (a shortcut, under Ctrl or Alt, or a key while no text
    // field takes the keys) never composes, and a sequence begun before it
    // is dropped. Any other key that types nothing even alone (Escape, the
    // arrows) drops a sequence and acts as itself.
    Composed press(std::uint32_t keysym, bool outside_text);
    // Drops a sequence begun (the keyboard went to another window).
    void reset();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace gui_host::editor
