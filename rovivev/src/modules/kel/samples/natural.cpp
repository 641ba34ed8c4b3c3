/*
 * Orders names as a person would: letters without regard to case, runs of digits by their value.
 * natural() walks both texts together, using number() to take in a whole run and lower() to map
 * one character. If nothing differs that way, the raw texts decide, so only identical names
 * compare equal.
 */
#include "rovivev/modules/kel/samples.hpp"

#include "modules/kel/files.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <limits>

namespace rovivev::modules::kel::samples {

namespace {

bool digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Reads a run of digits from `at` on as a number, saturating; moves `at` past it.
std::uint64_t number(const std::u32string& s, std::size_t& at) {
    std::uint64_t value = 0;
    for (; at < s.size() && digit(s[at]); ++at) {
        const std::uint64_t d = s[at] - U'0';
        // The test comes before the multiplication, which could wrap. With 1844674407370955161 so
        // far, a 5 still fits exactly, while a 6 gives the maximum; once there, the value stays
        // there for the rest of the run.
        value = value > (std::numeric_limits<std::uint64_t>::max() - d) / 10
                    ? std::numeric_limits<std::uint64_t>::max()
                    : value * 10 + d;
    }
    return value;
}

// The full Unicode lower-case mapping of one character (one or more characters).
std::u32string lower(char32_t c) {
    if (c < 0x80)
        return std::u32string(1, c >= U'A' && c <= U'Z' ? c + 32 : c);
    // One code point takes at most two UTF-16 units, hence the size of this buffer.
    UChar source[2];
    std::int32_t length = 0;
    UBool error = false;
    U16_APPEND(source, length, 2, static_cast<UChar32>(c), error);
    (void)error;
    UChar mapped[16];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t n = u_strToLower(mapped, 16, source, length, "", &status);
    // A character that can't be mapped stands for itself, so the comparison can still go on.
    if (U_FAILURE(status) || n > 16)
        return std::u32string(1, c);
    std::u32string out;
    for (std::int32_t i = 0; i < n;) {
        UChar32 m;
        U16_NEXT(mapped, i, n, m);
        out.push_back(static_cast<char32_t>(m));
    }
    return out;
}

} // namespace

std::strong_ordering natural(std::string_view a_text, std::string_view b_text) {
    const std::u32string a = files::code_points(a_text), b = files::code_points(b_text);
    std::size_t i = 0, j = 0;
    while (true) {
        // "a01" and "a1" tie on the letter and on the number 1, so the raw texts put "a01" first.
        if (i == a.size() && j == b.size())
            return a_text.compare(b_text) <=> 0;
        if (i == a.size())
            return std::strong_ordering::less;
        if (j == b.size())
            return std::strong_ordering::greater;
        if (digit(a[i]) && digit(b[j])) {
            // "take2" comes before "take10" because 2 is less than 10. The runs may differ in
            // length, which is why each text has its own index.
            const std::uint64_t x = number(a, i), y = number(b, j);
            if (x != y)
                return x <=> y;
            continue;
        }
        const std::u32string la = lower(a[i]), lb = lower(b[j]);
        if (const auto order = la.compare(lb) <=> 0; order != 0)
            return order;
        ++i;
        ++j;
    }
}

} // namespace rovivev::modules::kel::samples
