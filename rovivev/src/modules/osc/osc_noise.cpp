/*
 * Filters noise into a band around the played pitch. Each tick derives one set of coefficients
 * from pitch and width, makes one excitation sample, and passes it through three sections in
 * series, each feeding the next. The excitation and section states carry over between ticks, while
 * the coefficients are worked out afresh.
 */
#include "modules/osc/osc_noise.hpp"

#include <cmath>
#include <numbers>

namespace rovivev::modules::osc::osc_noise {

using legacy::clip;

namespace {
constexpr PitchKnobAt pitch_knobs{.pitch_mod = 3, .tune_mode = 4};
} // namespace

void OscNoise::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float f = pitch_hz_(pitch_, in[0], in[1], ctx.pitch).hz;
    // The cap stops k from rising once f * dt passes about 0.101, which bounds the step of both
    // integrators at high pitch.
    float k = std::fmin(std::numbers::pi_v<float> * f * ctx.dt, 0.3184115f);
    float w = numeric::clamp(width_ + 4.0f * width_mod_ * in[2], 0.0f, 1.0f);
    // Width 0 gives d of about 0.064 and width 1 about 0.459. The damping q follows d squared, so
    // a small width rings long in a narrow band.
    float d = 1.0f - 0.99f * (0.945312f - 0.398438f * w * w);
    float q = d * d * (1.0f - k);
    float g = d * d + std::fmin(d, 0.15625f) / 16.0f;

    // Excitation: the noise through a one-pole low-pass near 504 Hz.
    float p = static_cast<float>(std::pow(0.967526, legacy::reference_rate / ctx.rate));
    float white = register_.step();
    excite_ = clip(p * excite_ + 0.25f * (1.0f - p) * white);
    // Off silences the excitation but not the sections, so a ringing band dies away instead of
    // being cut.
    float x = on_ ? excite_ : 0.0f;

    for (Section& s : sections_) {
        // Both lp and h need the band value from before this sample, and s.bp is overwritten
        // below.
        float bp_old = s.bp;
        s.lp = clip(s.lp + k * bp_old);
        float h = clip((s.prev + x) * g - s.lp - q * bp_old);
        // Must come after h has used the old value and before x becomes this section's output.
        s.prev = x;
        s.bp = clip(bp_old + 4.0f * k * h);
        x = clip((1.0f - k) * s.bp);
    }
    out[0] = clip(4.0f * x);
}

KEL_FRAMES_BY_TICK(OscNoise, 3, 1)

void OscNoise::set_param(std::size_t knob, float v) {
    if (set_pitch_knob(pitch_, pitch_knobs, knob, v))
        return;
    switch (knob) {
    case 5:
        width_mod_ = v;
        break;
    case 6:
        width_ = v;
        break;
    case 7:
        on_ = legacy::flag(v);
        break;
    default:
        break;
    }
}

void OscNoise::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, coarse_move(pitch_.pitch_mod, in[1]));
    report(6, 2, 512.0f * width_mod_ * in[2]);
}

} // namespace rovivev::modules::osc::osc_noise
