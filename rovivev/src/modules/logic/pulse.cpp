/*
 * An edge sets a remaining fraction to 1, and every tick takes away that sample's share of the
 * pulse time until 0 is reached. The output is high while some of it is left.
 */
#include "modules/logic/pulse.hpp"

#include "modules/common/level_law.hpp"

#include <algorithm>

namespace rovivev::modules::logic::pulse {

void Pulse::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        time_ = value;
        break;
    case 1:
        time_mod_ = value;
        break;
    case 2:
        range_ = std::min<std::uint8_t>(numeric::sat_cast<std::uint8_t>(value), 2);
        break;
    default:
        break;
    }
}

void Pulse::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, time_mod_ * 512.0f * in[1]);
}

void Pulse::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = in[0];
    const bool trigger =
        falling_ ? (previous_ > 0.0f && x <= 0.0f) : (x > 0.0f && previous_ <= 0.0f);
    previous_ = x;
    if (trigger)
        remaining_ = 1.0;
    const double t = law_(modulated_time(time_, time_mod_, in[1]), range_);
    // With t = 0.01 s at 48000 Hz each tick takes 1/480. As a fraction is stored, a change of t in
    // mid-pulse stretches or shrinks only the part still to come.
    remaining_ = std::max(remaining_ - 1.0 / (static_cast<double>(ctx.rate) * t), 0.0);
    out[0] = common::logic(remaining_ > 0.0);
}

KEL_FRAMES_BY_TICK(Pulse, 2, 1)

} // namespace rovivev::modules::logic::pulse
