/*
 * Finds out whether a name says left or right, and trims Unicode white space off names. side()
 * walks the UTF-8 text in runs of alphanumeric characters and hands each run to word_side(),
 * together with the code point before its last one; the first run that yields a side decides. Both
 * walks use ICU's UTF-8 macros, which work on signed 32-bit offsets and report malformed bytes as
 * negative code points, so broken bytes separate words and trim() stops at them.
 */
#include "patch/text.hpp"
#include "rovivev/patch/patch.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <vector>

namespace rovivev::patch {

namespace {

// The code point at byte i (advancing i); invalid bytes give -1.
UChar32 next(std::string_view s, std::int32_t& i) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, static_cast<std::int32_t>(s.size()),
            c);
    return c;
}

bool alphanumeric(UChar32 c) {
    if (c < 0)
        return false;
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (u_isUAlphabetic(c))
        return true;
    auto t = static_cast<UCharCategory>(u_charType(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool ends_with(std::string_view w, std::string_view tail) {
    return w.size() >= tail.size() && w.substr(w.size() - tail.size()) == tail;
}

// The word must not be empty, because back() reads its last byte; side() starts each run with one
// character already inside.
std::optional<Side> word_side(std::string_view word, UChar32 before_last) {
    std::string w(word);
    for (char& c : w)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (w == "right" || w == "r")
        return Side::right;
    if (w == "left" || w == "l")
        return Side::left;
    // Case matters here, so the original word is tested and not the lowered copy: "OscL" gives
    // left because 'c' is lowercase, while "OSCL" gives no side.
    char last = word.back();
    if ((last == 'L' || last == 'R') && before_last >= 0 && u_isULowercase(before_last))
        return last == 'L' ? Side::left : Side::right;
    // The minimum lengths ask for two bytes before the tail, so "topleft" counts but "cleft" and
    // "bright" do not.
    if (w.size() >= 6 && ends_with(w, "left"))
        return Side::left;
    if (w.size() >= 7 && ends_with(w, "right"))
        return Side::right;
    return std::nullopt;
}

} // namespace

std::optional<Side> side(std::string_view name) {
    // The offsets below are signed 32-bit, so a longer name could not be indexed.
    if (name.size() > static_cast<std::size_t>(INT32_MAX))
        return std::nullopt;
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(name.size());
    while (i < n) {
        std::int32_t start = i;
        UChar32 c = next(name, i);
        if (!alphanumeric(c))
            continue;
        // A word: a maximal run of alphanumeric characters.
        UChar32 before_last = -1;
        UChar32 last = c;
        std::int32_t end = i;
        while (i < n) {
            std::int32_t at = i;
            UChar32 d = next(name, i);
            if (!alphanumeric(d)) {
                i = at;
                break;
            }
            before_last = last;
            last = d;
            end = i;
        }
        std::string_view word =
            name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        if (auto s = word_side(word, before_last))
            return s;
    }
    return std::nullopt;
}

namespace text {

std::string_view trim(std::string_view s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    auto n = static_cast<std::int32_t>(s.size());
    std::int32_t b = 0;
    while (b < n) {
        std::int32_t at = b;
        UChar32 c = 0;
        U8_NEXT(p, b, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            b = at;
            break;
        }
    }
    std::int32_t e = n;
    // For a string of nothing but white space b has already reached n, so this loop does not run
    // and the result is empty.
    while (e > b) {
        std::int32_t at = e;
        UChar32 c = 0;
        U8_PREV(p, 0, e, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            e = at;
            break;
        }
    }
    return s.substr(static_cast<std::size_t>(b), static_cast<std::size_t>(e - b));
}

} // namespace text

} // namespace rovivev::patch
