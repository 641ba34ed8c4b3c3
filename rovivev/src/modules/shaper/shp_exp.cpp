/*
 * Blends a signal with a power of itself, from the unchanged input at shape 0 to the pure curve at
 * shape 1. The sign is put back after raising |x|, so even powers also stay symmetric about zero.
 */
#include "modules/shaper/shp_exp.hpp"

#include "modules/legacy/conventions.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::shaper::shp_exp {

void ShpExp::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float x = in[0];
    if (!on_) {
        out[0] = legacy::clip(x);
        return;
    }
    float a = numeric::clamp(shape_ + 4.0f * shape_mod_ * in[1], 0.0f, 1.0f);
    float ax = std::fabs(x);
    float power = ax;
    float scale = 1.0f;
    for (int i = 1; i < power_; ++i) {
        power *= ax;
        // A factor of 4 per extra power keeps 0.25 fixed: squared it is 0.0625, times 4 is 0.25
        // again. An input of 0.125 gives 0.0625.
        scale *= 4.0f;
    }
    float sign = std::isnan(x) ? x : std::copysign(1.0f, x);
    float curve = sign * scale * std::fmin(power, legacy::clip_hi);
    out[0] = legacy::clip(x + a * (curve - x));
}

KEL_FRAMES_BY_TICK(ShpExp, 2, 1)

void ShpExp::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        shape_ = v;
        break;
    case 1:
        shape_mod_ = v;
        break;
    case 2:
        on_ = legacy::flag(v);
        break;
    case 3:
        // Settings 0 to 3 give powers 2 to 5.
        power_ = std::clamp(numeric::sat_cast<int>(v), 0, 3) + 2;
        break;
    default:
        break;
    }
}

void ShpExp::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, 512.0f * shape_mod_ * in[1]);
}

} // namespace rovivev::modules::shaper::shp_exp
