#include "modules/osc/osc_c.hpp"

#include "modules/osc/pattern.hpp"

#include <cmath>

namespace rovivev::modules::osc::osc_c {

using legacy::byte;
using legacy::flag;

// Inputs: 0 PitchMod, 1 Sync, 2 FM, 3 Pitch.
OscC::Freq OscC::frequency(std::span<const float> in, const Context& ctx) const {
    PitchHz p = legacy_pitch_hz(pitch_, in[3], in[0], ctx.pitch);
    float fm = 96000.0f * amount_curve(fm_amount_) * in[2];
    if (fm_track_)
        fm *= std::exp2(p.m / 12.0f);
    return {p.hz, fm};
}

void OscC::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    Freq f = frequency(in, ctx);
    WaveChoice w = six_wave(wave_);
    double step = phase_step(f.f0 + f.fm, ctx.rate);
    phase_ = next_phase(phase_, step, sync_edge(in[1], prev_sync_), sync_phase(w.wave));
    prev_sync_ = in[1];
    out[0] = on_ ? 0.25f * render(w.wave, w.width, phase_, step) : 0.0f;
}

void OscC::set_param(std::size_t knob, float v) {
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
        pitch_.tune_mode = byte(v);
        break;
    case 4:
        fm_amount_ = v;
        break;
    case 5:
        on_ = flag(v);
        break;
    case 6:
        fm_track_ = flag(v);
        break;
    case 7:
        pitch_.pitch_mod = v;
        break;
    default:
        break;
    }
}

void OscC::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        wave_ = value;
}

void OscC::reset() {
    phase_ = 0.0;
    prev_sync_ = 0.0f;
}

void OscC::knob_moves(std::span<const float> in, const Context& ctx, module::KnobReport report) {
    report(0, 0, 256.0f * amount_curve(pitch_.pitch_mod) * in[0]);
    Freq f = frequency(in, ctx);
    report(0, 2, fm_semitones(f.f0, f.fm));
}

} // namespace rovivev::modules::osc::osc_c
