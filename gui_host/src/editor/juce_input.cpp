/*
 * Turns JUCE mouse, wheel and key input into the GUI's events. A key press goes through
 * key_down_events, which asks HeldKeys whether it is a repeat and has key_press_events build the
 * text and key events. key_up_events and all_keys_up later turn what HeldKeys still holds into
 * releases. EventClock places JUCE's millisecond stamps on the steady clock.
 */
#include "gui_host/editor/juce_input.hpp"

#include "gui_host/editor/juce_keys.hpp"

#include <algorithm>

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
    // With several buttons down the first match wins: left and right together give primary.
    if (mods.isLeftButtonDown())
        return gui::PointerButton::primary;
    if (mods.isRightButtonDown())
        return gui::PointerButton::secondary;
    if (mods.isMiddleButtonDown())
        return gui::PointerButton::middle;
    return std::nullopt;
}

std::chrono::steady_clock::time_point EventClock::at(juce::int64 stamp_ms,
                                                     std::chrono::steady_clock::time_point now) {
    using std::chrono::milliseconds;
    const milliseconds stamp(stamp_ms);
    const milliseconds lag = std::chrono::floor<milliseconds>(now.time_since_epoch()) - stamp;
    // The smallest lag seen is kept, since a delay in delivery can only add to it. With lag_ at
    // 1000 ms, an event whose lag is 1030 ms is placed 30 ms before now. A lag more than 24 hours
    // above the kept one means that the stamps jumped, so it starts afresh. As lag_ ends up no
    // larger than lag, the result is never later than now.
    if (!lag_ || lag < *lag_ || lag - *lag_ > std::chrono::hours(24))
        lag_ = lag;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(stamp + *lag_));
}

gui::event::PointerMoved pointer_moved(juce::Point<float> pos, const juce::ModifierKeys& mods,
                                       double time) {
    return {{pos.x, pos.y}, modifiers_of(mods), time};
}

std::optional<gui::Event> modifiers_change(gui::Modifiers before, const juce::ModifierKeys& now) {
    const gui::Modifiers m = modifiers_of(now);
    if (m == before)
        return std::nullopt;
    return gui::event::ModifiersChanged{m};
}

bool asks_paste(const juce::KeyPress& press) {
    const juce::ModifierKeys m = press.getModifiers();
    // AltGr arrives as Ctrl+Alt on Windows, so Alt rules a paste out.
    if (m.isAltDown())
        return false;
    const std::optional<gui::Key> key = convert_key(press);
    return (key == gui::Key::V && m.isCtrlDown()) ||
           (key == gui::Key::Insert && m.isShiftDown() && !m.isCtrlDown());
}

gui::event::Wheel wheel_event(const juce::MouseWheelDetails& wheel, gui::Modifiers mods,
                              std::optional<gui::Vec2> at) {
    // A smooth delta of 0.1 gives 0.1 * 512 = 51.2 points; one notch, 50/256, gives exactly
    // points_per_line, 20.
    const float per_unit = wheel.isSmooth ? 1.0f / precise_factor : points_per_line / notch;
    float x = wheel.deltaX * per_unit;
    float y = wheel.deltaY * per_unit;
    if (wheel.isReversed) {
        x = -x;
        y = -y;
    }
    // The framework's deltas, like the GUI's, are positive for the wheel turned
    // away from the user (or pushed to the left).
    return {{x, y}, gui::WheelUnit::point, mods, at};
}

std::vector<gui::Event> key_press_events(const juce::KeyPress& press, bool repeat,
                                         gui::Modifiers mods) {
    std::vector<gui::Event> out;
    const juce::juce_wchar c = press.getTextCharacter();
    // With Ctrl held the character belongs to a shortcut, not to typed text. Control characters,
    // such as the one Backspace carries, add no text either.
    if (!mods.ctrl && c != 0 && !is_control(c))
        out.push_back(gui::event::Text{juce::String::charToString(c).toStdString()});
    if (auto key = convert_key(press))
        out.push_back(gui::event::KeyEvent{*key, std::nullopt, true, repeat, mods});
    return out;
}

std::vector<gui::Event> key_down_events(HeldKeys& held, const juce::KeyPress& press,
                                        std::optional<unsigned int> code) {
    const gui::Modifiers mods = modifiers_of(press.getModifiers());
    const std::optional<gui::Key> key = convert_key(press);
    // Without a GUI key there is nothing to release later, so the press yields at most text and
    // stays out of held.
    if (!key)
        return key_press_events(press, false, mods);
    // Without a code no later release could be matched to this press, so the key goes down and up
    // at once.
    if (!code) {
        std::vector<gui::Event> out = key_press_events(press, false, mods);
        out.push_back(gui::event::KeyEvent{*key, std::nullopt, false, false, mods});
        return out;
    }
    const HeldKeys::Press p = held.press(*code, *key);
    std::vector<gui::Event> out = key_press_events(press, p.repeat, mods);
    // A repeat keeps the GUI key the key went down as, so that its release
    // lets that one go.
    for (gui::Event& e : out)
        if (auto* k = std::get_if<gui::event::KeyEvent>(&e))
            k->key = p.key;
    return out;
}

std::vector<gui::Event> key_up_events(HeldKeys& held, unsigned int code, gui::Modifiers mods) {
    // A code that is not held, for instance because all_keys_up already let it go, yields no
    // event.
    if (const std::optional<gui::Key> key = held.release(code))
        return {gui::event::KeyEvent{*key, std::nullopt, false, false, mods}};
    return {};
}

std::vector<gui::Event> all_keys_up(HeldKeys& held, gui::Modifiers mods) {
    std::vector<gui::Event> out;
    for (gui::Key k : held.release_all())
        out.push_back(gui::event::KeyEvent{k, std::nullopt, false, false, mods});
    return out;
}

} // namespace gui_host::editor
