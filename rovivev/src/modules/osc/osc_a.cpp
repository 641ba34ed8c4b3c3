/*
 * Runs one phase at the pitch given by the knobs, the two inputs and the voice, and reads one of
 * six waves at it. Pitch knobs are handled by shared helpers; the wave and the on switch are
 * handled here.
 */
#include "modules/osc/osc_a.hpp"

#include "modules/osc/pattern.hpp"

namespace rovivev::modules::osc::osc_a {

using legacy::byte;
using legacy::flag;

namespace {
constexpr PitchKnobAt pitch_knobs{.pitch_mod = 3, .tune_mode = 6};
} // namespace

void OscA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    PitchHz p = pitch_hz_(pitch_, in[0], in[1], ctx.pitch);
    double step = phase_step(p.hz, ctx.rate);
    // The phase moves before the wave is read, so the first sample after reset() is one step in.
    phase_ = advance_phase(phase_, step);
    WaveChoice w = six_wave(wave_);
    out[0] = on_ ? 0.25f * render(w.wave, w.width, phase_, step) : 0.0f;
}

KEL_FRAMES_BY_TICK(OscA, 2, 1)

void OscA::set_param(std::size_t knob, float v) {
    // Pitch knobs are offered to the shared helper first; what it does not take goes to the
    // switch.
    if (set_pitch_knob(pitch_, pitch_knobs, knob, v))
        return;
    switch (knob) {
    case 4:
        wave_ = byte(v);
        break;
    case 5:
        on_ = flag(v);
        break;
    default:
        break;
    }
}

void OscA::reset() {
    phase_ = 0.0;
}

void OscA::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, coarse_move(pitch_.pitch_mod, in[1]));
}

} // namespace rovivev::modules::osc::osc_a
