#pragma once

// The time law of the legacy control modules: a 0..127 time knob becomes a
// time in seconds, a time becomes a segment length in samples, and a length
// becomes the per-sample factors of a decaying or rising segment. Shared by
// the envelopes and the level modules; none of this runs per sample, only when
// a knob or the rate changes.

#include "rovivev/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::common {

// Seconds for a time knob value v (clamped to 0..127): 0.5 ms at 0, about 1.02 s
// at 64, 45 s at 127. Evaluated in double, handed out as a float.
inline float legacy_time(float v) {
    const double r = static_cast<double>(numeric::clamp(v, 0.0f, 127.0f)) / 127.0;
    const double p =
        ((((((0.0 * r + 16.2934814) * r - 59.0673386) * r + 91.1672296) * r - 81.1628629) * r +
          49.7472975) *
             r -
         25.4909063) *
            r +
        13.870834;
    return static_cast<float>(
        std::exp((1.0 - r) * r * p + 11.407564949312402 * r - 7.600902459542082));
}

// A segment's length in samples: never below one sample.
inline double segment_samples(float seconds, float rate) {
    return std::max(static_cast<double>(seconds) * static_cast<double>(rate), 1.0);
}

// Samples of the segment that a time knob value gives at this rate.
inline double knob_samples(float v, float rate) {
    return segment_samples(legacy_time(v), rate);
}

// Multiplying a distance by this every sample shrinks it to 1% after n samples.
inline double decay_factor(double n) {
    return std::pow(100.0, -1.0 / n);
}

// The phase curve of a segment: p' = max(m * p + a, 0), which reaches 1 after
// n samples from 0 in every shape.
struct Curve {
    double m = 1.0;
    double a = 0.0;
};

// Shape 0 rises fast and slows, 1 and 3 are linear, 2 rises slowly at first;
// shapes above 3 count as 3.
inline Curve curve(unsigned shape, double n) {
    switch (shape) {
    case 0: {
        const double m = std::exp2(-4.0 / n);
        return {m, (1.0 - m) * 1.0666666666666667};
    }
    case 2: {
        const double m = std::exp2(4.0 / n);
        return {m, (m - 1.0) / 15.0};
    }
    default:
        return {1.0, 1.0 / n};
    }
}

// A falling segment of n samples as the same step: exponential to 1% for
// shapes 0..2, linear at 1/n for shape 3 and above.
inline Curve fall_curve(unsigned shape, double n) {
    if (shape >= 3)
        return {1.0, -1.0 / n};
    return {decay_factor(n), 0.0};
}

} // namespace rovivev::modules::common
