/*
 * Mixes each side with three copies of itself, read from a delay line at slowly swept times. One
 * phase drives both sides; the right one reads it with an offset that widens the image.
 */
#include "modules/kel/chorus.hpp"

#include <cmath>

namespace rovivev::modules::kel::chorus {

// Room for the third voice (1.47 x the delay) at its deepest sweep (x 1.5) of 30 ms.
Chorus::Chorus(const Context& ctx)
    : left_(line_length(0.06615 * ctx.rate + 4.0)), right_(line_length(0.06615 * ctx.rate + 4.0)) {}

void Chorus::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        rate_hz_ = numeric::clamp(value, 0.0f, 10.0f);
        break;
    case 1:
        depth_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 2:
        // Milliseconds to seconds. The upper limit must match the line length set in the
        // constructor.
        delay_ = numeric::clamp(value / 1000.0f, 0.001f, 0.03f);
        break;
    case 3:
        width_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 4:
        mix_ = MixGains::of(value);
        break;
    default:
        break;
    }
}

// The three voices at 1, 1.23 and 1.47 times the base delay, a third of a cycle apart.
float Chorus::voices(const DelayLine& line, float base, float depth, float phase) const {
    const float a = line.read(base * (1.0f + depth * std::sin(two_pi * phase)));
    const float b =
        line.read(1.23f * base * (1.0f + depth * std::sin(two_pi * (phase + 1.0f / 3.0f))));
    const float c =
        line.read(1.47f * base * (1.0f + depth * std::sin(two_pi * (phase + 2.0f / 3.0f))));
    // One over the square root of three, which keeps the power of three unrelated voices near that
    // of one.
    return (a + b + c) * 0.57735026f;
}

void Chorus::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    phase_ = frac(phase_ + rate_hz_ * ctx.dt);
    const float base = delay_ * ctx.rate;
    // Halved so that a sweep stays within half of the delay either way: 12 ms moves between 6 and
    // 18 ms.
    const float e = 0.5f * depth_;
    const float l = numeric::finite_or_zero(in[0]);
    const float r = r_patched_ ? numeric::finite_or_zero(in[1]) : l;

    const float wet_l = voices(left_, base, e, phase_);
    left_.write(l);
    // At full width the right side runs a quarter of a cycle ahead.
    const float wet_r = voices(right_, base, e, phase_ + 0.25f * width_);
    right_.write(r);

    out[0] = l * mix_.dry + wet_l * mix_.wet;
    out[1] = r * mix_.dry + wet_r * mix_.wet;
}

} // namespace rovivev::modules::kel::chorus
