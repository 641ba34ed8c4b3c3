/*
 * Runs one phase at the pitch of the knobs, one input and the voice, and reads one of six waves at
 * it.
 */
#include "modules/osc/osc_d.hpp"

#include "modules/osc/pattern.hpp"

namespace rovivev::modules::osc::osc_d {

using legacy::flag;

namespace {
constexpr PitchKnobAt pitch_knobs{.tune_mode = 3};
} // namespace

void OscD::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // There is no modulation input, so its place is filled with a constant 0.
    PitchHz p = pitch_hz_(pitch_, in[0], 0.0f, ctx.pitch);
    double step = phase_step(p.hz, ctx.rate);
    phase_ = advance_phase(phase_, step);
    WaveChoice w = six_wave(wave_);
    // Switching off mutes only the output; the phase has already moved on and is not restarted
    // when the sound returns.
    out[0] = on_ ? 0.25f * render(w.wave, w.width, phase_, step) : 0.0f;
}

KEL_FRAMES_BY_TICK(OscD, 1, 1)

void OscD::set_param(std::size_t knob, float v) {
    if (set_pitch_knob(pitch_, pitch_knobs, knob, v))
        return;
    if (knob == 4)
        on_ = flag(v);
}

void OscD::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        wave_ = value;
}

void OscD::reset() {
    phase_ = 0.0;
}

} // namespace rovivev::modules::osc::osc_d
