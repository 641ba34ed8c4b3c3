#pragma once

// Byte-level helpers shared by the JSON reader and writer.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rovivev::json {

// The length of the valid UTF-8 sequence that starts at `p` (a byte of 0x80 or
// above), or 0 when none does.
inline std::size_t utf8_sequence(const char* p, const char* end) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    auto cont = [&](std::size_t i) { return p + i < end && (at(i) & 0xC0) == 0x80; };
    unsigned char c = at(0);
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if (c == 0xE0 && at(1) < 0xA0)
            return 0; // overlong
        if (c == 0xED && at(1) >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if (c == 0xF0 && at(1) < 0x90)
            return 0; // overlong
        if (c == 0xF4 && at(1) >= 0x90)
            return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// At a byte where no valid UTF-8 sequence starts: how many bytes form the
// longest start of a valid sequence (at least 1). These bytes are replaced by
// one U+FFFD.
inline std::size_t utf8_invalid_prefix(const char* p, const char* end) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    unsigned char c = at(0);
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    std::size_t need = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    }
    std::size_t n = 1;
    for (std::size_t i = 1; i <= need && p + i < end; ++i) {
        unsigned char b = at(i);
        if (b < lo || b > hi)
            break;
        lo = 0x80;
        hi = 0xBF;
        ++n;
    }
    return n;
}

// The power of ten just above the magnitude of a JSON number: positive when
// the number is 1 or more, zero or negative when it is below 1.
std::int64_t decimal_magnitude(std::string_view number);

} // namespace rovivev::json
