/*
 * Scales or mixes signals by knob and modulation gains, limiting results with legacy_clamp. Knob
 * changes are turned into stored factors in set_param, so the audio path does little more than
 * multiply. The tick_frames versions written out here must give the same values as their tick,
 * since a module may be run either way. No stage here carries signal state from one frame to the
 * next.
 */
#include "modules/level/gain.hpp"

#include "modules/common/same_bits.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovivev::modules::level {

using common::legacy_clamp;

// Each segment ends at the value where the next begins, so the gain has no jumps. Knob 12 gives
// 0.125, 44 gives 0.25 * 2^1 = 0.5, and 80 gives 2^0.5, about 1.41.
float lev_amp::level_amp_gain(float value) {
    float c = numeric::clamp(value, 0.0f, 127.0f);
    if (c <= 24.0f)
        return c / 96.0f;
    if (c <= 64.0f)
        return 0.25f * std::exp2((c - 24.0f) / 20.0f);
    if (c <= 96.0f)
        return std::exp2((c - 64.0f) / 32.0f);
    return 2.0f * std::exp2((c - 96.0f) / 31.0f);
}

void lev_amp::LevAmp::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(gain_ * in[0]);
}

void lev_amp::LevAmp::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                                  const module::Frames& frames, const Context&) {
    // A local copy, since the compiler must otherwise assume that writing y[f] could change the
    // float member gain_.
    const float gain = gain_;
    const float* x = in[0];
    float* y = out[0];
    for (std::size_t f = 0; f < frames.count; ++f)
        y[f] = legacy_clamp(gain * x[f]);
}

void lev_mult::LevMult::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(4.0f * in[0] * in[1]);
}

void lev_mult::LevMult::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                                    const module::Frames& frames, const Context&) {
    const float* a = in[0];
    const float* b = in[1];
    float* y = out[0];
    for (std::size_t f = 0; f < frames.count; ++f)
        y[f] = legacy_clamp(4.0f * a[f] * b[f]);
}

void mod_amt::ModAmt::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        amount_ = value;
        break;
    case 1:
        on_ = value >= 0.5f;
        break;
    case 2:
        linear_ = value >= 0.5f;
        break;
    case 3:
        inverted_ = value >= 0.5f;
        break;
    default:
        return;
    }
    // Reached only for knobs 0 to 3; the audio path reads factor_, so it must follow every change
    // of amount_ or linear_.
    factor_ = common::level_law(amount_, linear_ ? 1 : 0);
}

void mod_amt::ModAmt::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // While off, the modulation input is ignored and the signal passes at unity gain, not muted.
    if (!on_) {
        out[0] = legacy_clamp(in[0]);
        return;
    }
    float a = legacy_clamp(4.0f * factor_ * in[1]);
    out[0] = legacy_clamp((inverted_ ? 1.0f - a : a) * in[0]);
}

void mod_amt::ModAmt::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                                  const module::Frames& frames, const Context& ctx) {
    const std::size_t n = frames.count;
    const float* x = in[0];
    const float* mod = in[1];
    float* y = out[0];
    // Most often both inputs are steady levels (a velocity, a constant): the
    // first frame then gives every frame's value.
    if (n > 0 && common::same_bits(x, n) && common::same_bits(mod, n)) {
        const std::array<float, 2> first{x[0], mod[0]};
        float value = 0.0f;
        tick(first, {&value, 1}, ctx);
        std::fill_n(y, n, value);
        return;
    }
    if (!on_) {
        for (std::size_t f = 0; f < n; ++f)
            y[f] = legacy_clamp(x[f]);
        return;
    }
    // Multiplied in the same order as in tick, (4 * factor_) * mod, so that both paths round
    // alike.
    const float k = 4.0f * factor_;
    if (!inverted_) {
        for (std::size_t f = 0; f < n; ++f)
            y[f] = legacy_clamp(legacy_clamp(k * mod[f]) * x[f]);
        return;
    }
    // Pass by pass: the compiler vectorises no loop that inverts a clamped value.
    std::array<float, module::Frames::max> a;
    for (std::size_t f = 0; f < n; ++f)
        a[f] = legacy_clamp(k * mod[f]);
    for (std::size_t f = 0; f < n; ++f)
        a[f] = 1.0f - a[f];
    for (std::size_t f = 0; f < n; ++f)
        y[f] = legacy_clamp(a[f] * x[f]);
}

void lev_mod::LevMod::set_param(std::size_t knob, float value) {
    if (knob == 0)
        depth_mod_ = value / 128.0f;
    else if (knob == 1)
        depth_ = value >= 127.0f ? 0.125f : (value - 64.0f) / 512.0f;
}

void lev_mod::LevMod::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // The factor 8 stretches a depth of -0.125 to 0.125 into a d of -1 to 1, which weights the
    // product by (1 + d)/2 and the input by (1 - d)/2.
    float d = legacy_clamp(8.0f * (depth_ + depth_mod_ * in[2]));
    float product = legacy_clamp(4.0f * in[0] * in[1]);
    out[0] = legacy_clamp(product * (1.0f + d) / 2.0f + in[0] * (1.0f - d) / 2.0f);
}

KEL_FRAMES_BY_TICK(lev_mod::LevMod, 3, 1)

void lev_mod::LevMod::knob_moves(std::span<const float> in, const Context&,
                                 module::KnobReport report) {
    // Gives the modulation in steps of the Depth knob, undoing its division by 512: depth_mod_ 0.5
    // with an input of 0.25 is a move of 64 steps.
    report(1, 2, depth_mod_ * 512.0f * in[2]);
}

} // namespace rovivev::modules::level
