#pragma once

// Unicode helpers for names.

#include <string_view>

namespace rovivev::patch::text {

// `s` without Unicode white space at both ends.
std::string_view trim(std::string_view s);

} // namespace rovivev::patch::text
