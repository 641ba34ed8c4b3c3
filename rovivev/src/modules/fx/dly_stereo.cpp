/*
 * Runs two delays from one input, filtering each tap and feeding it back into its own line and,
 * with a separate gain, into the other. The feedback computed in one tick joins the input of the
 * next, so feedback_l_ and feedback_r_ carry the loop between calls. The signal is halved on the
 * way in and doubled on the way out, which leaves headroom for the sum of input and feedback.
 */
#include "modules/fx/dly_stereo.hpp"

#include "modules/legacy/conventions.hpp"
#include "modules/legacy/make_nothrow.hpp"

namespace rovivev::modules::fx::dly_stereo {

using legacy::clip;

module::Box DlyStereo::create(const Context&) {
    DelayLine left = DelayLine::allocate(line_size);
    if (!left)
        return nullptr;
    DelayLine right = DelayLine::allocate(line_size);
    if (!right)
        return nullptr;
    return legacy::make_nothrow<DlyStereo>(std::move(left), std::move(right));
}

void DlyStereo::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        time_l_ = value;
        break;
    case 1:
        time_r_ = value;
        break;
    case 2:
        fb_l_ = value;
        break;
    case 3:
        fb_r_ = value;
        break;
    case 4:
        xfb_l_ = value;
        break;
    case 5:
        xfb_r_ = value;
        break;
    case 6:
        time_mode_ = legacy::flag(value);
        break;
    case 7:
        lp_ = value;
        break;
    case 8:
        dry_wet_ = value;
        break;
    case 9:
        on_ = legacy::flag(value);
        break;
    case 10:
        hp_ = value;
        break;
    default:
        break;
    }
}

void DlyStereo::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        range_ = range_index(value, three_ranges.size());
}

void DlyStereo::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float inp = clip(in[0] * 0.5f);
    const float step = three_ranges[range_];

    left_.write(clip(feedback_l_ + inp));
    const float yl = whole_tap(left_, time_l_, step, time_mode_, ctx);
    const float tl = tone_l_.tick(yl, lp_, hp_, ctx.rate);

    right_.write(clip(feedback_r_ + inp));
    const float yr = whole_tap(right_, time_r_, step, time_mode_, ctx);
    const float tr = tone_r_.tick(yr, lp_, hp_, ctx.rate);

    // Waits until both filtered taps are known, since each side mixes in the other.
    feedback_l_ = clip(fb_l_ * tl + xfb_l_ * tr);
    feedback_r_ = clip(fb_r_ * tr + xfb_r_ * tl);
    // Comes after the lines and filters have run, so they keep following the input while the
    // effect is off.
    if (!on_) {
        out[0] = out[1] = clip(2.0f * inp);
        return;
    }
    // At a dry_wet_ of 0.5 both gains get the argument 1; at 0.25 dry gets 1.5 and wet 0.5.
    const float gd = squared_gain(2.0f * (1.0f - dry_wet_));
    const float gw = squared_gain(2.0f * dry_wet_);
    out[0] = clip(2.0f * (tl * gw + inp * gd));
    out[1] = clip(2.0f * (inp * gd + tr * gw));
}

KEL_FRAMES_BY_TICK(DlyStereo, 1, 2)

} // namespace rovivev::modules::fx::dly_stereo
