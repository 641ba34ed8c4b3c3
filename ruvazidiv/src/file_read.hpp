#pragma once

// Reading the preamble and header of package and bundle files from a file
// descriptor: a 10-byte magic, a little-endian 32-bit header length, then the
// header text.

#include "rovivev/result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ruvazidiv {

// Fills `size` bytes at `out` from the descriptor's position, over as many
// reads as it takes and retrying interrupted ones. False when the file ends
// first or a read fails.
bool read_exact(int fd, char* out, std::size_t size);

// Reads the preamble and the header text, forwards only. A short preamble, a
// different magic or a length above `cap` give `not_this`; a header cut short
// gives "it's cut short". The buffer is made only after the length is checked.
rovivev::Result<std::string, std::string>
read_header_text(int fd, std::string_view magic, std::uint32_t cap, std::string_view not_this);

} // namespace ruvazidiv
