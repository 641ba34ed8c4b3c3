#pragma once

// Faust scripts of the modules folder as "faust/" module kinds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace faust_host {

// True when an installation of libfaust can be found; does not open it.
bool available();

// The compiler's error text with lines "Name : 12 : ERROR : text" shortened to
// "line 12: text".
std::string tidy_error(std::string_view message, std::string_view name);

} // namespace faust_host
