#pragma once

// How far a double is from an exact value, in units of the last place.

#include <cmath>

namespace rovivev::testkit {

// How far `ours` is from `exact`, in units of the last place of a double of
// the exact value's size.
inline double ulps_off(double ours, long double exact) {
    int e = 0;
    std::frexp(static_cast<double>(exact), &e);
    return static_cast<double>(std::fabs(static_cast<long double>(ours) - exact) /
                               std::ldexp(1.0L, e - 53));
}

} // namespace rovivev::testkit
