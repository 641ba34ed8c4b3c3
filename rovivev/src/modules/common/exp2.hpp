#pragma once

// 2^x of a double without branches or tables for |x| <= `exp2_reach` (beyond,
// and for NaN, the library's), so that a run of them goes in vector lanes.
// Within two ulps of std::exp2: x = k + r with k the nearest whole number, 2^r
// by its Taylor series in r ln 2 to the term below 1e-17 on |r| <= 1/2, and
// 2^k put into the exponent.

#include "modules/common/lanes.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace rovivev::modules::common {

inline constexpr double exp2_reach = 1000.0;

// 2^k, from the sum below whose last bits are k: k + 1023 into the exponent
// field (the shift keeps k's last 12 bits).
inline double power_of_two(double shifted) {
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(shifted) << 52) +
                                 (std::uint64_t{1023} << 52));
}
inline lanes::D power_of_two(lanes::D shifted) {
    return std::bit_cast<lanes::D>((std::bit_cast<lanes::U>(shifted) << 52) +
                                   (std::uint64_t{1023} << 52));
}

// 2^x for |x| <= exp2_reach, anything for other x: of a double, or of two side by side.
template <class T> T exp2_reduced(T x) {
    // Rounds to the nearest whole number: the sum's last bits are k in two's complement.
    constexpr double shifter = 0x1.8p52;
    const T shifted = x + shifter;
    const T k = shifted - shifter;
    const T r = x - k; // exact
    // (ln 2)^i / i! from i = 13 down to 0.
    constexpr std::array<double, 14> terms = {
        0x1.816193166d0f9p-40, 0x1.c3bd650fc2986p-36, 0x1.e8cac7351bb25p-32,
        0x1.e4cf5158b8ecap-28, 0x1.b5253d395e7c4p-24, 0x1.62c0223a5c824p-20,
        0x1.ffcbfc588b0c7p-17, 0x1.430912f86c787p-13, 0x1.5d87fe78a6731p-10,
        0x1.3b2ab6fba4e77p-7,  0x1.c6b08d704a0c0p-5,  0x1.ebfbdff82c58fp-3,
        0x1.62e42fefa39efp-1,  1.0};
    T p = terms[0] + T{};
    for (std::size_t i = 1; i < terms.size(); ++i)
        p = p * r + terms[i];
    return p * power_of_two(shifted);
}

inline double exp2(double x) {
    return std::fabs(x) <= exp2_reach ? exp2_reduced(x) : std::exp2(x);
}

} // namespace rovivev::modules::common
