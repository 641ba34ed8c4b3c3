/*
 * Finds numbers in loose text and turns them into floats. number_end marks where a number stops
 * without computing it, and to_float converts the slice it bounds. The remaining functions pair
 * the two: numbers_into collects numbers and skips what lies between them, number insists that the
 * whole trimmed text is one number, and length multiplies the number by what its unit is worth.
 * Nothing is kept between calls.
 */
#include "veridu/text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace veridu {
namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The rough decimal exponent of a number slice whose value overflowed or
// underflowed a double: only its sign matters (big or tiny).
long magnitude(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Counts digits before the point from the first nonzero one on, or minus the zeros between the
    // point and that digit: "1234" gives 4 and "0.001" gives -2. Added to the written exponent,
    // "0.001e400" comes to 398, so the number is big.
    long lead = 0;
    bool seen = false, point = false;
    for (; i < s.size() && (digit(s[i]) || s[i] == '.'); ++i) {
        if (s[i] == '.') {
            point = true;
        } else if (!seen && s[i] == '0') {
            if (point)
                --lead;
        } else {
            seen = true;
            if (!point)
                ++lead;
        }
    }
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        // The cap keeps a long run of exponent digits from overflowing the long.
        for (; i < s.size() && digit(s[i]); ++i)
            exponent = std::min(exponent * 10 + (s[i] - '0'), 100000L);
        if (negative)
            exponent = -exponent;
    }
    return lead + exponent;
}

} // namespace

std::optional<std::size_t> number_end(std::string_view t, std::size_t p) {
    std::size_t i = p;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    bool any = false;
    while (i < t.size() && digit(t[i])) {
        ++i;
        any = true;
    }
    if (i < t.size() && t[i] == '.') {
        std::size_t j = i + 1;
        bool fraction = false;
        while (j < t.size() && digit(t[j])) {
            ++j;
            fraction = true;
        }
        // "5." and ".5" both pass, but a lone "." leaves i where it was and so isn't a number.
        if (fraction || any) {
            i = j;
            any = any || fraction;
        }
    }
    if (!any)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            ++j;
        // An "e" belongs to the number only when digits follow. "2em" therefore ends after the 2,
        // and length still finds the unit "em".
        if (j < t.size() && digit(t[j])) {
            while (j < t.size() && digit(t[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

float to_float(std::string_view s) {
    bool negative = !s.empty() && s[0] == '-';
    std::string_view body = s;
    // std::from_chars takes a leading minus but not a plus.
    if (!body.empty() && body[0] == '+')
        body.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    (void)end;
    constexpr float inf = std::numeric_limits<float>::infinity();
    // from_chars leaves value untouched when the number is out of range, so the text itself has to
    // tell overflow from underflow.
    if (ec == std::errc::result_out_of_range) {
        if (magnitude(s) > 0)
            return negative ? -inf : inf;
        return negative ? -0.0f : 0.0f;
    }
    if (ec != std::errc())
        return 0;
    // A number such as 1e39 fits a double but not a float, and casting it unchecked would be
    // undefined.
    if (std::fabs(value) > std::numeric_limits<float>::max())
        return value < 0 ? -inf : inf;
    return static_cast<float>(value);
}

void numbers_into(std::string_view t, std::vector<float>& out) {
    std::size_t i = 0;
    while (i < t.size()) {
        if (auto end = number_end(t, i)) {
            out.push_back(to_float(t.substr(i, *end - i)));
            // An end that was found lies past i, so the loop moves on. Numbers need no separator:
            // "10-5" gives 10 and -5.
            i = *end;
        } else {
            ++i;
        }
    }
}

std::vector<float> numbers(std::string_view t) {
    std::vector<float> out;
    numbers_into(t, out);
    return out;
}

std::optional<float> number(std::string_view t) {
    t = trimmed(t);
    auto end = number_end(t, 0);
    if (!end || *end != t.size())
        return std::nullopt;
    return to_float(t);
}

std::optional<float> length(std::string_view text, float base, float font_size) {
    std::string_view t = trimmed(text);
    auto end = number_end(t, 0);
    if (!end)
        return std::nullopt;
    float value = to_float(t.substr(0, *end));
    std::string_view unit = trimmed(t.substr(*end));
    // Absolute units rest on 75 to the inch, so 72pt and 1in both give 75. A percentage is taken
    // of base: 50% of 200 is 100. No unit, or one not listed here, leaves the number as it is.
    float per = 1;
    if (unit == "%")
        per = base / 100;
    else if (unit == "pt")
        per = 75.0f / 72.0f;
    else if (unit == "pc")
        per = 75.0f / 6.0f;
    else if (unit == "mm")
        per = 75.0f / 25.4f;
    else if (unit == "cm")
        per = 75.0f / 2.54f;
    else if (unit == "in")
        per = 75;
    else if (unit == "em")
        per = font_size;
    else if (unit == "ex")
        per = font_size * 0.52f;
    return value * per;
}

} // namespace veridu
