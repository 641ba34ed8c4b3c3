/*
 * Turns a typed character or a named key into the toolkit's Key, trying a direct mapping first and
 * the toolkit's own lookup by name after it, with nullopt for a key that neither knows.
 */
#include "gui_host/editor/keys.hpp"

#include <array>
#include <string_view>

namespace gui_host::editor {

using kelvane_ui::gui::Key;

namespace {

Key by_name(std::string_view name) {
    return kelvane_ui::gui::key_from_name(name);
}

// Key::none becomes nullopt, so callers have one way to see a failed lookup.
std::optional<Key> some(Key k) {
    if (k == Key::none)
        return std::nullopt;
    return k;
}

std::optional<Key> from_character(std::string_view text) {
    if (text.size() == 1) {
        char c = text[0];
        // "7" gives Num0 + 7, so the digit keys must stay consecutive in Key.
        if (c >= '0' && c <= '9')
            return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
        if (c >= 'a' && c <= 'z')
            return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
        // Case is dropped: "c" and "C" both give A + 2, which needs the letters consecutive too.
        if (c >= 'A' && c <= 'Z')
            return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    }
    // Punctuation, empty text and anything longer than one byte, such as a non-ASCII UTF-8
    // character, end up here.
    return some(by_name(text));
}

std::optional<Key> from_named(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Key>, 13> fixed{{
        {"Enter", Key::Enter},
        {"Tab", Key::Tab},
        {"ArrowDown", Key::ArrowDown},
        {"ArrowLeft", Key::ArrowLeft},
        {"ArrowRight", Key::ArrowRight},
        {"ArrowUp", Key::ArrowUp},
        {"End", Key::End},
        {"Home", Key::Home},
        {"PageDown", Key::PageDown},
        {"PageUp", Key::PageUp},
        {"Backspace", Key::Backspace},
        {"Delete", Key::Delete},
        {"Escape", Key::Escape},
    }};
    // The table is searched first, so its entries win over the lookup by name.
    for (const auto& [n, k] : fixed) {
        if (n == name)
            return k;
    }
    return some(by_name(name));
}

} // namespace

std::optional<Key> convert_key(const KeyValue& key) {
    if (const auto* c = std::get_if<Character>(&key))
        return from_character(c->text);
    return from_named(std::get<Named>(key).name);
}

} // namespace gui_host::editor
