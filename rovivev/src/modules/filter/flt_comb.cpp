/*
 * Mixes the input with a copy of itself delayed by one period of a pitch, which spaces peaks or
 * dips evenly over the spectrum. set_param stores scaled knob values, and tick derives the delay
 * from them on each sample. feedback_ carries the recirculated part into the next tick's write, so
 * ticks must run in sample order.
 */
#include "modules/filter/flt_comb.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

#include <cmath>

namespace rovivev::modules::filter::flt_comb {

using legacy::clip;

namespace {

struct TypeFactors {
    float feedback, dry;
};
constexpr TypeFactors type_factors[3] = {{0.0f, 1.0f}, {0.9f, -0.4f}, {0.9f, 0.6f}};

} // namespace

module::Box FltComb::create(const Context&) {
    return legacy::make_with_line<FltComb>(line_size);
}

void FltComb::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        freq_ = value;
        break;
    case 1:
        pitch_mod_ = value;
        break;
    case 2:
        kbt_ = numeric::clamp(value, 0.0f, 4.0f) / 4.0f;
        break;
    case 3:
        // Knob 64 gives 0 and knob 0 gives -1; 127 is forced to 1, as the formula would stop at
        // 63/64.
        fb_ = value >= 127.0f ? 1.0f : (value - 64.0f) / 64.0f;
        break;
    case 4:
        fb_mod_ = value;
        break;
    case 5:
        type_ = legacy::byte_max(value, 2);
        break;
    case 6:
        level_ = value;
        break;
    case 7:
        on_ = legacy::flag(value);
        break;
    default:
        break;
    }
}

void FltComb::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float m = numeric::clamp(
        256.0f * (in[1] + kbt_ * ctx.pitch + osc::amount_curve(pitch_mod_) * in[2]), -64.0f, 64.0f);
    const float f = 329.62756f * std::exp2((freq_ - 64.0f + m) / 12.0f);
    const float fb = clip(fb_ + 8.0f * fb_mod_ * in[3]);
    const float xin = std::fmin(1.0f, osc::amount_curve(level_)) * 0.5f * in[0];
    line_.write(clip(feedback_ + xin));

    const float n = std::fmin(0.15f * ctx.rate, ctx.rate / f); // a NaN period takes 0.15 s
    // The sample was written just above and feedback_ waits one tick, hence n - 1. Freq 64 at 96
    // kHz gives n = 96000 / 329.63 = 291.24.
    const float r = line_.read_cubic(n - 1.0f);
    const TypeFactors& t = type_factors[type_];
    feedback_ = clip(clip(t.feedback * fb) * clip(r));
    // The line is written and read even when off, so switching on resumes with current contents.
    out[0] = on_ ? clip(2.0f * (xin * clip(t.dry * fb) + clip(r))) : clip(in[0]);
}

KEL_FRAMES_BY_TICK(FltComb, 4, 1)

void FltComb::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 2, 256.0f * osc::amount_curve(pitch_mod_) * in[2]);
    // One unit of fb_ is 64 knob steps, and 64 * 8 = 512.
    report(3, 3, 512.0f * fb_mod_ * in[3]);
}

} // namespace rovivev::modules::filter::flt_comb
