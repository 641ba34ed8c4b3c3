#pragma once

// Output stages shared by the legacy envelopes.

#include "modules/common/legacy_signal.hpp"

namespace rovivev::modules::env {

// The audio path: the input scaled by the envelope, full level (0.25) at unity.
inline float audio_out(float env, float in) {
    return common::legacy_clamp(env * 4.0f * in);
}

// Output types 0..3 of a 0..1 value: as is, inverted, shifted down, negated.
inline double shaped(unsigned out_type, double x) {
    switch (out_type) {
    case 1:
        return 1.0 - x;
    case 2:
        return x - 1.0;
    case 3:
        return -x;
    default:
        return x;
    }
}

// Output types 0..5: the four above and the distance to a sustain level, both ways.
inline double shaped(unsigned out_type, double x, double sustain) {
    switch (out_type) {
    case 4:
        return x - sustain;
    case 5:
        return sustain - x;
    default:
        return shaped(out_type, x);
    }
}

} // namespace rovivev::modules::env
