/*
 * Steps through an evenly spread pattern on clock edges and routes each clock pulse to the hit or
 * the miss output.
 */
#include "modules/kel/euclid.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::kel::euclid {

void Euclid::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        steps_ = std::min<std::uint32_t>(choice_index(value), 31) + 1;
        break;
    case 1:
        pulses_ = choice_index(value);
        break;
    case 2:
        rotate_ = choice_index(value);
        break;
    default:
        break;
    }
}

void Euclid::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const std::uint32_t n = std::max<std::uint32_t>(steps_, 1);
    // Reset goes first, so a clock edge in the same sample plays step 0.
    if (reset_.step(in[1]))
        counter_ = 0;
    if (clock_.step(in[0])) {
        step_ = counter_ % n;
        counter_ = step_ + 1;
        if (step_ == 0)
            eoc_.start(ctx.rate);
    }

    out[0] = out[1] = gate_low;
    if (clock_.high) {
        const std::uint64_t i = (std::min(step_, n - 1) + n - rotate_ % n) % n;
        // With 8 steps and 3 pulses, 3 * i % 8 is below 3 at i = 0, 3 and 6.
        const bool hit = (std::min(pulses_, n) * i) % n < pulses_;
        out[hit ? 0 : 1] = std::fmax(in[0], 1.0f);
    }
    out[2] = eoc_.step();
}

} // namespace rovivev::modules::kel::euclid
