#pragma once

// Small pieces shared by the legacy control modules (the output clamp also by
// the legacy audio kinds): the output clamp, logic levels and the conversions
// of selector and switch knobs.

#include "rovivev/numeric.hpp"

#include <cstdint>

namespace rovivev::modules::common {

// A logic high, a full control level.
inline constexpr float legacy_high = 0.25f;
// A logic output: high or 0.
inline float logic(bool on) {
    return on ? legacy_high : 0.0f;
}

// The top of a legacy output, 1 - 2^-23; a signal never quite reaches 1.
inline constexpr float legacy_top = 0.99999988f;

// Limits a legacy signal to -1 .. 1 - 2^-23 (NaN gives -1).
inline float legacy_clamp(float v) {
    return numeric::clamp(v, -1.0f, legacy_top);
}
inline double legacy_clamp(double v) {
    return numeric::clamp(v, -1.0, static_cast<double>(legacy_top));
}

// A selector knob as a whole number: clamped to 0..255, then truncated.
inline unsigned selector(float v) {
    return numeric::sat_cast<unsigned>(numeric::clamp(v, 0.0f, 255.0f));
}

// An on/off knob.
inline bool switched_on(float v) {
    return v >= 0.5f;
}

// A logic input's rising edge: above 0 now, 0 or below before. Unlike
// legacy::rising_edge of the audio kinds, a NaN before counts as low here.
inline bool rising(float now, float before) {
    return now > 0.0f && !(before > 0.0f);
}

} // namespace rovivev::modules::common
