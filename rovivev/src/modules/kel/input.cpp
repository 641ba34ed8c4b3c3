/*
 * Copies two neighbouring channels of the context's frame to the outputs as volts; set_param picks
 * the pair and the gain that tick then reads.
 */
#include "modules/kel/input.hpp"

#include <cmath>

namespace rovivev::modules::kel::input {

void In::set_param(std::size_t knob, float value) {
    if (knob == 0) {
        // A negative or NaN level becomes 0, so the knob can mute but not invert.
        level_ = std::fmax(value, 0.0f);
    } else if (knob == 1) {
        switch (choice_index(value)) {
        case 1:
            first_channel_ = 16; // main input
            break;
        case 2:
            first_channel_ = 18; // sidechain
            break;
        default:
            first_channel_ = 8; // effects send
            break;
        }
    }
}

void In::tick(std::span<const float> /*in*/, std::span<float> out, const Context& ctx) {
    const float k = volts_per_frame_unit * level_;
    out[0] = ctx.channels[first_channel_] * k;
    out[1] = ctx.channels[first_channel_ + 1] * k;
}

} // namespace rovivev::modules::kel::input
