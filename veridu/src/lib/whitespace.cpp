/*
 * Finds Unicode whitespace in UTF-8 text and trims or splits the text by it. Everything rests on
 * white_at, which gives the byte length of the whitespace character at an index, or 0 for none, so
 * the loops advance by whole characters. The results are views into the caller's text and last no
 * longer than its bytes.
 */
#include "veridu/text.hpp"

namespace veridu {
namespace {

bool is_white(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

unsigned char byte(std::string_view t, std::size_t i) {
    return static_cast<unsigned char>(t[i]);
}

} // namespace

// Every whitespace character is one to three bytes long in UTF-8, so only those
// forms are decoded.
std::size_t white_at(std::string_view t, std::size_t at) {
    if (at >= t.size())
        return 0;
    unsigned char b0 = byte(t, at);
    if (b0 < 0x80)
        return is_white(b0) ? 1 : 0;
    if ((b0 & 0xE0) == 0xC0 && at + 1 < t.size() && (byte(t, at + 1) & 0xC0) == 0x80) {
        // C2 A0 gives 0x02 << 6 | 0x20 = 0xA0, a no-break space of two bytes.
        char32_t c = (char32_t(b0 & 0x1F) << 6) | (byte(t, at + 1) & 0x3F);
        return is_white(c) ? 2 : 0;
    }
    if ((b0 & 0xF0) == 0xE0 && at + 2 < t.size() && (byte(t, at + 1) & 0xC0) == 0x80 &&
        (byte(t, at + 2) & 0xC0) == 0x80) {
        char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(byte(t, at + 1) & 0x3F) << 6) |
                     (byte(t, at + 2) & 0x3F);
        return is_white(c) ? 3 : 0;
    }
    return 0;
}

std::size_t white_before(std::string_view t, std::size_t end) {
    // The length found must equal the distance stepped back, so a match ends exactly at end.
    for (std::size_t n = 1; n <= 3 && n <= end; ++n)
        if (white_at(t, end - n) == n)
            return n;
    return 0;
}

std::string_view trimmed_start(std::string_view t) {
    std::size_t i = 0;
    while (std::size_t n = white_at(t, i))
        i += n;
    return t.substr(i);
}

std::string_view trimmed(std::string_view t) {
    t = trimmed_start(t);
    std::size_t end = t.size();
    while (std::size_t n = white_before(t, end))
        end -= n;
    return t.substr(0, end);
}

std::vector<std::string_view> words_of(std::string_view t) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = 0;
    while (i < t.size()) {
        if (std::size_t n = white_at(t, i)) {
            if (i > start)
                out.push_back(t.substr(start, i - start));
            i += n;
            start = i;
        } else {
            // Stepping by one byte is enough inside a longer character: continuation bytes, 0x80
            // to 0xBF, match no branch of white_at.
            ++i;
        }
    }
    if (start < t.size())
        out.push_back(t.substr(start));
    return out;
}

} // namespace veridu
