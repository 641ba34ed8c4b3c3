/*
 * Multiplies the signal by a gain made from the level knob and, when patched, a 0 to 10 V control
 * input.
 */
#include "modules/kel/vca.hpp"

#include <cmath>

namespace rovivev::modules::kel::vca {

void Vca::set_param(std::size_t knob, float value) {
    if (knob == 0)
        level_ = numeric::clamp(value, 0.0f, 2.0f);
    else if (knob == 1)
        exp_ = switch_on(value);
}

void Vca::tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) {
    const float c = cv_patched_ ? numeric::clamp(in[1] / 10.0f, 0.0f, 1.0f) : 1.0f;
    // b runs from 0 to 2; the exponential curve gives about 0.032 at 0.5, 1 at 1 and 1000 at 2.
    const float b = level_ * c;
    float gain = b;
    if (exp_) // 60 dB from b = 0 to 1, faded to silence below b = 0.01
        gain = b <= 0.0f ? 0.0f : std::pow(10.0f, 3.0f * (b - 1.0f)) * std::fmin(100.0f * b, 1.0f);
    out[0] = gain * in[0];
}

} // namespace rovivev::modules::kel::vca
