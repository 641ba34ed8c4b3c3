/*
 * Works out a frequency, moves or resets the phase in core_, then reads one of four waves at a
 * second, shifted phase. The phase knob and input enter that second phase alone, so sync follows
 * the unshifted cycle and phase modulation does not build up from sample to sample.
 */
#include "modules/lfo/lfo_b.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/lfo/rate.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::lfo::lfo_b {

namespace {
enum : std::size_t { rate_in, rate_var_in, reset_in, phase_in };
} // namespace

void LfoB::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // Range 4 takes the keyboard out of the rate, whatever its knob says.
    const float keyboard = range_ >= 4 ? 0.0f : keyboard_;
    const float d = rate_mod_steps(keyboard, ctx.pitch, rate_mod_, in[rate_var_in], in[rate_in]);
    const float f = modulated_frequency(range_, rate_, ctx.tempo, d);
    const unsigned wave = std::min<unsigned>(wave_, 3);
    // Must precede the reset test: a start still pending would later overwrite the phase that a
    // reset has just put to 0.
    core_.begin_pending(f, wave, locked_, ctx);

    float sync = 0.0f;
    if (common::rising(in[reset_in], last_reset_)) {
        core_.phase = 0.0;
        sync = common::legacy_high;
    } else {
        const double old = core_.phase;
        const double q = old + numeric::clamp(static_cast<double>(f) / ctx.rate, 0.0, 0.5);
        core_.phase = q - std::floor(q);
        // Low only when both ends of the step lie in the second half: 0.51 to 0.53 is low, while
        // 0.49 to 0.51 and 0.98 to 0.03 are high.
        sync = core_.phase < 0.5 || old < 0.5 ? common::legacy_high : 0.0f;
    }
    last_reset_ = in[reset_in];

    // Offsets that start every wave its cycle at phase 0.
    const double offset = wave < 2 ? 0.25 : 0.5;
    // A phase input that is not a number reads as 0, as the stored phase does.
    const float phase_shift = std::isfinite(in[phase_in]) ? in[phase_in] : 0.0f;
    // Knob 64 shifts by half a cycle, and so does an input of 0.25 with phase_mod_ at 1. The sum
    // may be negative or above 1, hence the floor below.
    const double psi = core_.phase + offset + phase_knob_ / 128.0 +
                       2.0 * static_cast<double>(phase_mod_) * phase_shift;
    const float v = basic_wave(wave, psi - std::floor(psi));
    out[0] = on_ ? out_stage(out_type_, v) : 0.0f;
    out[1] = sync;
}

KEL_FRAMES_BY_TICK(LfoB, 4, 2)

void LfoB::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        rate_ = value;
        break;
    case 1:
        rate_mod_ = value;
        break;
    case 2:
        range_ = static_cast<std::uint8_t>(std::min(common::selector(value), 4u));
        break;
    case 3:
        keyboard_ = keyboard_knob(value);
        break;
    case 4:
        wave_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    case 5:
        locked_ = common::switched_on(value);
        break;
    case 6:
        phase_knob_ = value;
        break;
    case 7:
        on_ = common::switched_on(value);
        break;
    case 8:
        out_type_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    case 9:
        phase_mod_ = value;
        break;
    default:
        break;
    }
}

void LfoB::reset() {
    core_.start_pending = true;
    // Edge detection starts again from 0 and not from the level seen before the reset.
    last_reset_ = 0.0f;
}

void LfoB::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report_rate_moves(range_, rate_, in[rate_in], mod_curve(rate_mod_) * in[rate_var_in], true,
                      report);
    // In knob steps: 0.25 at full depth reports 64, the same half cycle that tick adds.
    report(6, phase_in, phase_mod_ * 256.0f * in[phase_in]);
}

} // namespace rovivev::modules::lfo::lfo_b
