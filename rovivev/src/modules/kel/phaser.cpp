/*
 * Sends each side through a chain of first-order all-pass stages and mixes the result with the dry
 * input, which puts notches where the two cancel. One LFO phase sweeps both chains, the right one
 * shifted by the width. Each chain's last output returns to its input one sample later.
 */
#include "modules/kel/phaser.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::phaser {

void Phaser::set_param(std::size_t knob, float value) {
    static constexpr std::uint32_t stage_counts[] = {4, 6, 8, 12};
    switch (knob) {
    case 0:
        rate_hz_ = std::fmax(value, 0.0f);
        break;
    case 1:
        depth_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 2:
        center_ = value;
        break;
    case 3:
        // Staying below 1 in size keeps the loop gain under unity, as all-pass stages add no gain
        // of their own.
        feedback_ = numeric::clamp(value, -0.95f, 0.95f);
        break;
    case 4:
        stages_ = stage_counts[std::min<std::uint32_t>(choice_index(value), 3)];
        break;
    case 5:
        width_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 6:
        mix_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    default:
        break;
    }
}

// One side: the all-pass chain swept by the LFO at phase `lfo`.
float Phaser::side(float x, std::array<float, max_stages>& states, float& last, float lfo,
                   const Context& ctx) const {
    // The sweep is in octaves around the center: 700 Hz at depth 0.7 moves by 1.75 octaves, from
    // about 208 to 2355 Hz. The upper limit keeps the tangent below away from its pole at half the
    // sample rate.
    const float f = numeric::clamp(center_ * std::exp2(2.5f * depth_ * std::sin(two_pi * lfo)),
                                   20.0f, 0.45f * ctx.rate);
    const float t = std::tan(pi * f * ctx.dt);
    const float a = (t - 1.0f) / (t + 1.0f);
    float w = x + soft_limit(feedback_ * last, 5.0f);
    for (std::uint32_t i = 0; i < stages_; ++i) {
        const float y = a * w + states[i];
        // Needs the y just computed and the w that entered this stage, so it comes before w moves
        // on.
        states[i] = w - a * y;
        w = y;
    }
    last = w;
    return x * (1.0f - mix_) + w * mix_;
}

void Phaser::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    phase_ = frac(phase_ + rate_hz_ * ctx.dt);
    // A NaN or infinity would otherwise stay in the stage states and the feedback for good.
    const float l = numeric::finite_or_zero(in[0]);
    const float r = r_patched_ ? numeric::finite_or_zero(in[1]) : l;
    out[0] = side(l, left_, last_left_, phase_, ctx);
    // Full width puts the right sweep a quarter cycle ahead.
    out[1] = side(r, right_, last_right_, phase_ + 0.25f * width_, ctx);
}

} // namespace rovivev::modules::kel::phaser
