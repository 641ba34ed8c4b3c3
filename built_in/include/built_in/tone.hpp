#pragma once

// The tone low-pass of the delays: 200 Hz at 0, one octave more for every
// seventh of the knob, none at all from 0.999.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace built_in::dsp {

inline float tone_coefficient(float tone, float rate) {
    if (tone >= 0.999f)
        return 1;
    float fc = std::min(0.45f * rate, 200 * std::exp2(7 * std::max(tone, 0.0f)));
    if (std::isnan(fc))
        fc = 0.45f * rate;
    return 1 - std::exp(-2 * std::numbers::pi_v<float> * fc / rate);
}

// What a delay writes back: its input plus the fed-back echo, soft-limited
// above 8 (never beyond 10).
inline float feed_back(float feedback, float wet, float in) {
    const float v = feedback * wet + in;
    const float a = std::fabs(v);
    return a > 8 ? std::copysign(8 + 2 * std::tanh((a - 8) * 0.5f), v) : v;
}

} // namespace built_in::dsp
