/*
 * Bends a signal towards 0.25 along a power curve, with a knob and an input setting how much of
 * the curve replaces the straight line. Nothing is kept between samples.
 */
#include "modules/shaper/saturate.hpp"

#include "modules/legacy/conventions.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::shaper::saturate {

void Saturate::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float x = in[0];
    if (!on_) {
        out[0] = legacy::clip(x);
        return;
    }
    float s = numeric::clamp(sat_ + 4.0f * sat_mod_ * in[1], 0.0f, 1.0f);
    float ax = std::fabs(x);
    // l is the distance left to 0.25, scaled to 1..0, and m is its power. For x = 0.125 and power
    // 3, l is 0.5 and m is 0.125, so full saturation gives 0.25 * 0.875 = 0.21875.
    float l = 1.0f - std::fmin(4.0f * ax, 1.0f);
    float m = l;
    for (int i = 1; i < power_; ++i)
        m *= l;
    // fmin and fmax drop a NaN, so the sign carries it into the result.
    float sign = std::isnan(x) ? x : std::copysign(1.0f, x);
    float y =
        sign * (std::fmax(ax - 0.25f, 0.0f) * (1.0f - s) + 0.25f * (1.0f - l * (1.0f - s) - m * s));
    out[0] = legacy::clip(y);
}

KEL_FRAMES_BY_TICK(Saturate, 2, 1)

void Saturate::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        sat_ = v;
        break;
    case 1:
        sat_mod_ = v;
        break;
    case 2:
        on_ = legacy::flag(v);
        break;
    case 3:
        // Settings 0 to 3 give the odd powers 3, 5, 7 and 9.
        power_ = 2 * std::clamp(numeric::sat_cast<int>(v), 0, 3) + 3;
        break;
    default:
        break;
    }
}

void Saturate::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 1, 512.0f * sat_mod_ * in[1]);
}

} // namespace rovivev::modules::shaper::saturate
