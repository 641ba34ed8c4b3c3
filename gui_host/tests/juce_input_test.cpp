// The framework's wheel and key events as the GUI's events.
#include "gui_host/editor/juce_input.hpp"

#include <gtest/gtest.h>

namespace {

using namespace gui_host::editor;
namespace gui = kelvane_ui::gui;

juce::MouseWheelDetails wheel(float x, float y, bool smooth) {
    juce::MouseWheelDetails w{};
    w.deltaX = x;
    w.deltaY = y;
    w.isSmooth = smooth;
    w.isReversed = false;
    w.isInertial = false;
    return w;
}

TEST(JuceInput, WheelNotchIsOneLineOfTwentyPoints) {
    const float notch = 50.0f / 256.0f;
    const struct {
        juce::MouseWheelDetails in;
        gui::Vec2 want;
    } cases[] = {
        {wheel(0, notch, false), {0, 20}},   // away from the user: up
        {wheel(0, -notch, false), {0, -20}}, // towards the user: down
        {wheel(notch, 0, false), {20, 0}},   // pushed to the left
        {wheel(0, -2 * notch, false), {0, -40}},
        // A touch pad's 10-pixel move, as the framework scales it.
        {wheel(0, 10 * 0.5f / 256.0f, true), {0, 10}},
    };
    for (const auto& c : cases) {
        const gui::event::Wheel w = wheel_event(c.in, {false, true, false}, gui::Vec2{30, 40});
        EXPECT_EQ(w.unit, gui::WheelUnit::point);
        EXPECT_NEAR(w.delta.x, c.want.x, 1e-4) << c.in.deltaX;
        EXPECT_NEAR(w.delta.y, c.want.y, 1e-4) << c.in.deltaY;
        EXPECT_TRUE(w.modifiers.ctrl);
        EXPECT_EQ(w.pos, (gui::Vec2{30, 40})) << "it turns where the pointer was";
    }
}

// A move carries the modifiers the window system gave it, so that a frame
// taking it late still shows them; a change of the modifier keys is an event
// of its own, made only when the keys changed.
TEST(JuceInput, MovesAndModifierChangesCarryTheModifiers) {
    using M = juce::ModifierKeys;
    const gui::event::PointerMoved moved =
        pointer_moved({12.5f, 7}, M(M::shiftModifier | M::leftButtonModifier), 3.25);
    EXPECT_EQ(moved.pos, (gui::Vec2{12.5f, 7}));
    EXPECT_EQ(moved.modifiers, (gui::Modifiers{false, false, true}));
    EXPECT_EQ(moved.time, 3.25);
    EXPECT_EQ(pointer_moved({0, 0}, M(M::ctrlModifier), 0).modifiers,
              (gui::Modifiers{false, true, false}));

    constexpr gui::Modifiers none{}, shift{false, false, true}, ctrl{false, true, false};
    const struct {
        const char* what;
        gui::Modifiers before;
        M now;
        std::optional<gui::Modifiers> change;
    } cases[] = {
        {"Shift down", none, M(M::shiftModifier), shift},
        {"Shift up", shift, M(), none},
        {"Alt down under Ctrl", ctrl, M(M::ctrlModifier | M::altModifier),
         gui::Modifiers{true, true, false}},
        {"a button down under Shift", shift, M(M::shiftModifier | M::leftButtonModifier),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<gui::Event> e = modifiers_change(c.before, c.now);
        ASSERT_EQ(e.has_value(), c.change.has_value());
        if (c.change) {
            const auto* m = std::get_if<gui::event::ModifiersChanged>(&*e);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->modifiers, *c.change);
        }
    }
}

TEST(JuceInput, TextThenKeyAndNoTextUnderCtrl) {
    const juce::ModifierKeys none;
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    const struct {
        juce::KeyPress press;
        gui::Modifiers mods;
        std::optional<std::string> text;
        std::optional<gui::Key> key;
    } cases[] = {
        {juce::KeyPress('a', none, 'a'), {}, "a", gui::Key::A},
        {juce::KeyPress('a', ctrl, 'a'), {false, true, false}, std::nullopt, gui::Key::A},
        {juce::KeyPress('a', ctrl, 1), {false, true, false}, std::nullopt, gui::Key::A},
        {juce::KeyPress('7', none, '7'), {}, "7", gui::Key::Num7},
        {juce::KeyPress(juce::KeyPress::returnKey, none, '\r'), {}, std::nullopt, gui::Key::Enter},
        {juce::KeyPress(juce::KeyPress::F5Key, none, 0), {}, std::nullopt, gui::Key::F5},
        {juce::KeyPress(0x00e9, none, 0x00e9), {}, "\xC3\xA9", std::nullopt},
        {juce::KeyPress(0x85, none, 0x85), {}, std::nullopt, std::nullopt}, // a C1 control
        {juce::KeyPress(juce::KeyPress::playKey, none, 0), {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto events = key_press_events(c.press, true, c.mods);
        std::size_t i = 0;
        if (c.text) {
            ASSERT_LT(i, events.size()) << *c.text;
            const auto* t = std::get_if<gui::event::Text>(&events[i++]);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->text, *c.text);
        }
        if (c.key) {
            ASSERT_LT(i, events.size());
            const auto* k = std::get_if<gui::event::KeyEvent>(&events[i++]);
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->key, *c.key);
            EXPECT_TRUE(k->pressed);
            EXPECT_TRUE(k->repeat);
            EXPECT_EQ(k->modifiers, c.mods);
        }
        EXPECT_EQ(events.size(), i) << c.press.getTextDescription();
    }
}

TEST(JuceInput, ModifiersAndButtons) {
    using M = juce::ModifierKeys;
    EXPECT_EQ(modifiers_of(M(M::altModifier | M::shiftModifier)),
              (gui::Modifiers{true, false, true}));
    EXPECT_EQ(button_of(M(M::leftButtonModifier)), gui::PointerButton::primary);
    EXPECT_EQ(button_of(M(M::rightButtonModifier | M::ctrlModifier)),
              gui::PointerButton::secondary);
    EXPECT_EQ(button_of(M(M::middleButtonModifier)), gui::PointerButton::middle);
    EXPECT_EQ(button_of(M()), std::nullopt);
}

// The window system's times of two clicks are told apart by the server's
// clock, however late each is handled: the framework tied its stamps to the
// clock late (its first event came in while the program was busy), the first
// click is handled at once and the second, 120 ms later by the server, only
// after the program stood still for half a second.
TEST(JuceInput, EventTimesKeepTheServersSpacing) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    // The framework's stamps: the server's time plus an offset it fixed when
    // its first event (server time 500) came in 1.2 s late.
    const Clock::time_point server_start = Clock::time_point{} + 100s;
    const juce::int64 framework_offset = 777000 + 1200;
    const auto stamp = [&](juce::int64 server_ms) { return server_ms + framework_offset; };
    const auto server_time = [&](juce::int64 server_ms) {
        return server_start + std::chrono::milliseconds(server_ms);
    };
    EventClock clock;
    // The first event, handled 1.2 s late; then moves handled at once.
    const Clock::time_point first = clock.at(stamp(500), server_time(1700));
    EXPECT_LE(first, server_time(1700));
    clock.at(stamp(9000), server_time(9000) + 2ms);
    const Clock::time_point press1 = clock.at(stamp(10000), server_time(10000) + 1ms);
    const Clock::time_point press2 = clock.at(stamp(10120), server_time(10120) + 500ms);
    EXPECT_EQ(press2 - press1, 120ms);
    EXPECT_LE(press2, server_time(10120) + 500ms) << "never later than its handling";
    // The server's clock wraps around after 49.7 days: the stamps go back,
    // and the times still keep the server's spacing.
    const juce::int64 wrapped = 20 - (juce::int64{1} << 32);
    const Clock::time_point after1 = clock.at(stamp(wrapped), server_time(10300));
    const Clock::time_point after2 = clock.at(stamp(wrapped + 90), server_time(10390) + 300ms);
    EXPECT_EQ(after2 - after1, 90ms);
    EXPECT_LE(after1, server_time(10300));
}

TEST(JuceInput, CtrlVAndShiftInsertAskForAPaste) {
    using M = juce::ModifierKeys;
    const struct {
        juce::KeyPress press;
        bool paste;
    } cases[] = {
        {juce::KeyPress('v', M(M::ctrlModifier), 0x16), true},
        {juce::KeyPress('V', M(M::ctrlModifier | M::shiftModifier), 0x16), true},
        {juce::KeyPress(juce::KeyPress::insertKey, M(M::shiftModifier), 0), true},
        {juce::KeyPress('v', M(), 'v'), false},
        {juce::KeyPress('v', M(M::ctrlModifier | M::altModifier), 0), false},
        {juce::KeyPress(juce::KeyPress::insertKey, M(M::ctrlModifier), 0), false},
        {juce::KeyPress('c', M(M::ctrlModifier), 0x03), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asks_paste(c.press), c.paste) << c.press.getTextDescription();
}

} // namespace
