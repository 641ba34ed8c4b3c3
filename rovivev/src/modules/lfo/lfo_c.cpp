/*
 * Scales the single input to knob steps, has the core produce one of eight waves at the resulting
 * frequency and maps it to the output range; the core advances even while the output is off.
 */
#include "modules/lfo/lfo_c.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/lfo/rate.hpp"

#include <algorithm>

namespace rovivev::modules::lfo::lfo_c {

void LfoC::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // An input of 0.25 moves the rate by 64 knob steps.
    const float f = modulated_frequency(range_, rate_, ctx.tempo, in[0] * 256.0f);
    const float v = core_.tick(f, std::min<unsigned>(wave_, 7), locked_, ctx);
    out[0] = on_ ? out_stage(out_type_, v) : 0.0f;
}

KEL_FRAMES_BY_TICK(LfoC, 1, 1)

void LfoC::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        rate_ = value;
        break;
    case 1:
        locked_ = common::switched_on(value);
        break;
    case 2:
        out_type_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    case 3:
        range_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
        break;
    case 4:
        on_ = common::switched_on(value);
        break;
    default:
        break;
    }
}

void LfoC::set_mode(std::size_t mode, std::uint8_t value) {
    // The wave is stored as given and capped at 7 in tick; other modes are ignored.
    if (mode == 0)
        wave_ = value;
}

void LfoC::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // One input only: the display shows no "RateVar" move.
    report_rate_moves(range_, rate_, in[0], 0.0f, false, report);
}

} // namespace rovivev::modules::lfo::lfo_c
