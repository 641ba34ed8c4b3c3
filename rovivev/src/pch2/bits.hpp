#pragma once

// Reading one section's payload as a bit stream: bit 0 is the most significant
// bit of the first byte, and a field of n bits is the next n bits, most
// significant first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace rovivev::pch2::detail {

// Why a file cannot be read; caught at the top of the reader.
struct Refusal {
    std::string text;
};

inline constexpr const char* inside_field = "section ends inside a field";

class Bits {
public:
    explicit Bits(std::span<const std::uint8_t> payload) : payload_(payload) {}

    std::size_t left() const { return payload_.size() * 8 - pos_; }
    std::size_t pos() const { return pos_; }

    // Refuses the file unless `n` more bits lie inside the payload.
    void need(std::size_t n) const {
        if (n > left())
            throw Refusal{inside_field};
    }

    // The next `n` bits (at most 32).
    std::uint32_t take(unsigned n) {
        need(n);
        std::uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i, ++pos_) {
            const unsigned bit = (payload_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u;
            v = (v << 1) | bit;
        }
        return v;
    }
    std::uint8_t byte(unsigned n = 8) { return static_cast<std::uint8_t>(take(n)); }

    void skip(std::size_t n) {
        need(n);
        pos_ += n;
    }

    // Moves to bit `p`, which must not lie past the payload's end.
    void seek(std::size_t p) {
        if (p > payload_.size() * 8)
            throw Refusal{inside_field};
        pos_ = p;
    }

private:
    std::span<const std::uint8_t> payload_;
    std::size_t pos_ = 0;
};

// Latin-1 bytes as UTF-8 text.
inline void append_latin1(std::string& out, std::uint8_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace rovivev::pch2::detail
