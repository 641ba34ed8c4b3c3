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
        const gui::event::Wheel w = wheel_event(c.in, {false, true, false});
        EXPECT_EQ(w.unit, gui::WheelUnit::point);
        EXPECT_NEAR(w.delta.x, c.want.x, 1e-4) << c.in.deltaX;
        EXPECT_NEAR(w.delta.y, c.want.y, 1e-4) << c.in.deltaY;
        EXPECT_TRUE(w.modifiers.ctrl);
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

} // namespace
