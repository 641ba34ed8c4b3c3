#include "gui_host/editor/juce_input.hpp"

#include "gui_host/editor/juce_keys.hpp"

namespace gui_host::editor {

namespace gui = kelvane_ui::gui;

namespace {

// The framework's delta of one wheel notch, and its factor on precise deltas.
constexpr float notch = 50.0f / 256.0f;
constexpr float precise_factor = 0.5f / 256.0f;
constexpr float points_per_line = 20.0f;

bool is_control(juce::juce_wchar c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

} // namespace

gui::Modifiers modifiers_of(const juce::ModifierKeys& mods) {
    return {mods.isAltDown(), mods.isCtrlDown(), mods.isShiftDown()};
}

std::optional<gui::PointerButton> button_of(const juce::ModifierKeys& mods) {
    if (mods.isLeftButtonDown())
        return gui::PointerButton::primary;
    if (mods.isRightButtonDown())
        return gui::PointerButton::secondary;
    if (mods.isMiddleButtonDown())
        return gui::PointerButton::middle;
    return std::nullopt;
}

gui::event::Wheel wheel_event(const juce::MouseWheelDetails& wheel, gui::Modifiers mods) {
    const float per_unit = wheel.isSmooth ? 1.0f / precise_factor : points_per_line / notch;
    float x = wheel.deltaX * per_unit;
    float y = wheel.deltaY * per_unit;
    if (wheel.isReversed) {
        x = -x;
        y = -y;
    }
    // The framework's deltas, like the GUI's, are positive for the wheel turned
    // away from the user (or pushed to the left).
    return {{x, y}, gui::WheelUnit::point, mods};
}

std::vector<gui::Event> key_press_events(const juce::KeyPress& press, bool repeat,
                                         gui::Modifiers mods) {
    std::vector<gui::Event> out;
    const juce::juce_wchar c = press.getTextCharacter();
    if (!mods.ctrl && c != 0 && !is_control(c))
        out.push_back(gui::event::Text{juce::String::charToString(c).toStdString()});
    if (auto key = convert_key(press))
        out.push_back(gui::event::KeyEvent{*key, std::nullopt, true, repeat, mods});
    return out;
}

std::vector<gui::Event> key_down_events(HeldKeys& held, const juce::KeyPress& press,
                                        HeldKeys::Clock::time_point now) {
    const gui::Modifiers mods = modifiers_of(press.getModifiers());
    std::vector<gui::Event> out;
    bool repeat = false;
    if (auto key = convert_key(press)) {
        HeldKeys::Press p = held.press(press.getKeyCode(), *key, now);
        for (gui::Key k : p.released)
            out.push_back(gui::event::KeyEvent{k, std::nullopt, false, false, mods});
        repeat = p.repeat;
    }
    for (gui::Event& e : key_press_events(press, repeat, mods))
        out.push_back(std::move(e));
    return out;
}

std::vector<gui::Event> key_up_events(HeldKeys& held, gui::Modifiers mods,
                                      HeldKeys::Clock::time_point now, bool at_once) {
    std::vector<gui::Event> out;
    for (gui::Key k : held.take_released(now, at_once))
        out.push_back(gui::event::KeyEvent{k, std::nullopt, false, false, mods});
    return out;
}

} // namespace gui_host::editor
