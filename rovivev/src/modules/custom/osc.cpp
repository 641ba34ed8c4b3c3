/*
 * Sets the band-limited oscillator's knobs and runs the sine and noise oscillators.
 */
#include "modules/custom/osc.hpp"

#include "modules/custom/phase.hpp"
#include "rovivev/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::custom::osc {

void OscA::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        shape_ = numeric::sat_cast<std::int32_t>(value);
        break;
    case 1:
        tune_octaves_ = value / 12.0f;
        break;
    case 2:
        fine_octaves_ = value / 1200.0f;
        break;
    case 3:
        width_ = value;
        break;
    default:
        break;
    }
}

void OscSine::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    // Pitch adds up in octaves around 440: tune_ 12 with both inputs at 0 gives 880.
    float f = 440.0f * pitch_(tune_ / 12.0f + in[0] + in[1]);
    advance(phase_, increment(f, ctx));
    out[0] = std::sin(two_pi * phase_);
}

void Noise::tick(std::span<const float>, std::span<float> out, const Context&) {
    // The state must not be 0, which xorshift would keep forever; it starts nonzero, and no
    // nonzero state leads to 0.
    out[0] = xorshift_bipolar(state_);
}

} // namespace rovivev::modules::custom::osc
