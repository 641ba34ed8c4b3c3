#pragma once

// Keys typed as a window hands them on, for tests that feed them cut into
// frames (FrameDriver::feed).

#include "kelvane_ui/gui/input.hpp"

#include <string_view>
#include <vector>

namespace kelvane_ui::testing {

// `text` typed key by key: for each character its text and its key going
// down (what one key event of a window gives), then the key going up. A
// line break is Enter, which types no text. Letters, digits and spaces.
std::vector<gui::Event> typed(std::string_view text);

// Every way of cutting the events into frames that a window can give, as
// every_cut but never between a text and the key going down after it, which
// the window hands on together.
std::vector<std::vector<bool>> every_window_cut(const std::vector<gui::Event>& events);

} // namespace kelvane_ui::testing
