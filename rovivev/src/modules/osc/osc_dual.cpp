/*
 * Mixes a square, a saw and a sub square an octave lower, all derived from one stored phase so
 * that they cannot drift apart. That phase runs at half the pitch and a sync edge restarts it. The
 * modulation inputs shift the square's width and the saw's phase, and the sub can be softened by a
 * low-pass that follows the pitch.
 */
#include "modules/osc/osc_dual.hpp"

#include "modules/osc/pattern.hpp"

#include <cmath>

namespace rovivev::modules::osc::osc_dual {

using legacy::clip_hi;
using legacy::flag;
using legacy::frac;

namespace {
constexpr PitchKnobAt pitch_knobs{.pitch_mod = 3, .tune_mode = 4};
} // namespace

void OscDual::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float f = pitch_hz_(pitch_, in[0], in[1], ctx.pitch).hz;
    // At 480 Hz and a rate of 96000 this is 0.0025, and the main waves step by twice that, 0.005.
    double s2 = numeric::clamp(0.5 * f / ctx.rate, -0.5, 0.5);
    sub_phase_ = next_phase(sub_phase_, s2, legacy::rising_edge(in[2], prev_sync_), 0.0);
    prev_sync_ = in[2];

    // The main waves run at twice the stored phase, smoothed over its step.
    double q = frac(2.0 * sub_phase_);
    double main_step = 2.0 * s2;
    // The knob counts in 128ths, so 64 gives 0.5. The cap at 0.99 keeps the width below 1.
    double w = numeric::clamp(double(sqr_pw_) / 128.0 + 4.0 * double(pw_mod_) * in[3], 0.0, 0.99);
    double square = render(Wave::Pulse, static_cast<float>(-w), q, main_step);
    // A saw phase knob of 64 means no shift, and 96 moves the saw by a quarter cycle. frac()
    // brings the sum back to one cycle.
    double r = frac(q + (double(saw_phase_) - 64.0) / 128.0 + 2.0 * double(phase_mod_) * in[4]);
    double saw = render(Wave::Saw, 0.0f, r, main_step);
    double sub = 0.5 * render(Wave::Pulse, 0.0f, sub_phase_, s2);

    if (soft_sqr_) {
        // The smoothing share grows with the frequency, so the sub keeps much the same shape over
        // the keyboard; the cap at 1 stops the filter from overshooting its input.
        float g = std::fmin(8.0f * f * ctx.dt, 1.0f);
        soft_ += (static_cast<float>(sub) - soft_) * g;
        sub = numeric::clamp(2.0f * soft_, -1.0f, clip_hi);
    }
    // Tested only after the phase, the sync sample and the filter have moved, so they stay current
    // while the output is muted.
    if (!on_) {
        out[0] = 0.0f;
        return;
    }
    // The sub was already halved above, so without softening it too ends at a quarter of its
    // level.
    double mix = 0.25 * (sqr_level_ * square + saw_level_ * saw) + 0.5 * sub_level_ * sub;
    out[0] = static_cast<float>(numeric::clamp(mix, -1.0, double(clip_hi)));
}

KEL_FRAMES_BY_TICK(OscDual, 5, 1)

void OscDual::set_param(std::size_t knob, float v) {
    if (set_pitch_knob(pitch_, pitch_knobs, knob, v))
        return;
    switch (knob) {
    case 5:
        sqr_level_ = v;
        break;
    case 6:
        pw_mod_ = v;
        break;
    case 7:
        saw_level_ = v;
        break;
    case 8:
        saw_phase_ = v;
        break;
    case 9:
        sub_level_ = v;
        break;
    case 10:
        on_ = flag(v);
        break;
    case 11:
        sqr_pw_ = v;
        break;
    case 12:
        phase_mod_ = v;
        break;
    case 13:
        soft_sqr_ = flag(v);
        break;
    default:
        break;
    }
}

void OscDual::reset() {
    sub_phase_ = 0.0;
    prev_sync_ = 0.0f;
    soft_ = 0.0f;
}

void OscDual::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, coarse_move(pitch_.pitch_mod, in[1]));
    // Both factors are those of tick() times 128 knob steps: 4 * 128 for the width and 2 * 128 for
    // the saw phase.
    report(11, 3, 512.0f * pw_mod_ * in[3]);
    report(8, 4, 256.0f * phase_mod_ * in[4]);
}

} // namespace rovivev::modules::osc::osc_dual
