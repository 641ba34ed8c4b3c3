/*
 * Trims, counts and quotes UTF-8 text, using ICU to decode characters and look up their
 * properties. The trimming functions return views into the caller's memory, which must outlive
 * them, while quoted() builds a new string. A sequence that doesn't decode comes back as a
 * negative character: it stops trimming, and quoted() shows it as U+FFFD.
 */
#include "text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

namespace ruvazidiv::text {

namespace {

const std::uint8_t* bytes(std::string_view s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

std::int32_t length(std::string_view s) {
    // Texts here are names and signatures; anything longer is cut for ICU's
    // 32-bit offsets (no trimming is done beyond that point).
    return static_cast<std::int32_t>(std::min<std::size_t>(s.size(), INT32_MAX));
}

bool prints(UChar32 c) {
    // Has to come before the category test, whose default would let combining marks print.
    if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND))
        return false;
    switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
        return false;
    case U_SPACE_SEPARATOR:
        return c == ' ';
    default:
        return true;
    }
}

} // namespace

std::string_view trim_end(std::string_view s) {
    std::int32_t end = length(s);
    while (end > 0) {
        std::int32_t at = end;
        UChar32 c = 0;
        // Moves end back over one character; at remembers where it stood, so the first character
        // that isn't white space is put back. For "a " end goes 2, 1, 0 and then returns to 1.
        U8_PREV(bytes(s), 0, end, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            end = at;
            break;
        }
    }
    return s.substr(0, static_cast<std::size_t>(end));
}

std::string_view trim(std::string_view s) {
    const std::int32_t n = length(s);
    std::int32_t begin = 0;
    while (begin < n) {
        std::int32_t at = begin;
        UChar32 c = 0;
        U8_NEXT(bytes(s), begin, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            begin = at;
            break;
        }
    }
    return trim_end(s.substr(static_cast<std::size_t>(begin)));
}

std::size_t scalar_count(std::string_view s) {
    std::size_t count = 0;
    // é is C3 A9: the first byte counts, the second has the continuation pattern 10xxxxxx and
    // doesn't, giving 1.
    for (char b : s)
        count += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
    return count;
}

std::string quoted(std::string_view s) {
    std::string out = "\"";
    const std::int32_t n = length(s);
    for (std::int32_t i = 0; i < n;) {
        std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(bytes(s), i, n, c);
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case 0:
            out += "\\0";
            continue;
        default:
            break;
        }
        if (c < 0) {
            out += "\xEF\xBF\xBD"; // bytes that are not UTF-8
        } else if (prints(c)) {
            out.append(s.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(i - at)));
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
            out += buf;
        }
    }
    out += '"';
    return out;
}

} // namespace ruvazidiv::text
