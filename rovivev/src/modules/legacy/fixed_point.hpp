#pragma once

// 24-bit fixed point of the legacy kinds that compute in integers: 2^23 stands
// for 1 and values saturate at -2^23 .. 2^23 - 1. The names used by the audio
// kinds for the arithmetic in common/fix24.hpp.

#include "modules/common/fix24.hpp"

#include <cstdint>

namespace rovivev::modules::legacy {

inline constexpr std::int64_t q_one = common::fix_one;
inline constexpr std::int64_t q_max = common::fix_max;
inline constexpr std::int64_t q_min = common::fix_min;

// Limits an integer to the 24-bit range.
inline std::int64_t sat(std::int64_t n) {
    return common::clamp24(n);
}

// Shift right by 23, rounding toward minus infinity (arithmetic in C++20).
inline std::int64_t shr23(std::int64_t n) {
    return n >> 23;
}

// v * 2^23 rounded (halves away from zero) and limited to +-2^24; NaN gives 0.
inline std::int64_t q23_wide(float v) {
    return common::to_fix_wide(v);
}

// A signal in 24-bit fixed point.
inline std::int64_t q23(float v) {
    return common::to_fix(v);
}

// Back to a float signal.
inline float from_q23(std::int64_t n) {
    return common::from_fix(n);
}

} // namespace rovivev::modules::legacy
