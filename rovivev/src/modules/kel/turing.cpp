/*
 * Rotates a bit pattern on each clock edge, sometimes inverting the bit that comes round, and
 * turns the low byte into a voltage and the newest bit into a gate. Between clocks the pattern
 * stands still, but range_ and the clock level still act on the outputs.
 */
#include "modules/kel/turing.hpp"

#include <algorithm>

namespace rovivev::modules::kel::turing {

void Turing::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        length_ = std::min<std::uint32_t>(choice_index(value), 14) + 2;
        break;
    case 1:
        change_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 2:
        range_ = value;
        break;
    default:
        break;
    }
}

void Turing::seed(std::uint32_t s) {
    random_.seed(s);
    register_ = numeric::sat_cast<std::uint16_t>(
        numeric::clamp(random_.uniform() * 65535.0f, 0.0f, 65535.0f));
}

void Turing::tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) {
    if (clock_.step(in[0])) {
        const std::uint32_t length = std::clamp<std::uint32_t>(length_, 2, 16);
        // The bit at the end of the loop re-enters at bit 0. With length 8 that is bit 7; without
        // a flip the low 8 bits repeat after 8 clocks.
        const unsigned leaving = (register_ >> (length - 1)) & 1u;
        const bool flip = change_ > random_.uniform();
        const unsigned bit = flip ? leaving ^ 1u : leaving;
        register_ = static_cast<std::uint16_t>((register_ << 1) | bit);
    }
    out[0] = static_cast<float>(register_ & 0xffu) / 255.0f * range_;
    out[1] = gate_volts(clock_.high && (register_ & 1u) != 0);
}

} // namespace rovivev::modules::kel::turing
