#pragma once

// Text rules shared by the port-name conventions: Unicode white space
// trimming on UTF-8 text and ASCII-only lower-casing.

#include <string>
#include <string_view>

namespace rovivev::modules::faust::text {

// The text without white space at its start and end.
std::string_view trim(std::string_view s);
// The text without white space at its end.
std::string_view trim_end(std::string_view s);
// A copy with A to Z turned into a to z; every other byte stays.
std::string ascii_lower(std::string_view s);

} // namespace rovivev::modules::faust::text
