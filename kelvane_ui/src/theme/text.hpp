#pragma once

// Text helpers of the theme: white space as Unicode defines it, ASCII case,
// and numbers written without an exponent.

#include <string>
#include <string_view>
#include <vector>

namespace kelvane_ui::theme {

// The byte length of the white-space character (Unicode White_Space) that
// starts at `i`, or 0.
std::size_t space_at(std::string_view s, std::size_t i);
// The byte length of the white-space character that ends just before `end`, or 0.
std::size_t space_before(std::string_view s, std::size_t end);

// White space removed from both ends.
std::string_view trim(std::string_view s);
// The words between runs of white space.
std::vector<std::string_view> split_spaces(std::string_view s);

bool equal_ascii_nocase(std::string_view a, std::string_view b);
std::string ascii_lower(std::string_view s);

// The shortest decimal text that reads back as the same float, without an
// exponent; a whole number has no decimal point. Not-a-number is written 0 and
// the infinities as the largest finite floats.
std::string plain_f32(float v);

} // namespace kelvane_ui::theme
