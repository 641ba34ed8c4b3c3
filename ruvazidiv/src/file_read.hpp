#pragma once

// Reading exact byte counts from a file descriptor.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ruvazidiv {

// Fills `size` bytes at `out` from the descriptor's position, over as many
// reads as it takes and retrying interrupted ones. False when the file ends
// first or a read fails.
bool read_exact(int fd, char* out, std::size_t size);

// The 14-byte preamble of packages and bundles: a 10-byte magic and a
// little-endian 32-bit header length.
struct Preamble {
    bool magic_matches = false;
    std::uint32_t header_length = 0;
};
// Reads a preamble; false when the file ends first or a read fails.
bool read_preamble(int fd, std::string_view magic, Preamble& out);

} // namespace ruvazidiv
