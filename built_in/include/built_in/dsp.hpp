#pragma once

// Small pieces of DSP shared by the built-in modules.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace built_in::dsp {

// A float-to-unsigned conversion that saturates: negative or NaN gives 0.
inline std::uint32_t to_unsigned(double v) {
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// The nearest whole number, halves away from zero; NaN gives 0.
inline double round_half_away(double v) {
    return std::isfinite(v) ? std::round(v) : 0.0;
}

// An input sample that is not finite counts as 0; the rest is held to ±limit.
inline float clean(float v, float limit = 100.0f) {
    return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0f;
}

// Filter states in the denormal range are stored as 0.
inline double flush(double v) {
    return std::fabs(v) < 1e-30 ? 0.0 : v;
}
inline float flush(float v) {
    return std::fabs(v) < 1e-20f ? 0.0f : v;
}

// v up to the knee, then a tanh bend that approaches knee + 2 with unit slope
// at the knee. NaN stays NaN.
template <class T> T soft_limit(T v, T knee) {
    const T a = std::fabs(v);
    if (!(a > knee))
        return v;
    return std::copysign(knee + T(2) * std::tanh((a - knee) / T(2)), v);
}

// The 4-point Catmull-Rom read of a, b, c, e at fraction t from b towards c.
inline float catmull_rom(float a, float b, float c, float e, float t) {
    return b + t * (0.5f * (c - a) + t * ((a - 2.5f * b + 2.0f * c - 0.5f * e) +
                                          t * (1.5f * (b - c) + 0.5f * (e - a))));
}

// The per-sample coefficient of a one-pole glide with time constant tau seconds.
inline double glide_coefficient(double tau, double rate) {
    return 1.0 - std::exp(-1.0 / (tau * rate));
}

// A one-pole glide towards a target; it lands on the target once within `snap`.
template <class T> struct Glide {
    T value{};
    T target{};

    // Gives whether the value was moving.
    bool step(T coefficient, T snap) {
        if (value == target)
            return false;
        value += (target - value) * coefficient;
        if (!(std::fabs(target - value) >= snap))
            value = target;
        return true;
    }
    void jump() { value = target; }
    void set(T v) { value = target = v; }
};

// A knob value as the built-in modules take it: none when not finite,
// otherwise clamped to min..max.
inline bool knob(float value, float min, float max, float& out) {
    if (!std::isfinite(value))
        return false;
    out = std::clamp(value, min, max);
    return true;
}

// An enumeration knob: the nearest whole number (halves away from zero) within
// 0..last; none when not finite.
inline bool choice(float value, std::uint32_t last, std::uint32_t& out) {
    if (!std::isfinite(value))
        return false;
    out = static_cast<std::uint32_t>(std::clamp(std::round(value), 0.0f, static_cast<float>(last)));
    return true;
}

} // namespace built_in::dsp
