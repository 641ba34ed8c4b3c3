/*
 * Replaces character references in a text with the UTF-8 bytes of what they stand for. `unescaped`
 * copies plain stretches and hands each candidate to `referenced`; what that can't read stays as
 * written. Output isn't scanned again, so "&amp;lt;" becomes "&lt;".
 */
#include "veridu/text.hpp"

#include <cstdint>

namespace veridu {
namespace {

// Expects a value that `referenced` let through, at most 0x10FFFF and no surrogate. 0xE9 gives the
// two bytes C3 A9.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int digit_value(char c, int radix) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // This also rejects the letters a to f when the radix is 10.
    return v < radix ? v : -1;
}

// The character a reference (the text between "&" and ";") stands for.
std::optional<std::uint32_t> referenced(std::string_view ref) {
    if (ref == "lt")
        return '<';
    if (ref == "gt")
        return '>';
    if (ref == "amp")
        return '&';
    if (ref == "quot")
        return '"';
    if (ref == "apos")
        return '\'';
    if (ref.empty() || ref[0] != '#')
        return std::nullopt;
    ref.remove_prefix(1);
    int radix = 10;
    if (!ref.empty() && (ref[0] == 'x' || ref[0] == 'X')) {
        radix = 16;
        ref.remove_prefix(1);
    }
    // One plus sign is accepted before the digits, so "#+65" reads as "A".
    if (!ref.empty() && ref[0] == '+')
        ref.remove_prefix(1);
    if (ref.empty())
        return std::nullopt;
    // Can't overflow: the caller's window leaves at most 8 digits after the "#".
    std::uint64_t c = 0;
    for (char ch : ref) {
        int v = digit_value(ch, radix);
        if (v < 0)
            return std::nullopt;
        c = c * radix + v;
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    return static_cast<std::uint32_t>(c);
}

} // namespace

std::string unescaped(std::string_view t) {
    std::size_t amp = t.find('&');
    if (amp == std::string_view::npos)
        return std::string(t);
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    while (amp != std::string_view::npos) {
        out.append(t, i, amp - i);
        // A reference ends within the next 10 bytes; looking further would make
        // a text of many "&" quadratic.
        std::size_t semi = t.substr(amp + 1, 10).find(';');
        std::optional<std::uint32_t> c;
        if (semi != std::string_view::npos) {
            c = referenced(t.substr(amp + 1, semi));
            // From an offset within the window to a position in t.
            semi += amp + 1;
        }
        if (c) {
            append_utf8(out, *c);
            i = semi + 1;
        } else {
            out += '&';
            // Steps past the "&" alone, so a reference right behind it is still found: "&&lt;"
            // gives "&<".
            i = amp + 1;
        }
        amp = t.find('&', i);
    }
    out.append(t, i);
    return out;
}

} // namespace veridu
