#include "modules/lfo/lfo_a.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/lfo/rate.hpp"

#include <algorithm>

namespace rovivev::modules::lfo::lfo_a {

void LfoA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float d = rate_mod_steps(keyboard_, ctx.pitch, rate_mod_, in[1], in[0]);
    const float f = modulated_frequency(range_, rate_, ctx.tempo, d);
    const float v = core_.tick(f, std::min<unsigned>(wave_, 5), locked_, ctx);
    out[0] = on_ ? out_stage(out_type_, v) : 0.0f;
}

void LfoA::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        rate_ = value;
        break;
    case 1:
        locked_ = common::switched_on(value);
        break;
    case 2:
        keyboard_ = keyboard_knob(value);
        break;
    case 3:
        rate_mod_ = value;
        break;
    case 4:
        wave_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    case 5:
        on_ = common::switched_on(value);
        break;
    case 6:
        out_type_ = static_cast<std::uint8_t>(common::selector(value));
        break;
    case 7:
        range_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
        break;
    default:
        break;
    }
}

void LfoA::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report_rate_moves(range_, rate_, in[0], mod_curve(rate_mod_) * in[1], true, report);
}

} // namespace rovivev::modules::lfo::lfo_a
