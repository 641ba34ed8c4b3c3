/*
 * Computes the pan and crossfade outputs from clamped controls.
 */
#include "modules/custom/mix.hpp"

#include "modules/custom/phase.hpp"
#include "rovivev/numeric.hpp"

#include <cmath>

namespace rovivev::modules::custom::mix {

void Pan::tick(std::span<const float> in, std::span<float> out, const Context&) {
    float p = numeric::clamp(pan_ + in[1], -1.0f, 1.0f);
    // Maps -1..1 to 0..pi/2: p = 0 gives pi/4 and a gain of about 0.707 on both sides, so the
    // squared gains add up to 1.
    float theta = (p / 2.0f + 0.5f) * (pi / 2.0f);
    out[0] = std::cos(theta) * in[0];
    out[1] = std::sin(theta) * in[0];
}

void XFade::tick(std::span<const float> in, std::span<float> out, const Context&) {
    float m = numeric::clamp(in[2], 0.0f, 1.0f);
    // With m = 0.25 a quarter of in[1] joins three quarters of in[0].
    out[0] = m * in[1] + (1.0f - m) * in[0];
}

} // namespace rovivev::modules::custom::mix
