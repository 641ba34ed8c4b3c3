#pragma once

// 2^x of a double without branches for |x| <= `exp2_reach` (beyond, and for
// NaN, the library's), so that a run of them goes in vector lanes; within 1.03
// ulps of the exact value (1.022 the most found over 10^8 arguments against
// long double), and exact at whole numbers.

#include "modules/common/lanes.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace rovivev::modules::common {

inline constexpr double exp2_reach = 1000.0;

// 2^(j/16) for j = 0 .. 15.
inline constexpr std::array<double, 16> sixteenths = {
    0x1.0000000000000p+0, 0x1.0b5586cf9890fp+0, 0x1.172b83c7d517bp+0, 0x1.2387a6e756238p+0,
    0x1.306fe0a31b715p+0, 0x1.3dea64c123422p+0, 0x1.4bfdad5362a27p+0, 0x1.5ab07dd485429p+0,
    0x1.6a09e667f3bcdp+0, 0x1.7a11473eb0187p+0, 0x1.8ace5422aa0dbp+0, 0x1.9c49182a3f090p+0,
    0x1.ae89f995ad3adp+0, 0x1.c199bdd85529cp+0, 0x1.d5818dcfba487p+0, 0x1.ea4afa2a490dap+0};

// From the sum below, whose last bits are m = 16 x rounded, 2^(j/16) with j
// = m mod 16, and 2^e with e = floor(m / 16) put into the exponent field (the
// shifts keep e's last 12 bits).
inline double sixteenth_of(double shifted) {
    return sixteenths[std::bit_cast<std::uint64_t>(shifted) & 15];
}
inline lanes::D sixteenth_of(lanes::D shifted) {
    const auto bits = std::bit_cast<lanes::U>(shifted) & 15;
    return lanes::D{sixteenths[bits[0]], sixteenths[bits[1]]};
}
[[gnu::always_inline]] inline lanes::D4 sixteenth_of(lanes::D4 shifted) {
    const auto bits = std::bit_cast<lanes::U4>(shifted) & 15;
    return lanes::D4{sixteenths[bits[0]], sixteenths[bits[1]], sixteenths[bits[2]],
                     sixteenths[bits[3]]};
}
inline double power_of_two(double shifted) {
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(shifted) >> 4 << 52) +
                                 (std::uint64_t{1023} << 52));
}
inline lanes::D power_of_two(lanes::D shifted) {
    return std::bit_cast<lanes::D>((std::bit_cast<lanes::U>(shifted) >> 4 << 52) +
                                   (std::uint64_t{1023} << 52));
}
[[gnu::always_inline]] inline lanes::D4 power_of_two(lanes::D4 shifted) {
    return std::bit_cast<lanes::D4>((std::bit_cast<lanes::U4>(shifted) >> 4 << 52) +
                                    (std::uint64_t{1023} << 52));
}

// 2^x for |x| <= exp2_reach, anything for other x: of a double, or of two or
// four side by side. x = e + j/16 + r, 2^r - 1 by its Taylor series in r ln 2 to the
// term below 1e-18 on |r| <= 1/32.
template <class T> [[gnu::always_inline]] inline T exp2_reduced(T x) {
    // Rounds 16 x to the nearest whole number m: the sum's last bits are m in two's complement.
    constexpr double shifter = 0x1.8p52;
    const T shifted = x * 16.0 + shifter;
    const T m = shifted - shifter;
    const T r = (x * 16.0 - m) * 0.0625; // exact
    // (ln 2)^i / i! from i = 7 down to 1.
    constexpr std::array<double, 7> terms = {
        0x1.ffcbfc588b0c7p-17, 0x1.430912f86c787p-13, 0x1.5d87fe78a6731p-10, 0x1.3b2ab6fba4e77p-7,
        0x1.c6b08d704a0c0p-5,  0x1.ebfbdff82c58fp-3,  0x1.62e42fefa39efp-1};
    T q = terms[0] + T{};
    for (std::size_t i = 1; i < terms.size(); ++i)
        q = q * r + terms[i];
    const T t = sixteenth_of(shifted);
    return (t + t * (q * r)) * power_of_two(shifted);
}

inline double exp2(double x) {
    return std::fabs(x) <= exp2_reach ? exp2_reduced(x) : std::exp2(x);
}

} // namespace rovivev::modules::common
