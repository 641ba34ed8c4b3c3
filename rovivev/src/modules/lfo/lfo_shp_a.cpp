/*
 * Runs a phase forwards or backwards, shifts a copy of it and bends that copy into one of six
 * waves whose form follows a shape value. The phase is stored as 0..1 in core_ but moved and
 * shaped on a -1..1 scale, where 0..0.5 maps to 0..1 and 0.5..1 to -1..0. The core supplies the
 * starting phase; the movement and the waves are worked out here.
 */
#include "modules/lfo/lfo_shp_a.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/lfo/rate.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovivev::modules::lfo::lfo_shp_a {

namespace {

enum : std::size_t { rate_in, rate_var_in, reset_in, shape_in, phase_in, dir_in };

// Close to sin(pi * h / 2) on -1..1.
double soft_sine(double h) {
    // An odd polynomial that nearly meets the ends: at h = 1 it gives 0.9999973.
    const double h2 = h * h;
    return h * (h2 * (h2 * 0.0716144 - 0.6419424) + 1.5703253);
}

// A 0..127 knob, rounded, as a fraction: a/128, exactly 1 at 127.
float fraction_knob(float v) {
    const float a = numeric::clamp(numeric::round_half_away(v), 0.0f, 127.0f);
    // 126 gives 0.984375; without the special case 127 would stop at 0.9921875 and never reach
    // full depth.
    return a >= 127.0f ? 1.0f : a / 128.0f;
}

double frac(double x) {
    return x - std::floor(x);
}

} // namespace

float shaped_wave(unsigned wave, double j, double d) {
    // Rises from -1 at j = -1 to 1 at j = d, then falls back to -1 at j = 1. Needs d strictly
    // between -1 and 1, or a divisor can become 0.
    const double bent = d > j ? (j + 1.0) * 2.0 / (d + 1.0) - 1.0 : 1.0 - (j - d) * 2.0 / (1.0 - d);
    switch (wave) {
    case 0:
        return static_cast<float>(soft_sine(bent));
    case 3:
        return static_cast<float>(bent);
    case 1:
    case 2: {
        // The distance from j to -0.5 around a circle of length 2: for j = 0.75 the short way is
        // 0.75, not 1.25.
        const double jp = j + 0.5 < 1.0 ? std::abs(j + 0.5) : std::abs(j - 1.5);
        const double dp = (d + 1.0) / 2.0;
        if (jp >= dp)
            return -1.0f;
        // A bump of half width dp, resting at -1 outside. With d = 0, dp is 0.5 and a distance of
        // 0.25 gives h = 0.
        const double h = 1.0 - 2.0 * jp / dp;
        return static_cast<float>(wave == 2 ? h : soft_sine(h));
    }
    case 4:
        // A triangle, -1 at j = 0 and 1 at both ends, amplified and clipped: d = 0 gives a gain of
        // 3, so it is flat wherever the triangle is beyond a third.
        return static_cast<float>(
            std::clamp((2.0 * std::abs(j) - 1.0) * (2.0 * d + 3.0), -1.0, 1.0));
    default:
        // A larger d lengthens the high part: d = 0.5 keeps it high for three quarters of the
        // cycle.
        return d > j ? 1.0f : -1.0f;
    }
}

void LfoShpA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float keyboard = range_ >= 4 ? 0.0f : keyboard_;
    const float d = rate_mod_steps(keyboard, ctx.pitch, rate_mod_, in[rate_var_in], in[rate_in]);
    const float f = modulated_frequency(range_, rate_, ctx.tempo, d);
    // Wave 0 is passed because waves 4 and 5 here are not the core's random ones; it keeps begin
    // from making their draws.
    core_.begin_pending(f, 0, locked_, ctx);

    // The phase on the -1..1 scale, moved by f in the direction of "Dir".
    double b = 0.0;
    // A rising reset skips the move and leaves b at 0, the start of the cycle.
    if (!common::rising(in[reset_in], last_reset_)) {
        const double p = core_.phase;
        const double beta = p < 0.5 ? 2.0 * p : 2.0 * p - 2.0;
        // "Dir" at 0.25 gives full speed forwards, -0.25 full speed backwards and 0 stands still.
        // The last factor 2 is there because a cycle is 2 long on this scale.
        b = static_cast<double>(f) * (in[dir_in] * 4.0) / ctx.rate * 2.0 + beta;
    }
    last_reset_ = in[reset_in];
    // Taken before wrapping, so a step from 0.99 to 1.01 is still high and the next one, from
    // -0.99, is low.
    const float sync = b >= 0.0 ? common::legacy_high : 0.0f;
    // A non-number from an input would hold the phase for good.
    core_.phase = std::isfinite(b) ? frac(b / 2.0) : 0.0;

    // Chosen by wave so that phase 0 meets a fitting point: 0.5 puts j at -1, where waves 0 and 3
    // begin to rise, and 0.25 puts it at 0.5, where wave 4 crosses 0 going up.
    static constexpr std::array<double, 6> offsets = {0.5, 0.25, 0.25, 0.5, 0.25, 0.5};
    const unsigned wave = std::min<unsigned>(wave_, 5);
    // A phase input that is not a number reads as 0, as the stored phase does.
    const float phase_shift = std::isfinite(in[phase_in]) ? in[phase_in] : 0.0f;
    const double psi = frac(core_.phase + offsets[wave] + phase_knob_ / 128.0 +
                            2.0 * static_cast<double>(phase_mod_) * phase_shift);
    const double j = psi < 0.5 ? 2.0 * psi : 2.0 * psi - 2.0;
    // At full depth an input of 0.25 adds 2, the whole way from -1 to 1. The factor 0.97 draws the
    // shape in from the ends, where shaped_wave would divide by 0.
    const double shape = 0.97 * common::legacy_clamp(shape_ + 8.0f * shape_mod_ * in[shape_in]);
    const float h = shaped_wave(wave, j, shape);
    out[0] = on_ ? out_stage(out_type_, h) : 0.0f;
    out[1] = sync;
}

KEL_FRAMES_BY_TICK(LfoShpA, 6, 2)

void LfoShpA::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        rate_ = value;
        break;
    case 1:
        range_ = static_cast<std::uint8_t>(std::min(common::selector(value), 4u));
        break;
    case 2:
        keyboard_ = keyboard_knob(value);
        break;
    case 3:
        rate_mod_ = value;
        break;
    case 4:
        on_ = common::switched_on(value);
        break;
    case 5:
        // Knob 64 is the centre, 0; the ends are -1 and 63/64.
        shape_ = (numeric::clamp(numeric::round_half_away(value), 0.0f, 127.0f) - 64.0f) / 64.0f;
        break;
    case 6:
        phase_mod_ = fraction_knob(value);
        break;
    case 7:
        phase_knob_ = value;
        break;
    case 8:
        shape_mod_ = fraction_knob(value);
        break;
    case 9:
        locked_ = common::switched_on(value);
        break;
    case 10:
        out_type_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    case 11:
        wave_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    default:
        break;
    }
}

void LfoShpA::reset() {
    core_.start_pending = true;
    last_reset_ = 0.0f;
}

void LfoShpA::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report_rate_moves(range_, rate_, in[rate_in], mod_curve(rate_mod_) * in[rate_var_in], true,
                      report);
    // In knob steps: 0.25 at full depth reports 128, which matches the 2 added to the shape at 64
    // steps per unit.
    report(5, shape_in, shape_mod_ * 512.0f * in[shape_in]);
    report(7, phase_in, phase_mod_ * 256.0f * in[phase_in]);
}

} // namespace rovivev::modules::lfo::lfo_shp_a
