/*
 * Runs one phase at a frequency that FM shifts and a rising sync edge can restart, then renders a
 * wave whose width may follow the shape knob and its input. The wave has to be chosen before the
 * phase moves, since the phase that sync restarts from depends on it. tick() and knob_moves()
 * share frequency(), so the reported movement comes from the same sum as the sound.
 */
#include "modules/osc/osc_b.hpp"

#include "modules/osc/pattern.hpp"

#include <cmath>

namespace rovivev::modules::osc::osc_b {

using legacy::byte;
using legacy::flag;

namespace {
constexpr PitchKnobAt pitch_knobs{.pitch_mod = 3, .tune_mode = 4};
} // namespace

FmHz OscB::frequency(std::span<const float> in, const Context& ctx) const {
    return fm_hz(pitch_, fm_amount_, fm_track_, in[0], in[1], in[3], ctx.pitch);
}

void OscB::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    FmHz f = frequency(in, ctx);
    // The input counts four times: an amount of 0.5 and an input of 0.25 add 0.5 to the shape.
    float s = numeric::clamp(shape_ + 4.0f * shape_mod_ * in[4], -legacy::clip_hi, legacy::clip_hi);
    Wave wave = Wave::SawPair;
    float width = std::fabs(s) / 4.0f;
    // Waves 0 to 2 use the enum's own order. Wave 3 is a pulse with the signed shape as its width,
    // and higher values keep the saw pair, where -0.8 and 0.8 both give 0.2.
    if (wave_ < 3) {
        wave = static_cast<Wave>(wave_);
    } else if (wave_ == 3) {
        wave = Wave::Pulse;
        width = s;
    }
    double step = phase_step(f.f0 + f.fm, ctx.rate);
    // The edge test needs the previous sync sample, so prev_sync_ may be overwritten only after
    // this line.
    phase_ = next_phase(phase_, step, legacy::rising_edge(in[2], prev_sync_), sync_phase(wave));
    prev_sync_ = in[2];
    out[0] = on_ ? 0.25f * render(wave, width, phase_, step) : 0.0f;
}

KEL_FRAMES_BY_TICK(OscB, 5, 1)

void OscB::set_param(std::size_t knob, float v) {
    if (set_pitch_knob(pitch_, pitch_knobs, knob, v))
        return;
    switch (knob) {
    case 5:
        fm_amount_ = v;
        break;
    case 6:
        shape_ = v;
        break;
    case 7:
        shape_mod_ = v;
        break;
    case 8:
        wave_ = byte(v);
        break;
    case 9:
        on_ = flag(v);
        break;
    case 10:
        fm_track_ = flag(v);
        break;
    default:
        break;
    }
}

void OscB::reset() {
    phase_ = 0.0;
    prev_sync_ = 0.0f;
}

void OscB::knob_moves(std::span<const float> in, const Context& ctx, module::KnobReport report) {
    report(0, 1, coarse_move(pitch_.pitch_mod, in[1]));
    FmHz f = frequency(in, ctx);
    report(0, 3, fm_semitones(f.f0, f.fm));
    // The factor is the 4 of tick() times 128 steps for a shape of 1.
    report(6, 4, 512.0f * shape_mod_ * in[4]);
}

} // namespace rovivev::modules::osc::osc_b
