#pragma once

// Sample-rate constants and the knob smoother shared by the compiled-in Faust
// kinds. Real-time safe.

#include "rovivev/context.hpp"
#include "rovivev/numeric.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace rovivev::modules::faust {

inline constexpr float pi = std::numbers::pi_v<float>;

struct RateConstants {
    std::int32_t rate_int = 0; // the context's rate as a whole number (saturating, NaN gives 0)
    float fs = 1.0f;           // rate_int limited to 1 ... 192000
    float smooth_gain = 0.0f;  // 44.1/fs: input gain of a knob smoother
    float smooth_keep = 1.0f;  // 1 - 44.1/fs

    explicit RateConstants(const Context& ctx)
        : rate_int(numeric::sat_cast<std::int32_t>(ctx.rate)),
          fs(numeric::clamp(static_cast<float>(rate_int), 1.0f, 192000.0f)),
          // Below 44.1 Hz a smoother would overshoot and grow; it then follows at once.
          smooth_gain(std::fmin(44.1f / fs, 1.0f)), smooth_keep(1.0f - smooth_gain) {}
};

// A one-pole knob smoother: starts at 0 and glides towards the knob value with
// a time constant of about 1/44.1 s.
struct Smoother {
    float s = 0.0f;

    float step(float target, const RateConstants& r) {
        s = r.smooth_keep * s + r.smooth_gain * target;
        return s;
    }
    // For knobs in percent: glides towards value/100.
    float step_percent(float percent, const RateConstants& r) { return step(percent * 0.01f, r); }
};

// Knob values that are not finite would stay in the smoothers and filter states
// for good; such a value is ignored and the knob keeps its last one.
inline void store_knob(float& knob, float value) {
    if (std::isfinite(value))
        knob = value;
}

} // namespace rovivev::modules::faust
