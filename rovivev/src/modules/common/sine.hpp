#pragma once

// The sine and cosine of a double to double precision, without branches for arguments up
// to `sine_reach` radians (beyond, and for NaN and infinities, the library's),
// so that a run of them goes in vector lanes. Their results are those of
// std::sin and std::cos within an ulp of the double, so that the float samples
// made of them are the same (but that sine(-0) is +0).
//
// The argument is reduced by the nearest multiple k of pi/2, with pi/2 split
// in three, so that the remainder is known as a sum y0 + y1 to well beyond
// double precision, even close to a multiple of pi; then
// the Taylor series of sine or cosine (by k mod 4) to the term below 1e-19 on
// |y| <= pi/4.

#include "modules/common/lanes.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace rovivev::modules::common {

// a where c holds, else b.
inline double select(bool c, double a, double b) {
    return c ? a : b;
}
using lanes::select;

inline constexpr double sine_reach = 65536.0;

// c[0] z^(N-1) + ... + c[N-1], by Horner's rule.
template <class T, std::size_t N>
[[gnu::always_inline]] inline T series(T z, const std::array<double, N>& c) {
    T p = c[0] + T{};
    for (std::size_t i = 1; i < N; ++i)
        p = p * z + c[i];
    return p;
}

// The sine for |t| <= sine_reach, or the cosine with `turn` 1; anything for other t.
inline double sine_reduced(double t, std::uint64_t turn = 0) {
    constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
    // pi/2 as two 33-bit parts, whose products with k are exact, and the rest.
    constexpr double pio2_1 = 0x1.921fb544p+0;
    constexpr double pio2_2 = 0x1.0b4611a6p-34;
    constexpr double pio2_3 = 0x1.3198a2e037073p-69;
    // Rounds to the nearest whole number: the sum's last bits are k in two's complement.
    constexpr double shifter = 0x1.8p52;
    const double shifted = t * two_over_pi + shifter;
    const double k = shifted - shifter;
    const std::uint64_t quadrant = std::bit_cast<std::uint64_t>(shifted) + turn;

    // t - k pi/2 as y0 + y1: the first step exact, the second with its rounding
    // error e, the third small.
    const double r = t - k * pio2_1;
    const double a = k * pio2_2;
    const double y = r - a;
    const double back = y - r;
    const double e = (r - (y - back)) - (a + back);
    const double rest = e - k * pio2_3;
    const double y0 = y + rest;
    const double y1 = (y - y0) + rest;
    const double z = y0 * y0;

    // sin y = y + y^3 (-1/3! + z / 5! - ...), to y^17.
    constexpr std::array<double, 8> sin_terms = {
        1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0,
        1.0 / 362880.0,          -1.0 / 5040.0,          1.0 / 120.0,        -1.0 / 6.0};
    const double hz = 0.5 * z;
    const double s = y0 + ((y0 * z) * series(z, sin_terms) + (y1 - hz * y1));

    // cos y = 1 - y^2 / 2 + y^4 (1/4! - z / 6! + ...), to y^18; the first
    // subtraction's rounding is added back.
    constexpr std::array<double, 8> cos_terms = {
        -1.0 / 6402373705728000.0, 1.0 / 20922789888000.0, -1.0 / 87178291200.0, 1.0 / 479001600.0,
        -1.0 / 3628800.0,          1.0 / 40320.0,          -1.0 / 720.0,         1.0 / 24.0};
    const double pc = series(z, cos_terms);
    const double one_less = 1.0 - hz;
    const double c = one_less + (((1.0 - one_less) - hz) + ((z * z) * pc - y0 * y1));

    // Quadrants 1 and 3 take the cosine; 2 and 3 the negated value.
    const std::uint64_t odd = 0 - (quadrant & 1);
    const std::uint64_t bits =
        (std::bit_cast<std::uint64_t>(c) & odd) | (std::bit_cast<std::uint64_t>(s) & ~odd);
    return std::bit_cast<double>(bits ^ ((quadrant & 2) << 62));
}

inline double sine(double t) {
    return std::fabs(t) <= sine_reach ? sine_reduced(t) : std::sin(t);
}

inline double cosine(double t) {
    return std::fabs(t) <= sine_reach ? sine_reduced(t, 1) : std::cos(t);
}

// The sine of a phase in turns, sin(2 pi u), without branches for |u| <= turns_reach.
// The distance to the nearest whole turn is exact, and folded about the
// quarter turns into |x| <= 1/4, so that one odd series, to x^21, gives the
// sine within three ulps.
inline constexpr double turns_reach = 0x1p20;

// (-1)^i (2 pi)^(2i + 1) / (2i + 1)! from i = 10 down to 0.
inline constexpr std::array<double, 11> turn_sine_terms = {
    0x1.2877020d52cf0p-10, -0x1.8a404211f9547p-7, 0x1.aaec32af93359p-4,
    -0x1.6fadb9f155744p-1, 0x1.e8f434d018d63p+1,  -0x1.e3074fde8871fp+3,
    0x1.50783487ee782p+5,  -0x1.32d2cce62bd86p+6, 0x1.466bc6775aae2p+6,
    -0x1.4abbce625be53p+5, 0x1.921fb54442d18p+2};

// Of a double, or of two or four side by side.
template <class T> [[gnu::always_inline]] inline T sine_of_turns_reduced(T u) {
    constexpr double shifter = 0x1.8p52;
    const T r = u - ((u + shifter) - shifter); // exact, |r| <= 1/2
    // sin(2 pi r) = sin(2 pi (1/2 - r)) = sin(2 pi (-1/2 - r)).
    const T x = select(r > 0.25, 0.5 - r, select(r < -0.25, -0.5 - r, r));
    return x * series(x * x, turn_sine_terms);
}

// The cosine of a phase in turns, cos(2 pi u) = sin(2 pi (1/4 - |r|)) with r
// the distance to the nearest whole turn, for |u| <= turns_reach.
template <class T> [[gnu::always_inline]] inline T cosine_of_turns_reduced(T u) {
    constexpr double shifter = 0x1.8p52;
    const T r = u - ((u + shifter) - shifter); // exact, |r| <= 1/2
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
