#pragma once

// A frame's keyboard input as key events for a native module's screen.

#include "kelplugin/editor/module_options/screen.hpp"
#include "kelvane_ui/gui/input.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelplugin::editor::module_options {

// The module's code for a key: letters and digits as their characters,
// F1 = 290 on, and the named keys; none for others.
std::optional<std::uint32_t> key_code(kelvane_ui::gui::Key key);

// Modifier bits: 1 Shift, 2 Ctrl, 4 Alt.
std::uint32_t modifier_bits(kelvane_ui::gui::Modifiers m);

// Key presses, repeats and releases (by the physical key when known), and one
// typed character per character of text and paste events.
std::vector<ScreenInput> key_inputs(std::span<const kelvane_ui::gui::Event> events);

} // namespace kelplugin::editor::module_options
