#include "gui_host/editor/juce_keys.hpp"
#include "gui_host/editor/keys.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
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
        SCOPED_TRACE(std::holds_alternative<Character>(c.value)
                         ? "character " + std::get<Character>(c.value).text
                         : "named " + std::get<Named>(c.value).name);
        EXPECT_EQ(convert_key(c.value), c.key);
    }
}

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

TEST(HeldKeys, RepeatsAndReleases) {
    using namespace std::chrono_literals;
    using Keys = std::vector<Key>;
    HeldKeys held;
    std::map<int, bool> down;
    HeldKeys::Clock::time_point now{};
    auto is_down = [&](int code) { return down[code]; };
    auto press = [&](int code, Key key) {
        down[code] = true;
        return held.press(code, key, now);
    };
    auto let_go = [&](int code) {
        down[code] = false;
        held.release_up(is_down, now);
    };

    EXPECT_FALSE(press(97, Key::A).repeat);
    EXPECT_FALSE(press(66, Key::B).repeat);
    held.release_up(is_down, now);
    EXPECT_TRUE(held.take_released(now, true).empty()) << "nothing went up";
    now += 20ms;
    HeldKeys::Press p = press(97, Key::A);
    EXPECT_FALSE(p.repeat) << "too soon to repeat: a release lost on the way";
    EXPECT_EQ(p.released, Keys{Key::A});

    // Held until the shell repeats it: presses alone, also as the shell
    // reports them under Shift, or a release and a press together.
    now += 660ms;
    EXPECT_TRUE(press(97, Key::A).repeat);
    EXPECT_TRUE(press(65, Key::A).repeat);
    for (int i = 0; i < 2; ++i) {
        let_go(97);
        EXPECT_TRUE(held.take_released(now).empty());
        now += 100us;
        const HeldKeys::Press p = press(97, Key::A);
        EXPECT_TRUE(p.repeat);
        EXPECT_TRUE(p.released.empty());
        now += 40ms;
    }
    // Let go: handed on once the gap has passed, and once.
    let_go(97);
    EXPECT_TRUE(held.take_released(now + HeldKeys::repeat_gap).empty());
    EXPECT_EQ(held.take_released(now + HeldKeys::repeat_gap + 1ms), Keys{Key::A});
    EXPECT_TRUE(held.take_released(now + 1s, true).empty());

    // Tapped, and struck again with the release and the press bunched up (a
    // busy window): a new press, after the release.
    now += 1s;
    EXPECT_FALSE(press(97, Key::A).repeat);
    now += 30ms;
    let_go(97);
    now += 100us;
    p = press(97, Key::A);
    EXPECT_FALSE(p.repeat);
    EXPECT_EQ(p.released, Keys{Key::A});
    // A release that is due goes before the press of another key.
    now += 30ms;
    let_go(97);
    now += 40ms;
    p = press(67, Key::C);
    EXPECT_FALSE(p.repeat);
    EXPECT_EQ(p.released, Keys{Key::A});

    down[66] = false;
    down[67] = false;
    held.release_up(is_down, now);
    EXPECT_EQ(held.take_released(now, true), (Keys{Key::B, Key::C}));
    EXPECT_TRUE(held.empty());
}

} // namespace
