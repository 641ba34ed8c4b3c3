#pragma once

// Builds WAV files in memory for the tests, chunk by chunk, and writes them into
// temporary folders.

#include "kel_testing/temp_dir.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace kel_test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void put64(Bytes& b, std::uint64_t v) {
    put32(b, static_cast<std::uint32_t>(v));
    put32(b, static_cast<std::uint32_t>(v >> 32));
}

// One chunk with its pad byte; `size` overrides the stored size (to lie about it).
inline Bytes chunk(std::string_view id, const Bytes& body, std::int64_t size = -1) {
    Bytes b(id.begin(), id.end());
    put32(b, size < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(size));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2)
        b.push_back(0);
    return b;
}

// The body of a plain 16-byte "fmt " chunk.
inline Bytes fmt_body(unsigned format, unsigned channels, unsigned rate, unsigned bits) {
    Bytes b;
    put16(b, format);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * (bits / 8));
    put16(b, channels * (bits / 8));
    put16(b, bits);
    return b;
}

// The 40-byte "fmt " body of an extensible file whose sub-format starts with `sub`.
inline Bytes extensible_body(unsigned sub, unsigned channels, unsigned rate, unsigned bits) {
    Bytes b = fmt_body(0xFFFE, channels, rate, bits);
    put16(b, 22);
    put16(b, bits);
    put32(b, 3);
    put16(b, sub);
    for (int i = 0; i < 14; ++i)
        b.push_back(static_cast<std::uint8_t>(i));
    return b;
}

// "RIFF", a size, "WAVE" and the chunks in order.
inline Bytes riff(std::initializer_list<Bytes> chunks) {
    Bytes b{'R', 'I', 'F', 'F'};
    std::size_t total = 4;
    for (const auto& c : chunks)
        total += c.size();
    put32(b, static_cast<std::uint32_t>(total));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    for (const auto& c : chunks)
        b.insert(b.end(), c.begin(), c.end());
    return b;
}

// Samples (interleaved, -1..1) stored in one encoding.
inline Bytes encode(const std::vector<double>& v, unsigned format, unsigned bits) {
    Bytes b;
    for (double x : v) {
        if (format == 3 && bits == 32) {
            put32(b, std::bit_cast<std::uint32_t>(static_cast<float>(x)));
        } else if (format == 3) {
            put64(b, std::bit_cast<std::uint64_t>(x));
        } else if (bits == 8) {
            b.push_back(static_cast<std::uint8_t>(std::lround(x * 127.0) + 128));
        } else {
            const double scale = std::ldexp(1.0, static_cast<int>(bits) - 1) - 1.0;
            const auto i = static_cast<std::int64_t>(std::lround(x * scale));
            for (unsigned k = 0; k < bits / 8; ++k)
                b.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(i) >> (8 * k)));
        }
    }
    return b;
}

// A complete file: "fmt " then "data".
inline Bytes wav_file(const std::vector<double>& v, unsigned channels = 1, unsigned rate = 48000,
                      unsigned format = 1, unsigned bits = 16) {
    return riff({chunk("fmt ", fmt_body(format, channels, rate, bits)),
                 chunk("data", encode(v, format, bits))});
}

// A mono 32-bit float file with one extra chunk before "data".
inline Bytes wav_with(const std::vector<double>& v, const Bytes& extra) {
    return riff({chunk("fmt ", fmt_body(3, 1, 48000, 32)), extra, chunk("data", encode(v, 3, 32))});
}

inline void write_file(const std::filesystem::path& p, const Bytes& b) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

} // namespace kel_test
