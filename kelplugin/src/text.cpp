/*
 * Checks, repairs and trims UTF-8 text with ICU, and changes the case of ASCII letters. The
 * scanning functions step through the string with next, which moves their index by one code point
 * and reports a bad sequence as negative. The indexes are 32 bits wide, as ICU's are, so the text
 * must be shorter than 2 GiB.
 */
#include "kelplugin/text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace kelplugin::text {

namespace {

// The code point at `i` (advancing `i`), or a negative value for an invalid sequence.
UChar32 next(std::string_view s, std::int32_t& i) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, static_cast<std::int32_t>(s.size()),
            c);
    return c;
}

} // namespace

bool valid_utf8(std::string_view s) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(s.size());)
        if (next(s, i) < 0)
            return false;
    return true;
}

// Each bad sequence becomes one U+FFFD: the bytes a, FF, b give a, the replacement, b.
std::string lossy_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(s.size());) {
        std::int32_t start = i;
        if (next(s, i) < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(
                s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

// Bad bytes are not space, so trimming stops at them. The result points into s and is empty for a
// string of spaces only.
std::string_view trim(std::string_view s) {
    std::int32_t begin = 0;
    std::int32_t end = static_cast<std::int32_t>(s.size());
    while (begin < end) {
        std::int32_t i = begin;
        UChar32 c = next(s, i);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        begin = i;
    }
    while (end > begin) {
        std::int32_t i = end;
        UChar32 c = 0;
        // begin is the lower limit, so the way back never enters what the first loop removed.
        U8_PREV(reinterpret_cast<const std::uint8_t*>(s.data()), begin, i, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = i;
    }
    return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// A bad sequence answers true as well, so false also means valid UTF-8.
bool has_space_or_control(std::string_view s) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(s.size());) {
        UChar32 c = next(s, i);
        if (c < 0 || u_isUWhiteSpace(c) || u_iscntrl(c))
            return true;
    }
    return false;
}

bool has_space(std::string_view s) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(s.size());) {
        UChar32 c = next(s, i);
        if (c < 0 || u_isUWhiteSpace(c))
            return true;
    }
    return false;
}

// Bytes of longer UTF-8 sequences lie outside a to z and stay unchanged, whatever the locale.
std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace kelplugin::text
