/*
 * Runs one phase with FM and sync like its fuller siblings, but with a fixed width for each of its
 * six waves. The wave arrives through set_mode() and the other settings through set_param(). Both
 * the sound and the knob report take their frequency from the same helper.
 */
#include "modules/osc/osc_c.hpp"

#include "modules/osc/pattern.hpp"

namespace rovivev::modules::osc::osc_c {

using legacy::flag;

namespace {
constexpr PitchKnobAt pitch_knobs{.pitch_mod = 7, .tune_mode = 3};
} // namespace

// Inputs: 0 PitchMod, 1 Sync, 2 FM, 3 Pitch.
FmHz OscC::frequency(std::span<const float> in, const Context& ctx) const {
    // The helper wants pitch, pitch modulation and FM in that order, so the inputs are picked out
    // of sequence here.
    return fm_hz(pitch_, fm_amount_, fm_track_, in[3], in[0], in[2], ctx.pitch);
}

void OscC::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    FmHz f = frequency(in, ctx);
    WaveChoice w = six_wave(wave_);
    double step = phase_step(f.f0 + f.fm, ctx.rate);
    // Sync restarts at a phase that suits the chosen wave, so the wave is looked up first;
    // prev_sync_ is renewed only after the edge test.
    phase_ = next_phase(phase_, step, legacy::rising_edge(in[1], prev_sync_), sync_phase(w.wave));
    prev_sync_ = in[1];
    out[0] = on_ ? 0.25f * render(w.wave, w.width, phase_, step) : 0.0f;
}

KEL_FRAMES_BY_TICK(OscC, 4, 1)

void OscC::set_param(std::size_t knob, float v) {
    if (set_pitch_knob(pitch_, pitch_knobs, knob, v))
        return;
    switch (knob) {
    case 4:
        fm_amount_ = v;
        break;
    case 5:
        on_ = flag(v);
        break;
    case 6:
        fm_track_ = flag(v);
        break;
    default:
        break;
    }
}

// Modes are numbered apart from knobs: mode 0 is the wave, while knob 0 goes to set_param().
void OscC::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        wave_ = value;
}

void OscC::reset() {
    phase_ = 0.0;
    prev_sync_ = 0.0f;
}

void OscC::knob_moves(std::span<const float> in, const Context& ctx, module::KnobReport report) {
    report(0, 0, coarse_move(pitch_.pitch_mod, in[0]));
    FmHz f = frequency(in, ctx);
    // Pitch modulation and FM are reported separately, both as movement of knob 0.
    report(0, 2, fm_semitones(f.f0, f.fm));
}

} // namespace rovivev::modules::osc::osc_c
