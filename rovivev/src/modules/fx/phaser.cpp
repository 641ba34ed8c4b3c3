/*
 * Sends each sample through a chain of filter sections that share one coefficient g, swept by a
 * slow phase, and mixes the result with the input. The last used section's output is kept in
 * feedback_ and, scaled by fb_, joins the next sample's input, so ticks must run in sample order.
 * set_param only stores what the next tick reads.
 */
#include "modules/fx/phaser.hpp"

#include "modules/legacy/conventions.hpp"

#include <cmath>
#include <numbers>

namespace rovivev::modules::fx::phaser {

using legacy::clip;

namespace {

struct Row {
    unsigned stages;
    double offset;
    double depth;
    float q;
    float wet;
    float dry;
};
constexpr Row rows[2] = {
    {2, 0.11552274, 0.072289944, 1.484375f, 0.54052734f, 0.56249988f},
    {3, 0.029731035, 0.021432042, 1.90625f, 0.61690807f, 0.50067902f},
};

} // namespace

void Phaser::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        type_ = numeric::sat_cast<unsigned>(std::fmax(value, 0.0f)) != 0 ? 1 : 0;
        break;
    case 1: {
        const float e = numeric::clamp(value, 0.0f, 127.0f);
        // Knob 64 gives 2048 + 32 = 2080 steps, or 2.9754639 Hz; knob 0 still sweeps at about
        // 0.046 Hz.
        rate_hz_ = (std::floor(e * e / 2.0f) + 32.0f) * 24000.0f / 16777216.0f;
        break;
    }
    case 2:
        // Knob 127 gives 113/128, about 0.88, so the feedback factor stays below 1.
        fb_ = std::floor(numeric::clamp(value, 0.0f, 127.0f) * 113.0f / 127.0f) / 128.0f;
        break;
    case 3:
        on_ = legacy::flag(value);
        break;
    default:
        break;
    }
}

void Phaser::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const Row& t = rows[type_];
    phase_ += 2.0f * (rate_hz_ * ctx.dt);
    if (phase_ >= 1.0)
        phase_ -= 2.0;
    // Type 0 follows the phase as a ramp; type 1 bends it into a parabola that is 1 at both ends,
    // so the wrap causes no jump.
    const double lfo = type_ == 0 ? phase_ : 2.0 * phase_ * phase_ - 1.0;
    const double angle = std::asin(lfo * t.depth + t.offset);
    // At 96 kHz this is just twice the sine computed above. Other rates scale the angle, and the
    // cap at a quarter turn keeps g from falling again.
    const float g = static_cast<float>(
        2.0 * std::sin(std::fmin(angle * 96000.0 * ctx.dt, std::numbers::pi / 2)));

    const float x = in[0];
    float a = x + fb_ * feedback_;
    float taken = 0.0f;
    for (unsigned k = 0; k < 3; ++k) {
        Section& s = sections_[k];
        const float l = clip(s.l + g * s.b);
        const float h = clip(a - l - t.q * s.b);
        const float b = clip(s.b + g * h);
        a = l + h - t.q * b;
        s.l = l;
        s.b = b;
        // With two stages the third section still runs, but its output is not taken.
        if (k + 1 == t.stages)
            taken = a;
    }
    const float result = clip(taken);
    feedback_ = result;
    out[0] = on_ ? clip(result * t.wet + x * t.dry) : x;
}

KEL_FRAMES_BY_TICK(Phaser, 1, 1)

} // namespace rovivev::modules::fx::phaser
