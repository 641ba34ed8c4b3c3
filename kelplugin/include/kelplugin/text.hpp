#pragma once

// Small text helpers shared by the settings, server and service code.

#include <string>
#include <string_view>

namespace kelplugin::text {

bool valid_utf8(std::string_view s);
// Invalid bytes become U+FFFD.
std::string lossy_utf8(std::string_view s);
// Removes Unicode white space at both ends of valid UTF-8 text.
std::string_view trim(std::string_view s);
// Whether the text holds white space or a control character (C0, DEL, C1);
// invalid UTF-8 counts as holding one.
bool has_space_or_control(std::string_view s);
// Whether the text holds Unicode white space; invalid UTF-8 counts as holding some.
bool has_space(std::string_view s);
// ASCII letters upper-cased; every other byte unchanged.
std::string ascii_upper(std::string_view s);
std::string ascii_lower(std::string_view s);

} // namespace kelplugin::text
