#pragma once

// A text field alone on the middle layer, for tests of what typing does to
// its text.

#include "kelvane_ui/testing/frame_driver.hpp"

#include <string>

namespace kelvane_ui::testing {

// Where the field lies: one line, or many.
gui::Rect text_field_rect(bool multiline);

// Draws the field over `text_field_rect(multiline)`, editing `text`.
FrameDriver::UiFn text_field(std::string& text, bool multiline);

} // namespace kelvane_ui::testing
