/*
 * Scales the input pair from volts to frame units in tick and adds it to the chosen channels in
 * write_channels, so tick has to run first for the frame to get the current sample.
 */
#include "modules/kel/out.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::out {

void Out::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        // The limit keeps dest_ a valid index into the first_channel table below.
        dest_ = std::min<std::uint32_t>(choice_index(value), out4);
        break;
    case 1:
        level_ = std::fmax(value, 0.0f);
        break;
    case 2:
        soft_limit_ = value < 0.5f; // "Soft" is choice 0
        break;
    default:
        break;
    }
}

void Out::tick(std::span<const float> in, std::span<float> /*out*/, const Context& ctx) {
    // The effects send does not follow the patch's output level.
    const float g = dest_ == fx ? 1.0f : ctx.level;
    const float k = level_ * g / volts_per_frame_unit;
    left_ = in[0] * k;
    // With nothing patched to the right input, the left signal feeds both sides.
    right_ = (r_patched_ ? in[1] : in[0]) * k;
}

void Out::write_channels(std::span<float, Context::channel_count> frame) {
    // Indexed by Dest, so the order must match that enum: fx is 1 and starts at channel 8.
    static constexpr std::size_t first_channel[] = {0, 8, 2, 4, 6};
    const std::size_t c = first_channel[dest_];
    // Adding instead of assigning lets several outputs share a destination.
    frame[c] += left_;
    frame[c + 1] += right_;
}

} // namespace rovivev::modules::kel::out
