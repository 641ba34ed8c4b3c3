/*
 * Runs a phase at the played pitch and reads a sine or triangle from it at an offset set by the
 * modulation input. Since the offset is not stored, modulation leaves no lasting drift in pitch or
 * phase. Sync and the phase advance are handled before the on/off test.
 */
#include "modules/osc/osc_pm.hpp"

#include "modules/osc/pattern.hpp"

namespace rovivev::modules::osc::osc_pm {

using legacy::flag;

namespace {
constexpr PitchKnobAt pitch_knobs{.pitch_mod = 6, .tune_mode = 3};
} // namespace

// Inputs: 0 PitchMod, 1 Sync, 2 PM, 3 Pitch.
void OscPM::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    PitchHz p = pitch_hz_(pitch_, in[3], in[0], ctx.pitch);
    double step = phase_step(p.hz, ctx.rate);
    phase_ = next_phase(phase_, step, legacy::rising_edge(in[1], prev_sync_), 0.75);
    // Stored ahead of the early return, so a sync level that stays high while Off is not taken for
    // a new edge when switched on.
    prev_sync_ = in[1];
    if (!on_) {
        out[0] = 0.0f;
        return;
    }
    // The offset shifts only what is read; the stored phase runs on unshifted.
    double read = legacy::frac(phase_ + 32.0 * double(amount_curve(pm_amount_)) * in[2]);
    // Any mode value other than 0 selects the triangle.
    Wave wave = wave_ == 0 ? Wave::Sine : Wave::Triangle;
    out[0] = 0.25f * render(wave, 0.0f, read, step);
}

KEL_FRAMES_BY_TICK(OscPM, 4, 1)

void OscPM::set_param(std::size_t knob, float v) {
    if (set_pitch_knob(pitch_, pitch_knobs, knob, v))
        return;
    switch (knob) {
    case 4:
        pm_amount_ = v;
        break;
    case 5:
        on_ = flag(v);
        break;
    default:
        break;
    }
}

void OscPM::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        wave_ = value;
}

void OscPM::reset() {
    // A reset starts at 0, whereas a sync edge restarts at 0.75.
    phase_ = 0.0;
    prev_sync_ = 0.0f;
}

void OscPM::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 0, coarse_move(pitch_.pitch_mod, in[0]));
}

} // namespace rovivev::modules::osc::osc_pm
