/*
 * Runs a filter of two integrators with low, band and high outputs, one sample at a time. Each
 * tick turns the cutoff and its modulation into a gain, then works out high, band and low in that
 * order, since each needs the one before.
 */
#include "modules/custom/filter.hpp"
#include "modules/custom/quick_math.hpp"

#include "modules/custom/phase.hpp"
#include "rovivev/numeric.hpp"

#include <cmath>

namespace rovivev::modules::custom::filter {

float cutoff_hz(float cutoff, float octaves, float rate) {
    return limited_cutoff(cutoff, std::exp2(octaves), rate);
}

float svf_gain(float w) {
    return 2.0f * quick::sin(w);
}

void FltMulti::set_param(std::size_t knob, float value) {
    if (knob == 0)
        cutoff_ = value;
    else if (knob == 1)
        res_ = numeric::clamp(value, 0.0f, 1.0f);
}

void FltMulti::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float fc = limited_cutoff(cutoff_, octaves_(in[1]), ctx.rate);
    float g = gain_(pi * fc * ctx.dt);
    // The damping falls from 1 at res_ 0 to 0.03 at res_ 1, so it never reaches zero.
    float hp = in[0] - low_ - (1.0f - 0.97f * res_) * band_;
    float band = g * hp + band_;
    float low = g * band + low_;
    band_ = numeric::clamp(band, -4.0f, 4.0f);
    low_ = numeric::clamp(low, -4.0f, 4.0f);
    out[0] = low_;
    out[1] = band_;
    out[2] = hp;
}

} // namespace rovivev::modules::custom::filter
