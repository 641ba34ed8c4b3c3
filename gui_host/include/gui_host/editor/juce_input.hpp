#pragma once

// The plug-in framework's mouse, wheel and key events as the GUI's events.

#include "gui_host/editor/keys.hpp"

#include "kelvane_ui/gui/input.hpp"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace gui_host::editor {

// Ctrl is the command key.
kelvane_ui::gui::Modifiers modifiers_of(const juce::ModifierKeys& mods);

// The button a press or release is about: left, right or middle.
std::optional<kelvane_ui::gui::PointerButton> button_of(const juce::ModifierKeys& mods);

// One wheel notch (a delta of 50/256) is one line of 20 points; precise
// deltas (touch pads) come out as the platform's own pixel deltas. Positive y
// is the wheel turned away from the user: up, towards the start of the content.
kelvane_ui::gui::event::Wheel wheel_event(const juce::MouseWheelDetails& wheel,
                                          kelvane_ui::gui::Modifiers mods);

// The events of one key press: its text (not while Ctrl is held, and never
// control characters), then the key when it has a GUI counterpart.
std::vector<kelvane_ui::gui::Event> key_press_events(const juce::KeyPress& press, bool repeat,
                                                     kelvane_ui::gui::Modifiers mods);

// A key press as the window gets it at `now`, with the modifiers it carries:
// the releases due before it, then the press; `held` tells a repeat from a
// new press.
std::vector<kelvane_ui::gui::Event> key_down_events(HeldKeys& held, const juce::KeyPress& press,
                                                    HeldKeys::Clock::time_point now);
// The releases of the keys let go that are due by `now` (all with `at_once`),
// under the modifiers held now.
std::vector<kelvane_ui::gui::Event> key_up_events(HeldKeys& held, kelvane_ui::gui::Modifiers mods,
                                                  HeldKeys::Clock::time_point now,
                                                  bool at_once = false);

} // namespace gui_host::editor
