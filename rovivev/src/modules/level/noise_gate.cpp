/*
 * Follows the input level, compares it with a threshold to open or close a gate, and moves a gain
 * up or down accordingly. Each tick steps the follower, decides the gate, refreshes stale
 * coefficients, updates the gain and only then notes gate changes for the next tick. Outputs are
 * the scaled input and a quarter of the gain.
 */
#include "modules/level/noise_gate.hpp"

#include "modules/common/time_law.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::level::noise_gate {

double gate_attack_time(float attack) {
    const double a = numeric::clamp(static_cast<double>(attack), 0.0, 127.0);
    const double t = a / 127.0;
    const double p =
        (((0.0138982767 * t - 0.0401267687) * t + 0.0465451081) * t - 0.0322891638) * t;
    // The 6.7 keeps the logarithm finite at 0. The result runs from about 0.00025 at 0 to about
    // 0.1 at 127.
    return std::exp(std::log(a + 6.7) * 2.00543399 - 12.1084717 + p);
}

double gate_release_time(float release) {
    const double r = numeric::clamp(static_cast<double>(release), 0.0, 127.0);
    const double w = r / 127.0;
    const double p =
        ((((4.29830289 * w - 15.3163862) * w + 23.2509465) * w - 21.2095117) * w + 16.4299184) * w;
    return std::exp(std::log(r + 0.6) * 0.0280913677 - 7.58746604 + p);
}

void NoiseGate::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        // Each knob step is 16384 in 24-bit fixed point, so 64 gives 2^20, or 0.125. The top step
        // gives 2^21, exactly 0.25.
        threshold_ = value >= 127.0f
                         ? std::int64_t{1} << 21
                         : numeric::sat_round<std::int64_t>(256.0f * std::fmax(value, 0.0f)) * 64;
        break;
    case 1:
        attack_ = value;
        break;
    case 2:
        release_ = value;
        break;
    case 3:
        on_ = value >= 0.5f;
        break;
    default:
        return;
    }
    // No real rate is 0, so the next tick calls prepare with the new times.
    prepared_rate_ = 0.0f;
}

void NoiseGate::prepare(float rate) {
    const common::Curve rise = common::curve(
        0, common::segment_samples(static_cast<float>(gate_attack_time(attack_)), rate));
    attack_factor_ = rise.m;
    attack_add_ = rise.a;
    release_factor_ = common::decay_factor(
        common::segment_samples(static_cast<float>(gate_release_time(release_)), rate));
    release_add_ = 0.0;
    prepared_rate_ = rate;
}

void NoiseGate::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const bool moving = follower_.step(common::to_fix(in[0]), ctx.rate);
    const std::int64_t level = follower_.level();
    if (!on_)
        gate_ = true;
    else if (gate_)
        gate_ = level >= (threshold_ >> 2) + (threshold_ >> 1);
    else
        gate_ = level > threshold_ || (level == threshold_ && moving);

    if (ctx.rate != prepared_rate_)
        prepare(ctx.rate);

    if (opening_) {
        gain_ = std::min(std::max(gain_ * attack_factor_ + attack_add_, 0.0), 1.0);
    } else {
        gain_ = gain_ * release_factor_ + release_add_;
        // Ends the release at exactly 0 instead of decaying through ever smaller values.
        if (gain_ < 0x1p-23)
            gain_ = 0.0;
    }

    // Runs after the gain update, so a gate change first affects the gain one sample later.
    if (gate_ && !previous_gate_)
        opening_ = true;
    else if (!gate_)
        opening_ = false;
    previous_gate_ = gate_;

    out[0] = static_cast<float>(common::legacy_clamp(in[0]) * gain_);
    out[1] = static_cast<float>(0.25 * gain_);
}

KEL_FRAMES_BY_TICK(NoiseGate, 1, 2)

} // namespace rovivev::modules::level::noise_gate
