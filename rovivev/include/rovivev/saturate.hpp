#pragma once

// Float to integer conversions with a defined result for every input: values
// beyond the integer's range give its limits, NaN gives 0, fractions are
// dropped (towards zero).

#include <cmath>
#include <concepts>
#include <limits>

namespace rovivev {

template <std::integral Int, std::floating_point Float> constexpr Int saturate_cast(Float v) {
    if (v != v)
        return 0;
    // The limits as the float type; the upper one rounds up to a power of two,
    // so `>=` catches every value that does not fit.
    constexpr long double lo = static_cast<long double>(std::numeric_limits<Int>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<Int>::max()) + 1.0L;
    const long double x = static_cast<long double>(v);
    if (x <= lo)
        return std::numeric_limits<Int>::min();
    if (x >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(x);
}

} // namespace rovivev
