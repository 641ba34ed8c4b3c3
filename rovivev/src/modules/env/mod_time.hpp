#pragma once

// Time knobs moved by a modulation input, as "ModADSR" and "ModAHD" use them.

#include "rovivev/numeric.hpp"

#include <cmath>

namespace rovivev::modules::env {

// A modulation amount knob (0..127) as stored: four steps per knob step, and
// 513 at the top so that a full input of 0.25 adds 128 steps.
inline float mod_amount(float value) {
    return value >= 127.0f ? 513.0f : value * 4.0f;
}

// The knob steps a modulation input adds.
inline float mod_steps(float amount, float input) {
    return std::floor(amount * input);
}

// The time knob of the current stage, moved by its input.
inline float modulated_knob(float knob, float amount, float input) {
    return numeric::clamp(mod_steps(amount, input) + knob, 0.0f, 127.0f);
}

} // namespace rovivev::modules::env
