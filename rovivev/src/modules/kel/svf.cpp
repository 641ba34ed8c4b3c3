/*
 * Shapes the input with an optional tanh drive, runs it through one trapezoidal filter step and
 * reads four responses from that step. Knob changes are merely stored; cutoff and damping are
 * worked out again for each sample, so knobs and modulation take effect on the next tick.
 */
#include "modules/kel/svf.hpp"

#include "modules/kel/svf_core.hpp"

#include <cmath>

namespace rovivev::modules::kel::svf {

bool FilterKnobs::set(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        freq = value;
        return true;
    case 1:
        res = numeric::clamp(value, 0.0f, 1.0f);
        return true;
    case 2:
        drive = numeric::clamp(value, 0.0f, 1.0f);
        return true;
    case 3:
        fm = value;
        return true;
    case 4:
        kbt = value;
        return true;
    default:
        return false;
    }
}

float FilterKnobs::cutoff(float volts, float fm_in, const Context& ctx) const {
    const float f = freq * std::exp2(volts + fm * fm_in + kbt * key_volts(ctx));
    return numeric::clamp(f, 10.0f, 0.45f * ctx.rate);
}

void Svf::set_param(std::size_t knob, float value) {
    knobs_.set(knob, value);
}

void Svf::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float f = knobs_.cutoff(in[1], in[2], ctx);
    const float g = std::tan(pi * f * ctx.dt);
    // Negative above Res 0.952: self-oscillation, bounded by the limit on ic1.
    const float k = 2.0f - 2.1f * knobs_.res;

    float x = numeric::finite_or_zero(in[0]);
    if (knobs_.drive > 0.0f) {
        // q rises to 10 at full drive: quiet signals gain sqrt(q), about 3.16, while peaks stay
        // within 5 / sqrt(q), about 1.58.
        const float q = 9.0f * knobs_.drive + 1.0f;
        x = 5.0f * std::tanh(x * q / 5.0f) / std::sqrt(q);
    }

    const SvfStep s = svf_step(SvfCoefs::of(g, k), x, ic1_, ic2_);
    // The step yields midpoints, so a new state is twice the midpoint minus the old state.
    ic1_ = 25.0f * std::tanh((2.0f * s.bp - ic1_) / 25.0f);
    ic2_ = 2.0f * s.lp - ic2_;

    const float hp = x - k * s.bp - s.lp;
    out[0] = s.lp;
    out[1] = s.bp;
    out[2] = hp;
    out[3] = s.lp + hp;
}

} // namespace rovivev::modules::kel::svf
