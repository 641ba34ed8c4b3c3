#include "modules/osc/osc_a.hpp"

#include "modules/osc/pattern.hpp"

namespace rovivev::modules::osc::osc_a {

using legacy::byte;
using legacy::flag;

void OscA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    PitchHz p = legacy_pitch_hz(pitch_, in[0], in[1], ctx.pitch);
    double step = phase_step(p.hz, ctx.rate);
    phase_ = advance_phase(phase_, step);
    WaveChoice w = six_wave(wave_);
    out[0] = on_ ? 0.25f * render(w.wave, w.width, phase_, step) : 0.0f;
}

void OscA::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        pitch_.coarse = v;
        break;
    case 1:
        pitch_.fine = v;
        break;
    case 2:
        pitch_.kbt = flag(v);
        break;
    case 3:
        pitch_.pitch_mod = v;
        break;
    case 4:
        wave_ = byte(v);
        break;
    case 5:
        on_ = flag(v);
        break;
    case 6:
        pitch_.tune_mode = byte(v);
        break;
    default:
        break;
    }
}

void OscA::reset() {
    phase_ = 0.0;
}

void OscA::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, 256.0f * amount_curve(pitch_.pitch_mod) * in[1]);
}

} // namespace rovivev::modules::osc::osc_a
