/*
 * Filters the input through one to six one-pole stages in series, low-pass or high-pass. Each tick
 * gets its coefficient from moved_k, then feeds each stage's output to the next. Switching the
 * filter off changes only what is output: the stages keep running, so their state is current when
 * it comes back on.
 */
#include "modules/filter/cascade.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::filter {

using legacy::clip;

void Cascade::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        cutoff_ = v;
        break;
    case 1:
        freq_mod_ = v;
        break;
    case 2:
        kbt_ = v;
        break;
    case 3:
        on_ = legacy::flag(v);
        break;
    default:
        break;
    }
}

void Cascade::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode != 0)
        return;
    // Values 0 to 5 give 1 to 6 stages, and larger ones give 6. Sending the current slope again
    // leaves the stages uncleared.
    std::size_t order = std::min<std::size_t>(value, 5) + 1;
    if (order != order_) {
        order_ = order;
        stages_.fill(0.0f);
    }
}

float Cascade::moved_k(std::span<const float> in, const Context& ctx) {
    float st = pitch_semitones(in[1], freq_mod_, 0.0f, ctx.pitch, kbt_);
    return pitch_factor(st) * cache_.get(cutoff_, ctx.rate);
}

void Cascade::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, cutoff_move(in[1], freq_mod_));
}

} // namespace rovivev::modules::filter

namespace rovivev::modules::filter::flt_lp {

void FltLP::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // A coefficient above 1 would make a stage overshoot its input.
    float u = std::fmin(moved_k(in, ctx), legacy::clip_hi);
    float x = clip(in[0]);
    float y = x;
    for (std::size_t i = 0; i < order_; ++i) {
        stages_[i] = clip(stages_[i] + u * (y - stages_[i]));
        y = stages_[i];
    }
    out[0] = on_ ? y : x;
}

KEL_FRAMES_BY_TICK(FltLP, 2, 1)

} // namespace rovivev::modules::filter::flt_lp

namespace rovivev::modules::filter::flt_hp {

void FltHP::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float g = std::fmin(moved_k(in, ctx) * 0.5f, legacy::clip_hi);
    // 2b = 1 + a gives unity gain at half the sample rate: g = 0.25 gives a = 0.5 and b = 0.75. A
    // constant input settles to 0.
    float a = 1.0f - 2.0f * g;
    float b = 1.0f - g;
    float x = clip(in[0]);
    float y = x;
    for (std::size_t i = 0; i < order_; ++i) {
        float t = b * y;
        y = clip(stages_[i] + t);
        stages_[i] = clip(a * y - t);
    }
    out[0] = on_ ? y : x;
}

KEL_FRAMES_BY_TICK(FltHP, 2, 1)

} // namespace rovivev::modules::filter::flt_hp
