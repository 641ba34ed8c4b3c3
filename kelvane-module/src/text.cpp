#include "kelvane_module/text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kelvane_module {

namespace {

// The length of the longest start of a valid sequence at `p` (at least 1) and
// whether it is a whole sequence.
struct Sequence {
    std::size_t length;
    bool valid;
};

Sequence sequence_at(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = *p;
    if (c < 0x80)
        return {1, true};
    std::size_t need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        lo = c == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        hi = c == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
    } else {
        return {1, false};
    }
    std::size_t n = 1;
    while (n <= need && p + n < end && p[n] >= lo && p[n] <= hi) {
        lo = 0x80;
        hi = 0xBF;
        ++n;
    }
    return {n, n == need + 1};
}

// Decodes the valid sequence of `length` bytes at `p`.
char32_t decode(const unsigned char* p, std::size_t length) {
    static constexpr std::array<unsigned char, 5> lead_mask{0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = p[0] & lead_mask[length];
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (p[i] & 0x3F);
    return c;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

std::string lossy_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    std::string out;
    out.reserve(bytes.size());
    while (p != end) {
        const Sequence s = sequence_at(p, end);
        if (s.valid)
            out.append(reinterpret_cast<const char*>(p), s.length);
        else
            out += "\xEF\xBF\xBD";
        p += s.length;
    }
    return out;
}

std::string from_c_text(const char* text) {
    if (text == nullptr)
        return {};
    return lossy_utf8(std::string_view(text, std::strlen(text)));
}

std::string_view trim_white_space(std::string_view text) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    // From the front: skip whole white-space characters.
    while (begin != end) {
        const Sequence s = sequence_at(begin, end);
        if (!s.valid || !is_white_space(decode(begin, s.length)))
            break;
        begin += s.length;
    }
    // From the back: a character ends where the next one starts, so step back
    // over continuation bytes to its lead byte.
    while (end != begin) {
        const auto* lead = end - 1;
        while (lead != begin && (*lead & 0xC0) == 0x80 && end - lead < 4)
            --lead;
        const Sequence s = sequence_at(lead, end);
        if (!s.valid || lead + s.length != end || !is_white_space(decode(lead, s.length)))
            break;
        end = lead;
    }
    return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

std::string without_nuls(std::string text) {
    std::erase(text, '\0');
    return text;
}

} // namespace kelvane_module
