/*
 * Translates GUI events into the key events that a native module's screen takes. Typed and pasted
 * text becomes one text event per code point, while a key event becomes a press, repeat or release
 * with a module key code and modifier bits. key_inputs keeps the order of the events and drops the
 * kinds it doesn't handle and the keys that key_code can't map.
 */
#include "kelplugin/editor/module_options/keys.hpp"

#include "kelvane_module.h"

#include <unicode/utf8.h>

#include <array>
#include <utility>

namespace kelplugin::editor::module_options {

namespace {

using kelvane_ui::gui::Key;
namespace event = kelvane_ui::gui::event;

// Keys looked up one by one, after key_code has tried the letter, digit and function key ranges.
constexpr std::array<std::pair<Key, std::uint32_t>, 26> named{{
    {Key::ArrowDown, KELVANE_KEY_DOWN},
    {Key::ArrowLeft, KELVANE_KEY_LEFT},
    {Key::ArrowRight, KELVANE_KEY_RIGHT},
    {Key::ArrowUp, KELVANE_KEY_UP},
    {Key::Escape, KELVANE_KEY_ESCAPE},
    {Key::Tab, KELVANE_KEY_TAB},
    {Key::Backspace, KELVANE_KEY_BACKSPACE},
    {Key::Enter, KELVANE_KEY_ENTER},
    {Key::Space, KELVANE_KEY_SPACE},
    {Key::Insert, KELVANE_KEY_INSERT},
    {Key::Delete, KELVANE_KEY_DELETE},
    {Key::Home, KELVANE_KEY_HOME},
    {Key::End, KELVANE_KEY_END},
    {Key::PageUp, KELVANE_KEY_PAGE_UP},
    {Key::PageDown, KELVANE_KEY_PAGE_DOWN},
    {Key::Comma, KELVANE_KEY_COMMA},
    {Key::Backslash, KELVANE_KEY_BACKSLASH},
    {Key::Slash, KELVANE_KEY_SLASH},
    {Key::OpenBracket, KELVANE_KEY_LEFT_BRACKET},
    {Key::CloseBracket, KELVANE_KEY_RIGHT_BRACKET},
    {Key::Backtick, KELVANE_KEY_GRAVE_ACCENT},
    {Key::Minus, KELVANE_KEY_MINUS},
    {Key::Period, KELVANE_KEY_PERIOD},
    {Key::Equals, KELVANE_KEY_EQUAL},
    {Key::Semicolon, KELVANE_KEY_SEMICOLON},
    {Key::Quote, KELVANE_KEY_APOSTROPHE},
}};

void typed(std::string_view text, std::vector<ScreenInput>& out) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t at = 0;
    while (at < length) {
        UChar32 c = 0;
        // U8_NEXT moves at past the bytes it reads and gives a negative c for malformed UTF-8,
        // which is skipped. The two bytes of é make one event.
        U8_NEXT(bytes, at, length, c);
        if (c >= 0)
            out.emplace_back(native_host::KeyEvent::text(static_cast<char32_t>(c)));
    }
}

} // namespace

// Letters, digits and F1 to F20 are mapped by their distance from the first of their range, so
// both sets of values must keep those runs unbroken and in the same order. Key::C is 2 after
// Key::A and gives KELVANE_KEY_A + 2. A key found nowhere gives nullopt.
std::optional<std::uint32_t> key_code(Key key) {
    const auto k = static_cast<std::uint32_t>(key);
    if (key >= Key::A && key <= Key::Z)
        return KELVANE_KEY_A + (k - static_cast<std::uint32_t>(Key::A));
    if (key >= Key::Num0 && key <= Key::Num9)
        return KELVANE_KEY_0 + (k - static_cast<std::uint32_t>(Key::Num0));
    if (key >= Key::F1 && key <= Key::F20)
        return KELVANE_KEY_F1 + (k - static_cast<std::uint32_t>(Key::F1));
    for (const auto& [named_key, code] : named)
        if (named_key == key)
            return code;
    return std::nullopt;
}

// Shift held with alt gives KELVANE_MOD_SHIFT | KELVANE_MOD_ALT, and none of the three gives 0.
std::uint32_t modifier_bits(kelvane_ui::gui::Modifiers m) {
    return (m.shift ? KELVANE_MOD_SHIFT : 0u) | (m.ctrl ? KELVANE_MOD_CTRL : 0u) |
           (m.alt ? KELVANE_MOD_ALT : 0u);
}

std::vector<ScreenInput> key_inputs(std::span<const kelvane_ui::gui::Event> events) {
    std::vector<ScreenInput> out;
    for (const kelvane_ui::gui::Event& e : events) {
        if (const auto* t = std::get_if<event::Text>(&e)) {
            typed(t->text, out);
        } else if (const auto* p = std::get_if<event::Paste>(&e)) {
            typed(p->text, out);
        } else if (const auto* k = std::get_if<event::KeyEvent>(&e)) {
            // The physical key wins where the event has one; the logical key is only the fallback.
            const std::optional<std::uint32_t> code = key_code(k->physical.value_or(k->key));
            if (!code)
                continue;
            const std::uint32_t mods = modifier_bits(k->modifiers);
            // Release is tested first, so a release that also carries the repeat flag is still
            // sent as a release.
            out.emplace_back(!k->pressed ? native_host::KeyEvent::release(*code, mods)
                             : k->repeat ? native_host::KeyEvent::repeat(*code, mods)
                                         : native_host::KeyEvent::press(*code, mods));
        }
    }
    return out;
}

} // namespace kelplugin::editor::module_options
