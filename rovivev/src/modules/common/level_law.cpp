/*
 * Maps level knobs to gains and follows a signal's level in 24-bit fixed point. Each step updates
 * a rectified peak, then smooths the output towards it, recomputing the factors first if the rate
 * differs from the prepared one.
 */
#include "modules/common/level_law.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::common {

float level_law(float v, std::uint8_t law) {
    if (law == 1)
        return v >= 127.0f ? 1.0f : v * 0.0078125f;
    float x = v / 127.0f;
    return 0.01f * x + 0.99f * x * x * x;
}

std::uint8_t law_of(float value) {
    return static_cast<std::uint8_t>(std::clamp(numeric::sat_cast<int>(value), 0, 255));
}

namespace {

std::int64_t factor(double value) {
    // A factor of 1.0 is held to 2^23 - 1.
    return std::min(numeric::sat_round<std::int64_t>(value * 8388608.0), fix_max);
}

} // namespace

void Follower::prepare(float rate) {
    double sr = rate;
    k0_ = factor(1.0 - std::pow(0.9988014698028564, 96000.0 / sr));

    double a = numeric::clamp(static_cast<double>(attack_knob_), 0.0, 127.0);
    if (a >= 1.0) {
        attack_ = factor(1.0 - std::exp(-1.0 / (std::pow(2000.0, a / 127.0) * 1.086e-4 * sr)));
    } else {
        double l = std::exp(-1.0 / (0.00011529810977466983 * sr));
        // Runs from an immediate attack at knob 0 to nearly the other formula's value at 1.
        attack_ = factor(a * -l + 1.0);
    }

    double r = numeric::clamp(static_cast<double>(release_knob_), 0.0, 127.0);
    release_ =
        factor(1.0 - std::exp(-1.0 / (std::pow(300.7834101382488, r / 127.0) * 0.00217 * sr)));
    prepared_rate_ = rate;
}

bool Follower::step(std::int64_t x, float rate) {
    if (rate != prepared_rate_)
        prepare(rate);
    // The peak rises at once but falls by a fraction of the distance.
    std::int64_t d = (x < 0 ? -x : x) - p_;
    if (d < 0)
        p_ += (std::max(d, -fix_one) * k0_) >> 23;
    else
        p_ += std::min(d, fix_max);
    std::int64_t e = clamp24(p_ - y_);
    std::int64_t moved = e * (e >= 1 ? attack_ : release_);
    y_ = clamp24(y_ + (moved >> 23));
    return (moved & (fix_one - 1)) != 0;
}

} // namespace rovivev::modules::common
