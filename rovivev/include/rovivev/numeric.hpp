#pragma once

// Conversions with defined results for every input. Float-to-integer casts
// saturate at the target's limits and turn NaN into 0, so no conversion is
// ever undefined; rounding takes halves away from zero.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace rovivev::numeric {

// Truncates toward zero, saturating at the limits of I; NaN gives 0.
template <std::integral I, std::floating_point F> constexpr I sat_cast(F v) {
    if (v != v)
        return 0;
    constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
    // The first float at or above max + 1, so that the comparison is exact.
    constexpr F hi_excl = static_cast<F>(std::numeric_limits<I>::max() / 2 + 1) * F(2);
    if (v <= lo)
        return std::numeric_limits<I>::min();
    if (v >= hi_excl)
        return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// Rounds halves away from zero, then saturates like sat_cast.
template <std::integral I, std::floating_point F> I sat_round(F v) {
    return sat_cast<I>(std::round(v));
}

// Rounds halves away from zero without changing the type.
inline float round_half_away(float v) {
    return std::round(v);
}
inline double round_half_away(double v) {
    return std::round(v);
}

// Limits v to [lo, hi]; never undefined, also when lo > hi (then hi wins) or v is NaN
// (then lo wins, as a NaN-ignoring max would give).
// Written out as fmax then fmin, which the compiler would otherwise call.
inline float clamp(float v, float lo, float hi) {
    const float low = v >= lo || lo != lo ? v : lo;
    return low <= hi || hi != hi ? low : hi;
}
inline double clamp(double v, double lo, double hi) {
    const double low = v >= lo || lo != lo ? v : lo;
    return low <= hi || hi != hi ? low : hi;
}

// A finite sample, or 0: what reaches the outside of a graph is never NaN or infinite.
inline float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace rovivev::numeric
