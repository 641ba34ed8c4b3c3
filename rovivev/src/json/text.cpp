/*
 * Finds the decimal size of a number from its digits alone, so it also works where conversion to a
 * float fails.
 */
#include "json/text.hpp"

namespace rovivev::json {

std::int64_t decimal_magnitude(std::string_view n) {
    std::size_t i = 0;
    if (i < n.size() && n[i] == '-')
        ++i;
    std::int64_t mag = 0;
    std::int64_t int_digits = 0;
    bool seen_nonzero = false;
    for (; i < n.size() && n[i] >= '0' && n[i] <= '9'; ++i) {
        if (n[i] != '0')
            seen_nonzero = true;
        // Leading zeros do not count: 123.4 has three digits and magnitude 3.
        if (seen_nonzero)
            ++int_digits;
    }
    if (int_digits > 0) {
        mag = int_digits;
    }
    if (i < n.size() && n[i] == '.') {
        ++i;
        std::int64_t zeros = 0;
        for (; i < n.size() && n[i] >= '0' && n[i] <= '9'; ++i) {
            if (!seen_nonzero) {
                if (n[i] == '0')
                    ++zeros;
                else
                    seen_nonzero = true;
            }
        }
        // Below 1, zeros after the point lower the magnitude: 0.5 gives 0 and 0.05 gives -1.
        if (int_digits == 0)
            mag = -zeros;
    }
    // Returning early keeps the exponent of 0e99 from making zero look large.
    if (!seen_nonzero)
        return 0; // the number is zero
    std::int64_t exp = 0;
    if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < n.size() && (n[i] == '+' || n[i] == '-'))
            neg = n[i++] == '-';
        for (; i < n.size() && n[i] >= '0' && n[i] <= '9'; ++i)
            if (exp < 1'000'000'000)
                exp = exp * 10 + (n[i] - '0');
        if (neg)
            exp = -exp;
    }
    return mag + exp;
}

} // namespace rovivev::json
