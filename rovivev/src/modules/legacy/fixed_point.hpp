#pragma once

// 24-bit fixed point of the legacy kinds that compute in integers: 2^23 stands
// for 1 and values saturate at -2^23 .. 2^23 - 1.

#include "rovivev/numeric.hpp"

#include <cmath>
#include <cstdint>

namespace rovivev::modules::legacy {

inline constexpr std::int64_t q_one = std::int64_t{1} << 23;
inline constexpr std::int64_t q_max = q_one - 1;
inline constexpr std::int64_t q_min = -q_one;

// Limits an integer to the 24-bit range.
inline std::int64_t sat(std::int64_t n) {
    return n < q_min ? q_min : (n > q_max ? q_max : n);
}

// Shift right by 23, rounding toward minus infinity (arithmetic in C++20).
inline std::int64_t shr23(std::int64_t n) {
    return n >> 23;
}

// v * 2^23 rounded (halves away from zero) and limited to +-2^24; NaN gives 0.
// The wider range lets a caller tell values just beyond full scale apart.
inline std::int64_t q23_wide(float v) {
    double r = std::round(static_cast<double>(v) * 8388608.0);
    if (r != r)
        return 0;
    r = std::fmin(std::fmax(r, -16777216.0), 16777216.0);
    return numeric::sat_cast<std::int64_t>(r);
}

// A signal in 24-bit fixed point.
inline std::int64_t q23(float v) {
    return sat(q23_wide(v));
}

// Back to a float signal.
inline float from_q23(std::int64_t n) {
    return static_cast<float>(static_cast<double>(n) / 8388608.0);
}

} // namespace rovivev::modules::legacy
