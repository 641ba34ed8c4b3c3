#pragma once

// The plug-in framework's mouse, wheel and key events as the GUI's events.

#include "gui_host/editor/keys.hpp"

#include "kelvane_ui/gui/input.hpp"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace gui_host::editor {

// Ctrl is the command key.
kelvane_ui::gui::Modifiers modifiers_of(const juce::ModifierKeys& mods);

// The button a press or release is about: left, right or middle.
std::optional<kelvane_ui::gui::PointerButton> button_of(const juce::ModifierKeys& mods);

// When the window system says its events happened, on the steady clock. The
// framework stamps an event with the X server's time plus an offset it fixed
// when it handled its first event, however late that was, so the time
// between two stamps is the server's. No event is handled before it
// happened: the smallest lag seen between a stamp and its handling ties the
// stamps to the steady clock (a lag a day longer than that, the server's
// clock wrapping around, ties them anew).
class EventClock {
public:
    // The time of an event stamped `stamp_ms` and handled at `now`; never
    // later than `now`.
    std::chrono::steady_clock::time_point at(juce::int64 stamp_ms,
                                             std::chrono::steady_clock::time_point now);

private:
    std::optional<std::chrono::milliseconds> lag_;
};

// A move of the pointer to `pos` at `time` (the input clock), with the
// modifiers the window system gave it.
kelvane_ui::gui::event::PointerMoved pointer_moved(juce::Point<float> pos,
                                                   const juce::ModifierKeys& mods, double time);

// The modifier keys held went from `before` to `now`: the event that says
// so; none when they are the same (a button went down or up).
std::optional<kelvane_ui::gui::Event> modifiers_change(kelvane_ui::gui::Modifiers before,
                                                       const juce::ModifierKeys& now);

// Whether a key press asks for a paste from the system clipboard: Ctrl+V
// (with Shift or not) or Shift+Insert.
bool asks_paste(const juce::KeyPress& press);

// One wheel notch (a delta of 50/256) is one line of 20 points; precise
// deltas (touch pads) come out as the platform's own pixel deltas. Positive y
// is the wheel turned away from the user: up, towards the start of the content.
// It turned with the pointer at `at`, when known.
kelvane_ui::gui::event::Wheel wheel_event(const juce::MouseWheelDetails& wheel,
                                          kelvane_ui::gui::Modifiers mods,
                                          std::optional<kelvane_ui::gui::Vec2> at = std::nullopt);

// The events of one key press: its text (not while Ctrl is held, and never
// control characters), then the key when it has a GUI counterpart.
std::vector<kelvane_ui::gui::Event> key_press_events(const juce::KeyPress& press, bool repeat,
                                                     kelvane_ui::gui::Modifiers mods);

// A key press as the window gets it, with the modifiers it carries, from the
// key on the keyboard `code`: the press, or the repeat of a key held. A press
// that no key on the keyboard made (none) has no release to wait for: it goes
// down and up at once.
std::vector<kelvane_ui::gui::Event> key_down_events(HeldKeys& held, const juce::KeyPress& press,
                                                    std::optional<unsigned int> code);
// The release of the key on the keyboard `code`, under the modifiers held
// now; nothing when it isn't held.
std::vector<kelvane_ui::gui::Event> key_up_events(HeldKeys& held, unsigned int code,
                                                  kelvane_ui::gui::Modifiers mods);
// The releases of every held key (the keyboard went to another window).
std::vector<kelvane_ui::gui::Event> all_keys_up(HeldKeys& held, kelvane_ui::gui::Modifiers mods);

} // namespace gui_host::editor
