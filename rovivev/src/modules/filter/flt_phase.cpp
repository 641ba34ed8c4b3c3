/*
 * Shifts the phase of the input through a chain of second-order all-pass stages and adds the
 * result to the dry signal, so that frequencies cancel where the two are opposed. tick finds the
 * coefficient for 96 kHz first, corrects it for the real rate, then runs the chain. feedback_
 * returns the chain's output to its input one sample later.
 */
#include "modules/filter/flt_phase.hpp"

#include "modules/legacy/conventions.hpp"

#include <algorithm>
#include <numbers>

namespace rovivev::modules::filter::flt_phase {

using legacy::clip;
using legacy::clip_hi;

namespace {

constexpr double pi = std::numbers::pi;

// Semitones in steps of the Freq knob: 127 / (12 log2 160).
constexpr float freq_steps = 1.4454298f;

struct TypeFactors {
    float feedback, dry;
};
// Type 0 has no feedback, and its knob sets the dry amount alone; in the others one knob drives
// both.
constexpr TypeFactors type_factors[3] = {{0.0f, 1.0f}, {0.99976f, -0.4f}, {0.99976f, 0.6f}};

} // namespace

void FltPhase::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        freq_mod_ = value;
        break;
    case 1:
        freq_ = value;
        break;
    case 2:
        spread_mod_ = value;
        break;
    case 3:
        fb_ = value >= 127.0f ? clip_hi : (value - 64.0f) / 64.0f;
        break;
    case 4:
        // Values 0 to 5 become 1 to 6 stages, the size of stages_.
        notches_ = legacy::byte_max(value, 5) + 1u;
        break;
    case 5:
        spread_ = value >= 127.0f ? clip_hi : value / 128.0f;
        break;
    case 6:
        on_ = legacy::flag(value);
        break;
    case 7:
        level_ = osc::amount_curve(value);
        break;
    case 8:
        fb_mod_ = value;
        break;
    case 9:
        type_ = legacy::byte_max(value, 2);
        break;
    case 10:
        kbt_ = numeric::clamp(value, 0.0f, 4.0f) / 4.0f;
        break;
    default:
        break;
    }
}

void FltPhase::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float xc = clip(level_ * in[0]);

    const float key = ctx.pitch;
    // Negated equality makes the NaN start values count as a change, so the first tick computes
    // k0_.
    if (!(freq_ == cached_freq_ && kbt_ == cached_kbt_ && key == cached_key_)) {
        cached_freq_ = freq_;
        cached_kbt_ = kbt_;
        cached_key_ = key;
        // The knob runs from 100 Hz at 0 to 16000 Hz at 127.
        const double f = 100.0 * std::pow(160.0, freq_ / 127.0);
        const double track = std::exp2(256.0 * kbt_ * key / 12.0);
        k0_ = static_cast<float>(std::fmin(1.0, track * 2.0 * std::sin(pi * f / 96000.0)));
    }
    const float m = numeric::clamp(256.0f * (freq_mod_ * in[1] + in[4]), -64.0f, 64.0f);
    float k = m != 0.0f ? std::fmin(1.0f, std::exp2(m / 12.0f) * k0_) : k0_;
    if (ctx.rate != 96000.0f) {
        // The arcsine recovers the angle, which scales with 96000 / rate before the sine is taken
        // again: k = 0.1 becomes 0.19975 at 48 kHz.
        const double angle = std::fmin(std::asin(k / 2.0) * 96000.0 / ctx.rate, pi / 2);
        k = static_cast<float>(std::fmin(1.9, 2.0 * std::sin(angle)));
    }

    // The input enters at an eighth for headroom under the clips; the output multiplies by 8 to
    // restore it.
    float w = 0.125f * xc + feedback_;
    const float sp =
        std::fmin(clip_hi, std::fmax(0.0234375f, spread_ + 4.0f * spread_mod_ * in[2]));
    const float d = (1.0f - k / 2.0f) * 2.0f * sp;
    for (unsigned i = 0; i < notches_; ++i) {
        Stage& s = stages_[i];
        const float l = s.s1 + k * s.s2;
        const float h = clip(w - d * s.s2 - l);
        s.s1 = clip(l);
        s.s2 = clip(s.s2 + k * h);
        // High plus low minus damped band makes the stage all-pass. This becomes the next stage's
        // input.
        w = h + l - d * s.s2;
    }

    const float fb = clip(fb_ + 8.0f * fb_mod_ * in[3]);
    const TypeFactors& t = type_factors[type_];
    feedback_ = clip(clip(t.feedback * fb) * w);
    out[0] = on_ ? clip(clip(t.dry * fb) * xc + 8.0f * w) : xc;
}

KEL_FRAMES_BY_TICK(FltPhase, 5, 1)

void FltPhase::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // The knob is exponential in frequency, so semitones are rescaled: 12 semitones are about 17.3
    // steps.
    report(1, 4, 256.0f * freq_steps * in[4]);
    report(1, 1, 256.0f * freq_steps * freq_mod_ * in[1]);
    report(5, 2, 512.0f * spread_mod_ * in[2]);
    report(3, 3, 512.0f * fb_mod_ * in[3]);
}

} // namespace rovivev::modules::filter::flt_phase
