/*
 * Advances one state-variable section per sample and forms three outputs from that single step, so
 * they share one state and stay in phase with each other's input. The knobs and the cutoff
 * coefficient come from the shared helpers.
 */
#include "modules/filter/flt_multi.hpp"

#include <cmath>

namespace rovivev::modules::filter::flt_multi {

using legacy::clip;

void FltMulti::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float st = pitch_semitones(in[1], knobs_.pitch_mod, in[2], ctx.pitch, knobs_.kbt);
    float k = cache_.get(knobs_.cutoff, ctx.rate);
    float d = clip(1.0f - 0.99f * knobs_.res);
    float f = std::fmin(pitch_factor(st) * k * 0.5f, 0.63682f);
    float v = d * d * (1.0f - f);
    float x = clip((knobs_.gc ? d : 1.0f) * in[0]);

    flt_nord::Step s = flt_nord::step(section_, x / 2.0f, f, v, false);
    float lp_sum = clip(s.lp_old + s.lp);
    float band = clip((1.0f - f) * s.bp);
    float high = clip(4.0f * s.hp);
    // The section has already advanced here, so its state follows the input while the filter is
    // off.
    if (!knobs_.on) {
        out[0] = out[1] = out[2] = clip(in[0]);
    } else if (knobs_.slope) {
        out[0] = lp_sum;
        out[1] = band;
        out[2] = high;
    } else {
        // With slope off, the band response mixed into low and high slows their roll-off to 6 dB
        // per octave.
        out[0] = clip(s.bp + 2.0f * s.lp);
        out[1] = clip(lp_sum - high);
        out[2] = clip(band + high);
    }
}

KEL_FRAMES_BY_TICK(FltMulti, 3, 3)

void FltMulti::set_param(std::size_t knob, float v) {
    knobs_.set(knob, v);
}

void FltMulti::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, cutoff_move(in[1], knobs_.pitch_mod));
}

} // namespace rovivev::modules::filter::flt_multi
