#pragma once

// Reading a whole file that outside input names (a theme's picture, a module
// definition, a Faust script and what it imports) without ever waiting on it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace rovivev {

// The bytes of a regular file of at most `max_bytes`, or the error text
// (`too_large` for a larger file). Opened without blocking and checked on
// the open descriptor, so a FIFO or a device is refused at once.
std::variant<std::string, std::string> read_regular(const std::filesystem::path& path,
                                                    std::uintmax_t max_bytes,
                                                    std::string_view too_large);

} // namespace rovivev
