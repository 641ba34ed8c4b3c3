/*
 * Runs two mono delays around the same loop: input plus stored feedback is written to the line, a
 * tap is read and toned, and the scaled result is kept for the next tick. The output mixes the
 * toned tap with the dry input. DelayA works on a halved input with fixed knobs, while DelayB lets
 * two more inputs move the feedback and the mix. In both the loop runs before the on switch is
 * tested.
 */
#include "modules/fx/delay_b.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

namespace rovivev::modules::fx::delay_b {

using legacy::clip;
using legacy::clip_hi;

module::Box DelayA::create(const Context&) {
    return legacy::make_with_line<DelayA>(line_size);
}

void DelayA::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        time_ = value;
        break;
    case 1:
        fb_ = value;
        break;
    case 2:
        lp_ = value;
        break;
    case 3:
        dry_wet_ = value;
        break;
    case 4:
        on_ = legacy::flag(value);
        break;
    case 5:
        time_mode_ = legacy::flag(value);
        break;
    default:
        break;
    }
}

void DelayA::set_mode(std::size_t mode, std::uint8_t value) {
    // tick() indexes four_ranges with range_ directly, so the value has to be fitted to the table
    // size here. Other modes are ignored.
    if (mode == 0)
        range_ = range_index(value, four_ranges.size());
}

void DelayA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // Halved on the way in and doubled at the output, so a dry 0.5 travels as 0.25 and leaves as
    // 0.5 when off.
    const float inp = clip(in[0] * 0.5f);
    // feedback_ comes from the previous tick, so it must be written before it is replaced below.
    line_.write(clip(feedback_ + inp));
    const float y = whole_tap(line_, time_, four_ranges[range_], time_mode_, ctx);
    const float w = tone_.tick(y, lp_, 0.0f, ctx.rate);
    feedback_ = clip(fb_ * w);
    // Tested after the loop has advanced, so repeats go on silently while off and are heard again
    // when switched on.
    if (!on_) {
        out[0] = clip(2.0f * inp);
        return;
    }
    // At a mix of 0.5 both arguments are 1; at 0 the dry one is 2 and the wet one 0.
    const float gd = squared_gain(2.0f * (1.0f - dry_wet_));
    const float gw = squared_gain(2.0f * dry_wet_);
    out[0] = clip(2.0f * (inp * gd + w * gw));
}

KEL_FRAMES_BY_TICK(DelayA, 1, 1)

module::Box DelayB::create(const Context&) {
    return legacy::make_with_line<DelayB>(line_size);
}

void DelayB::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        time_ = value;
        break;
    case 1:
        fb_ = value;
        break;
    case 2:
        lp_ = value;
        break;
    case 3:
        dry_wet_ = value;
        break;
    case 4:
        time_mode_ = legacy::flag(value);
        break;
    case 5:
        fb_mod_ = value;
        break;
    case 6:
        dry_wet_mod_ = value;
        break;
    case 7:
        on_ = legacy::flag(value);
        break;
    case 8:
        hp_ = value;
        break;
    default:
        break;
    }
}

void DelayB::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        range_ = range_index(value, four_ranges.size());
}

void DelayB::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = in[0];
    // A knob of 0.5 with depth 0.25 and an input of 0.25 gives 0.5 + 4 * 0.25 * 0.25 = 0.75. The
    // clamp stops modulation from turning the feedback negative or above clip_hi.
    const float fb_amount = numeric::clamp(fb_ + 4.0f * fb_mod_ * in[1], 0.0f, clip_hi);
    line_.write(clip(x + feedback_));
    const float y = whole_tap(line_, time_, four_ranges[range_], time_mode_, ctx);
    const float w = tone_.tick(y, lp_, hp_, ctx.rate);
    feedback_ = clip(fb_amount * w);
    if (!on_) {
        out[0] = clip(2.0f * x);
        return;
    }
    const float dw = numeric::clamp(dry_wet_ + 4.0f * dry_wet_mod_ * in[2], 0.0f, clip_hi);
    // Each gain is a straight line with a cap: at dw = 0.25 the dry gain is the lesser of 1.5 and
    // clip_hi, and the wet gain is 0.5.
    const float gd = std::fmin(2.0f * (1.0f - dw), clip_hi);
    const float gw = std::fmin(2.0f * dw, clip_hi);
    out[0] = clip(2.0f * (x * gd + w * gw));
}

KEL_FRAMES_BY_TICK(DelayB, 3, 1)

void DelayB::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // Knob 1 moves with in[1] and knob 3 with in[2]; 512 is 128 times the factor 4 used in tick().
    report(1, 1, 512.0f * fb_mod_ * in[1]);
    report(3, 2, 512.0f * dry_wet_mod_ * in[2]);
}

} // namespace rovivev::modules::fx::delay_b
