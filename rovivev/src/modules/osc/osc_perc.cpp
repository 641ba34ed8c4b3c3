/*
 * Plays a struck, decaying sine. A rising trigger loads the cosine part of a two-variable
 * rotation, which then turns at the played pitch and shrinks by a decay coefficient each sample.
 * The output blends both parts and smooths them with a low-pass that follows the pitch.
 */
#include "modules/osc/osc_perc.hpp"

#include <cmath>
#include <numbers>

namespace rovivev::modules::osc::osc_perc {

using legacy::clip;

namespace {
constexpr PitchKnobAt pitch_knobs{.kbt = 3, .pitch_mod = 4, .tune_mode = 2};
} // namespace

// Fits a curve to the exponent: 0 gives about 0.682 per sample, and 127 stays just below 1, so the
// tone still dies away.
float decay_at_reference(float decay) {
    double d = numeric::clamp(double(decay), 0.0, 127.0);
    double u = d / 127.0;
    double e =
        -1.18322834 * std::log(d + 3.0) + 0.154021959 +
        u * ((((-9.70986076 * u + 24.9221695) * u - 17.4037997) * u - 5.02686309) * u + 1.03482035);
    return static_cast<float>(1.0 - std::exp(e));
}

void OscPerc::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // The cached values start as NaN, which equals nothing, so the first tick always computes the
    // coefficient.
    if (!(decay_ == cached_decay_ && ctx.rate == cached_rate_)) {
        double r = decay_at_reference(decay_);
        // Keeps the decay time the same at any rate: at 48 kHz, r is squared because each sample
        // covers two reference samples.
        coefficient_ = static_cast<float>(std::pow(r, legacy::reference_rate / ctx.rate));
        cached_decay_ = decay_;
        cached_rate_ = ctx.rate;
    }
    float f = pitch_hz_(pitch_, in[0], in[1], ctx.pitch).hz;
    float w = 2.0f * f * ctx.dt;
    float v = clip(std::numbers::pi_v<float> * w);

    // Counts half cycles of the undoubled pitch: 100 Hz at 48 kHz adds 1/240 per sample, so the
    // punch lasts about 240 samples.
    punch_phase_ += w;
    if (punch_ && punch_phase_ < 1.0f)
        v = clip(2.0f * v);
    punch_phase_ = std::fmin(punch_phase_, 1.0f);

    b_ = clip(b_ + v * c_);
    // Uses the b_ just updated; with the old one, the rotation would gain amplitude on every
    // sample.
    c_ = clip(coefficient_ * c_ - v * b_);
    if (legacy::rising_edge(in[2], prev_trig_)) {
        punch_phase_ = 0.0f;
        // b_ is left alone, so the sine part does not jump on a strike; the jump in c_ is what the
        // click blend lets through.
        c_ = 0.5f;
    }
    prev_trig_ = in[2];

    float k = click_ * click_;
    float a = clip((1.0f - k) * b_ + k * c_);
    e_ = clip(e_ + (a - e_) * clip(8.0f * v));
    out[0] = on_ ? e_ : 0.0f;
}

KEL_FRAMES_BY_TICK(OscPerc, 3, 1)

void OscPerc::set_param(std::size_t knob, float v) {
    if (set_pitch_knob(pitch_, pitch_knobs, knob, v))
        return;
    switch (knob) {
    case 5:
        decay_ = v;
        break;
    case 6:
        click_ = v;
        break;
    case 7:
        punch_ = legacy::flag(v);
        break;
    case 8:
        on_ = legacy::flag(v);
        break;
    default:
        break;
    }
}

void OscPerc::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, coarse_move(pitch_.pitch_mod, in[1]));
}

} // namespace rovivev::modules::osc::osc_perc
