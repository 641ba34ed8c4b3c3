#pragma once

// The sine and cosine of a phase in turns, sin(2 pi u) and cos(2 pi u), to
// double precision without branches for |u| <= `turns_reach` (beyond, and for
// NaN and infinities, the library's of the angle), so that a run of them goes
// in vector lanes. The distance r to the nearest whole turn is exact and is
// folded about the quarter turns into |x| <= 1/4, where one odd series, to
// x^21, gives the sine. Adding up the most each rounding of the series (and
// the cosine's 1/4 - |r|, which rounds once more) can move it keeps both
// within 5.4 ulps of the exact value; the error is largest where x nears 1/4,
// next to the folds, and the most found there over 6 * 10^8 arguments was
// 3.631 ulps (held against a 300-bit reference), at x = 0x1.ffffc4af434c7p-3:
// the sine of that phase, and the cosine of 1/4 turn less it.

#include "modules/common/lanes.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace rovivev::modules::common {

// a where c holds, else b.
inline double select(bool c, double a, double b) {
    return c ? a : b;
}
using lanes::select;

// c[0] z^(N-1) + ... + c[N-1], by Horner's rule.
template <class T, std::size_t N>
[[gnu::always_inline]] inline T series(T z, const std::array<double, N>& c) {
    T p = c[0] + T{};
    for (std::size_t i = 1; i < N; ++i)
        p = p * z + c[i];
    return p;
}

inline constexpr double turns_reach = 0x1p20;

// (-1)^i (2 pi)^(2i + 1) / (2i + 1)! from i = 10 down to 0.
inline constexpr std::array<double, 11> turn_sine_terms = {
    0x1.2877020d52cf0p-10, -0x1.8a404211f9547p-7, 0x1.aaec32af93359p-4, -0x1.6fadb9f155744p-1,
    0x1.e8f434d018d63p+1,  -0x1.e3074fde8871fp+3, 0x1.50783487ee782p+5, -0x1.32d2cce62bd86p+6,
    0x1.466bc6775aae2p+6,  -0x1.4abbce625be53p+5, 0x1.921fb54442d18p+2};

// u less the nearest whole number of turns: exact, within 1/2.
template <class T> [[gnu::always_inline]] inline T from_nearest_turn(T u) {
    constexpr double shifter = 0x1.8p52;
    return u - ((u + shifter) - shifter);
}

// sin(2 pi u) for |u| <= turns_reach: of a double, or of two or four side by side.
template <class T> [[gnu::always_inline]] inline T sine_of_turns_reduced(T u) {
    const T r = from_nearest_turn(u);
    // sin(2 pi r) = sin(2 pi (1/2 - r)) = sin(2 pi (-1/2 - r)).
    const T x = select(r > 0.25, 0.5 - r, select(r < -0.25, -0.5 - r, r));
    return x * series(x * x, turn_sine_terms);
}

// The cosine of a phase in turns, cos(2 pi u) = sin(2 pi (1/4 - |r|)) with r
// the distance to the nearest whole turn, for |u| <= turns_reach.
template <class T> [[gnu::always_inline]] inline T cosine_of_turns_reduced(T u) {
    const T r = from_nearest_turn(u);
    const T x = 0.25 - select(r < 0.0, -r, r);
    return x * series(x * x, turn_sine_terms);
}

inline double sine_of_turns(double u) {
    return std::fabs(u) <= turns_reach ? sine_of_turns_reduced(u)
                                       : std::sin(2.0 * std::numbers::pi * u);
}

inline double cosine_of_turns(double u) {
    return std::fabs(u) <= turns_reach ? cosine_of_turns_reduced(u)
                                       : std::cos(2.0 * std::numbers::pi * u);
}

} // namespace rovivev::modules::common
