#pragma once

// Small Unicode helpers on UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>

namespace ruvazidiv::text {

// The text without Unicode White_Space characters at its start and end.
std::string_view trim(std::string_view s);
// The text without Unicode White_Space characters at its end.
std::string_view trim_end(std::string_view s);
// The number of Unicode scalar values of valid UTF-8 (the bytes that are not
// continuation bytes).
std::size_t scalar_count(std::string_view s);

// The text between double quotes, with a double quote or backslash escaped by a
// backslash; tab, carriage return, line feed and U+0000 as \t, \r, \n and \0;
// every other character that does not print (controls, format characters,
// separators other than the space, combining marks, unassigned code points) as
// \u{hex}; all other characters as they are.
std::string quoted(std::string_view s);

} // namespace ruvazidiv::text
