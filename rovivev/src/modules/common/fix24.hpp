#pragma once

// 24-bit fixed point: 2^23 stands for 1.0 and values saturate at
// -2^23 .. 2^23 - 1. Shared by the legacy kinds that compute in integers.

#include "rovivev/numeric.hpp"

#include <cstdint>

namespace rovivev::modules::common {

inline constexpr std::int64_t fix_one = std::int64_t{1} << 23;
inline constexpr std::int64_t fix_max = fix_one - 1;
inline constexpr std::int64_t fix_min = -fix_one;

inline constexpr std::int64_t clamp24(std::int64_t v) {
    return v < fix_min ? fix_min : (v > fix_max ? fix_max : v);
}

// round(v * 2^23), halves away from zero, not yet limited; NaN gives 0.
inline std::int64_t scaled_fix(float v) {
    return numeric::sat_round<std::int64_t>(static_cast<double>(v) * 8388608.0);
}

// round(v * 2^23), halves away from zero, limited to 24 bits; NaN gives 0.
inline std::int64_t to_fix(float v) {
    return clamp24(scaled_fix(v));
}

// Like to_fix but limited to +-2^24, so that a caller can tell values just
// beyond full scale apart.
inline std::int64_t to_fix_wide(float v) {
    const std::int64_t r = scaled_fix(v);
    return r < -2 * fix_one ? -2 * fix_one : (r > 2 * fix_one ? 2 * fix_one : r);
}

inline float from_fix(std::int64_t v) {
    return static_cast<float>(static_cast<double>(v) / 8388608.0);
}

} // namespace rovivev::modules::common
