/*
 * Sounds a string as a feedback loop. Each tick reads the delay line at a distance set by the
 * pitch, smooths the result with a one-pole low-pass, and writes it back scaled by the decay gain
 * together with the new input. The output is the smoothed value, so an input is heard after a trip
 * through the line.
 */
#include "modules/osc/osc_string.hpp"

#include "modules/legacy/make_nothrow.hpp"

#include <cmath>

namespace rovivev::modules::osc::osc_string {

using legacy::clip;

namespace {
constexpr PitchKnobAt pitch_knobs{.pitch_mod = 3, .tune_mode = 4};
} // namespace

float decay_gain_of(float x) {
    // The curve below reaches only about 0.99987 at 127, so this branch is what gives a lossless
    // loop gain.
    if (x >= 127.0f)
        return 1.0f;
    double u = std::fmax(double(x), 0.0) / 127.0;
    double p =
        (((-0.518285589 * u - 0.320741017) * u - 1.80741639) * u - 2.86109329) * u - 3.47222766;
    return static_cast<float>(1.0 - std::exp(u * p));
}

module::Box OscString::create(const Context&) {
    return legacy::make_with_line<OscString>(line_size);
}

float OscString::read_delay(std::span<const float> in, const Context& ctx) const {
    // Below about 27.4 Hz the time cap takes over, also for f = 0, where the division gives
    // infinity. At 192 kHz it means about 13999 samples, which fits in line_size.
    float f = legacy_pitch_hz(pitch_, in[1], in[2], ctx.pitch).hz;
    // Two periods of f plus one reference sample, at most 0.0729 s.
    float seconds = std::fmin(2.0f / f + 1.0f / 96000.0f, 0.072916664f);
    // For f = 100 at 48 kHz this is 960.5 - 1 = 959.5 samples.
    return seconds * ctx.rate - 1.0f;
}

void OscString::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float r = clip(line_.read_cubic(read_delay(in, ctx)));
    if (!(damping_ == cached_damping_ && ctx.rate == cached_rate_)) {
        // Keeps the damping alike at other rates: 0.5 at the reference rate becomes 0.75 at 48
        // kHz.
        coefficient_ = static_cast<float>(
            1.0 - std::pow(1.0 - double(damping_), legacy::reference_rate / ctx.rate));
        cached_damping_ = damping_;
        cached_rate_ = ctx.rate;
    }
    v_ = clip(v_ + (r - v_) * coefficient_);
    line_.write(clip(in[0] + decay_gain_ * v_));
    // Off mutes the output while the loop keeps running.
    out[0] = on_ ? v_ : 0.0f;
}

KEL_FRAMES_BY_TICK(OscString, 3, 1)

void OscString::set_param(std::size_t knob, float x) {
    if (set_pitch_knob(pitch_, pitch_knobs, knob, x))
        return;
    switch (knob) {
    case 5:
        decay_gain_ = decay_gain_of(x);
        break;
    case 6:
        // Knob 0 gives 1, so v_ follows the line directly; 64 gives 63/128, a duller tone.
        damping_ = x <= 0.0f ? 1.0f : (127.0f - std::fmin(x, 127.0f)) / 128.0f;
        break;
    case 7:
        on_ = legacy::flag(x);
        break;
    default:
        break;
    }
}

void OscString::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 2, coarse_move(pitch_.pitch_mod, in[2]));
}

} // namespace rovivev::modules::osc::osc_string
