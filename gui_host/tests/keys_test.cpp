/*
 * Tests the step from raw key input to the GUI's Key: convert_key takes a Character or Named value
 * or a juce::KeyPress, HeldKeys matches repeats and releases to the first press, and
 * is_repeat_release tells an X key repeat from a real release. The conversion and X tests walk
 * tables, tracing each row so that a failure names it and the remaining rows still run. The
 * HeldKeys test is one sequence on a single object, so each expectation there depends on the calls
 * before it.
 */
#include "gui_host/editor/juce_keys.hpp"
#include "gui_host/editor/keys.hpp"
#include "gui_host/editor/x_keys.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using gui_host::editor::Character;
using gui_host::editor::convert_key;
using gui_host::editor::HeldKeys;
using gui_host::editor::KeyValue;
using gui_host::editor::Named;
using kelvane_ui::gui::Key;

struct Case {
    KeyValue value;
    std::optional<Key> key;
};

// Letters convert alike in either case, but '+' is a key of its own and not a shifted '='. A
// Character has to be a single byte: "ab", the two bytes of é and the empty text all give no key.
// Function keys end at F20, so F21 gives none, as do names without a counterpart in Key.
TEST(ConvertKey, ShellValues) {
    const Case cases[] = {
        {Character{"a"}, Key::A},
        {Character{"A"}, Key::A},
        {Character{"z"}, Key::Z},
        {Character{"7"}, Key::Num7},
        {Character{"0"}, Key::Num0},
        {Character{"-"}, Key::Minus},
        {Character{"="}, Key::Equals},
        {Character{"+"}, Key::Plus},
        {Character{" "}, Key::Space},
        {Character{"'"}, Key::Quote},
        {Character{"ab"}, std::nullopt},
        {Character{"\xC3\xA9"}, std::nullopt}, // é: one character of two bytes
        {Character{""}, std::nullopt},
        {Named{"Enter"}, Key::Enter},
        {Named{"Tab"}, Key::Tab},
        {Named{"ArrowDown"}, Key::ArrowDown},
        {Named{"ArrowLeft"}, Key::ArrowLeft},
        {Named{"ArrowRight"}, Key::ArrowRight},
        {Named{"ArrowUp"}, Key::ArrowUp},
        {Named{"Home"}, Key::Home},
        {Named{"End"}, Key::End},
        {Named{"PageUp"}, Key::PageUp},
        {Named{"PageDown"}, Key::PageDown},
        {Named{"Backspace"}, Key::Backspace},
        {Named{"Delete"}, Key::Delete},
        {Named{"Escape"}, Key::Escape},
        {Named{"Insert"}, Key::Insert},
        {Named{"F5"}, Key::F5},
        {Named{"F20"}, Key::F20},
        {Named{"Copy"}, Key::Copy},
        {Named{"Paste"}, Key::Paste},
        {Named{"F21"}, std::nullopt},
        {Named{"MediaPlayPause"}, std::nullopt},
        {Named{"Unidentified"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // std::get throws when the variant holds the other type, so the type is asked first.
        SCOPED_TRACE(std::holds_alternative<Character>(c.value)
                         ? "character " + std::get<Character>(c.value).text
                         : "named " + std::get<Named>(c.value).name);
        // An empty optional equals only another empty one, so a std::nullopt row fails if any key
        // comes back.
        EXPECT_EQ(convert_key(c.value), c.key);
    }
}

// The typed character decides where Shift changes it: key code '=' gives Equals with the text '='
// but Plus with '+'. With Ctrl held the text is 0, and the key code 'A' alone must still give A.
// The presses built from a key code alone carry no text either. Number pad keys give the same Key
// as their twins in the main block.
TEST(ConvertKey, FrameworkKeyPresses) {
    using K = juce::KeyPress;
    struct FrameworkCase {
        juce::KeyPress press;
        std::optional<Key> key;
    };
    const FrameworkCase cases[] = {
        {K('A', juce::ModifierKeys(), 'a'), Key::A},
        {K('A', juce::ModifierKeys::shiftModifier, 'A'), Key::A},
        {K('A', juce::ModifierKeys::ctrlModifier, 0), Key::A},
        {K('7', juce::ModifierKeys(), '7'), Key::Num7},
        {K('-', juce::ModifierKeys(), '-'), Key::Minus},
        {K('=', juce::ModifierKeys(), '='), Key::Equals},
        {K('=', juce::ModifierKeys::shiftModifier, '+'), Key::Plus},
        {K(K::spaceKey, juce::ModifierKeys(), ' '), Key::Space},
        {K(K::returnKey), Key::Enter},
        {K(K::tabKey), Key::Tab},
        {K(K::escapeKey), Key::Escape},
        {K(K::backspaceKey), Key::Backspace},
        {K(K::deleteKey), Key::Delete},
        {K(K::insertKey), Key::Insert},
        {K(K::homeKey), Key::Home},
        {K(K::endKey), Key::End},
        {K(K::pageUpKey), Key::PageUp},
        {K(K::pageDownKey), Key::PageDown},
        {K(K::upKey), Key::ArrowUp},
        {K(K::downKey), Key::ArrowDown},
        {K(K::leftKey), Key::ArrowLeft},
        {K(K::rightKey), Key::ArrowRight},
        {K(K::F1Key), Key::F1},
        {K(K::F12Key), Key::F12},
        {K(K::F24Key), std::nullopt},
        {K(K::numberPad3), Key::Num3},
        {K(K::numberPadSubtract), Key::Minus},
        {K(K::playKey), std::nullopt},
        {K(K::rewindKey), std::nullopt},
        {K(0x2000), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press.getTextDescription().toStdString());
        EXPECT_EQ(gui_host::editor::convert_key(c.press), c.key);
    }
}

// A key is known by the key on the keyboard it went down with: a press of it
// while held is a repeat, under whatever modifiers it comes now, and its
// release lets go of the GUI key it went down as.
TEST(HeldKeys, KnownByTheKeyOnTheKeyboard) {
    using Keys = std::vector<Key>;
    HeldKeys held;
    // Four different codes, two of which type a minus: what is held must be told apart by code,
    // since the Key can't do it.
    const unsigned a = 38, b = 56, keypad_minus = 82, minus = 20;
    EXPECT_FALSE(held.press(a, Key::A).repeat);
    EXPECT_FALSE(held.press(b, Key::B).repeat);
    const HeldKeys::Press again = held.press(a, Key::A);
    EXPECT_TRUE(again.repeat);
    EXPECT_EQ(again.key, Key::A);
    EXPECT_FALSE(held.press(minus, Key::Minus).repeat);
    // Shift went down meanwhile: the key types '+' now.
    const HeldKeys::Press shifted = held.press(minus, Key::Plus);
    EXPECT_TRUE(shifted.repeat);
    // Answering Plus here would leave the GUI with a Minus that never goes up and a Plus that
    // never went down.
    EXPECT_EQ(shifted.key, Key::Minus) << "a repeat keeps the key it went down as";
    // Two keys that type alike are two keys.
    EXPECT_FALSE(held.press(keypad_minus, Key::Minus).repeat);
    // Letting go of one minus must leave the other held, which the next release shows.
    EXPECT_EQ(held.release(keypad_minus), Key::Minus);
    EXPECT_EQ(held.release(minus), Key::Minus);
    EXPECT_EQ(held.release(minus), std::nullopt) << "let go once";

    // Here a and b are still held, and letting go of a leaves b alone.
    EXPECT_EQ(held.release(a), Key::A);
    EXPECT_FALSE(held.press(a, Key::A).repeat) << "struck again after its release";
    // Keys come back in the order they went down, not by code: a (38) was struck again after b
    // (56), so B comes first.
    EXPECT_EQ(held.release_all(), (Keys{Key::B, Key::A}));
    EXPECT_TRUE(held.empty());
    // The physical release that follows a release_all finds nothing, so no key goes up twice.
    EXPECT_EQ(held.release(b), std::nullopt);
}

// Where the server can't send key repeats as presses alone, a repeat is a
// release and a press with one time stamp and key code, sent together.
TEST(XKeys, ARepeatIsAReleaseAndAPressStampedAlike) {
    using gui_host::editor::is_repeat_release;
    using gui_host::editor::XKey;
    // The fields are the key code, the time stamp and whether it is a press. Each row below but
    // the first breaks at least one condition of a repeat.
    const XKey up{38, 1000, false};
    const struct {
        const char* what;
        std::optional<XKey> next;
        bool repeat;
    } cases[] = {
        {"the repeat's press", XKey{38, 1000, true}, true},
        {"nothing queued", std::nullopt, false},
        {"a press a moment later", XKey{38, 1001, true}, false},
        {"another key at once", XKey{39, 1000, true}, false},
        {"another release", XKey{39, 1000, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The function takes a pointer to the queued event, null when nothing is queued. It points
        // into the table's row, which outlives the call.
        EXPECT_EQ(is_repeat_release(up, c.next ? &*c.next : nullptr), c.repeat);
    }
    // Code and time match themselves here, so only the first event being a press can make the
    // answer false.
    const XKey press{38, 1000, true};
    EXPECT_FALSE(is_repeat_release(press, &press)) << "only a release";
}

} // namespace
