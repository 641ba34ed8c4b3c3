/*
 * Makes the output follow the input at a limited pace, with separate times for rising and falling.
 * y_ holds the last output, and tick() moves it towards the input by a capped step or by a share
 * of the gap.
 */
#include "modules/kel/slew.hpp"

#include <cmath>

namespace rovivev::modules::kel::slew {

void Slew::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        rise_ = std::fmax(value, 0.0f);
        break;
    case 1:
        fall_ = std::fmax(value, 0.0f);
        break;
    case 2:
        exp_ = switch_on(value);
        break;
    default:
        break;
    }
}

void Slew::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float x = numeric::finite_or_zero(in[0]);
    const float d = x - y_;
    const float t = d > 0.0f ? rise_ : fall_;
    // A time of zero follows the input at once and keeps the divisions below from dividing by
    // zero.
    if (t <= 0.0f) {
        y_ = x;
    } else if (exp_) {
        // After t seconds of steady input, about 98 percent of the gap is closed, since exp(-4) is
        // about 0.018.
        y_ += d * (1.0f - std::exp(-4.0f * ctx.dt / t));
    } else {
        // 10 V in t seconds: 0.1 s at 48000 ticks a second allows about 0.002 V per tick. A
        // smaller gap is closed exactly, without overshoot.
        const float most = 10.0f * ctx.dt / t;
        y_ += numeric::clamp(d, -most, most);
    }
    out[0] = y_;
}

} // namespace rovivev::modules::kel::slew
