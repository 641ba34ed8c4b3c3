#pragma once

// What the legacy filters share: the pitch control sum that moves a cutoff,
// its display on the cutoff knob, and the cached cutoff coefficient.

#include "modules/legacy/conventions.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace rovivev::modules::filter {

// The semitones a cutoff moves by: the modulation input at its depth, the
// Pitch input and the key, together held to -128 .. just under +128.
inline float pitch_semitones(float mod, float depth, float pitch, float key, float kbt) {
    float s = mod * depth + pitch * 0.5f + key * 0.5f * kbt;
    return 128.0f * legacy::clip(4.0f * s);
}

// How far the modulation input at its depth moves the cutoff knob, for the
// display.
inline float cutoff_move(float mod, float depth) {
    return 128.0f * legacy::clip(4.0f * mod * depth);
}

// 2^(st/12), exactly 1 without a power when st is 0.
inline float pitch_factor(float st) {
    return st == 0.0f ? 1.0f : std::exp2(st / 12.0f);
}

// k = 2 sin(min(pi F / rate, pi / 2)), recomputed only when the cutoff or the
// rate changes (a NaN counts as a change). At most 2, at or above Nyquist.
struct CutoffCache {
    float cutoff = std::numeric_limits<float>::quiet_NaN();
    float rate = std::numeric_limits<float>::quiet_NaN();
    float k = 0.0f;

    float get(float hz, float sample_rate) {
        if (!(hz == cutoff && sample_rate == rate)) {
            double angle = std::fmin(std::numbers::pi * hz / sample_rate, std::numbers::pi / 2);
            k = static_cast<float>(2.0 * std::sin(angle));
            cutoff = hz;
            rate = sample_rate;
        }
        return k;
    }
};

} // namespace rovivev::modules::filter
