/*
 * Runs a two-state filter and puts out its band-pass state, with a single squared sweep value
 * setting frequency, damping and output gain together.
 */
#include "modules/filter/wah_wah.hpp"

#include "modules/legacy/conventions.hpp"

#include <cmath>

namespace rovivev::modules::filter::wah_wah {

using legacy::clip;

void WahWah::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // Returns before the states are touched, so switching on again resumes from the old lp_ and
    // bp_.
    if (!on_) {
        out[0] = clip(in[0]);
        return;
    }
    float g = numeric::clamp(sweep_ + 4.0f * sweep_mod_ * in[1], 0.0f, 1.0f);
    g *= g;
    float h = 0.061f * g + 0.0095f; // at the 96 kHz reference rate
    float damp = 2.0f * (0.17f * g + 0.05f);
    // Scales the angle behind h to the running rate: at 48 kHz it doubles, taking 0.0705 to about
    // 0.141. The 1.5 limit stays below pi / 2, where the sine would turn back down.
    if (ctx.rate != 96000.0f)
        h = std::sin(std::fmin(std::asin(h) * 96000.0f * ctx.dt, 1.5f));
    float bp_old = bp_;
    lp_ = clip(lp_ + 2.0f * h * bp_old);
    // Uses the new lp_ but the old band-pass value; changing this order changes the filter's
    // response.
    float v = clip(0.25f * in[0] - lp_ - damp * bp_old);
    bp_ = clip(bp_old + 2.0f * h * v);
    out[0] = clip((0.4f * g + 0.14f) * 16.0f * bp_);
}

KEL_FRAMES_BY_TICK(WahWah, 2, 1)

void WahWah::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        sweep_mod_ = v;
        break;
    case 1:
        sweep_ = v;
        break;
    case 2:
        on_ = legacy::flag(v);
        break;
    default:
        break;
    }
}

void WahWah::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(1, 1, 512.0f * sweep_mod_ * in[1]);
}

} // namespace rovivev::modules::filter::wah_wah
