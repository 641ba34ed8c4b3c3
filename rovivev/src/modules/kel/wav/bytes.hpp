/*
 * Builds integers from single bytes, so the result depends on neither the host's byte order nor
 * alignment; the bytes 34 12 read as 0x1234.
 */
#pragma once

// Little-endian reads from a byte view. Callers check the bounds first.

#include <cstdint>
#include <span>

namespace rovivev::modules::kel::wav {

inline std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    // Widened before shifting: a byte of 0x80 or more shifted by 24 would not fit a signed int.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::uint64_t le64(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint64_t>(le32(b, at)) |
           (static_cast<std::uint64_t>(le32(b, at + 4)) << 32);
}

} // namespace rovivev::modules::kel::wav
