#include "modules/custom/filter.hpp"

#include "modules/custom/phase.hpp"
#include "rovivev/numeric.hpp"

#include <cmath>

namespace rovivev::modules::custom::filter {

float cutoff_hz(float cutoff, float octaves, float rate) {
    return limited_cutoff(cutoff, std::exp2(octaves), rate);
}

float limited_cutoff(float cutoff, float factor, float rate) {
    // As fmax and fmin, NaN giving way to the other side, without a call.
    float fc = cutoff * factor;
    fc = fc >= 20.0f ? fc : 20.0f;
    const float top = 0.45f * rate;
    return fc > top ? top : fc;
}

float ladder_gain(float w) {
    float t = std::tan(w);
    return t / (1.0f + t);
}

float svf_gain(float w) {
    return 2.0f * std::sin(w);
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
    float hp = in[0] - low_ - (1.0f - 0.97f * res_) * band_;
    float band = g * hp + band_;
    float low = g * band + low_;
    band_ = numeric::clamp(band, -4.0f, 4.0f);
    low_ = numeric::clamp(low, -4.0f, 4.0f);
    out[0] = low_;
    out[1] = band_;
    out[2] = hp;
}

void FltLadder::set_param(std::size_t knob, float value) {
    if (knob == 0)
        cutoff_ = value;
    else if (knob == 1)
        res_ = numeric::clamp(value, 0.0f, 1.0f);
}

void FltLadder::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float fc = limited_cutoff(cutoff_, octaves_(in[1]), ctx.rate);
    float g = gain_(pi * fc * ctx.dt);
    float k = 4.0f * numeric::clamp(res_, 0.0f, 0.98f);
    float c0 = (in[0] - k * std::tanh(s_[3]) - s_[0]) * g;
    float y0 = s_[0] + c0;
    float c1 = (y0 - s_[1]) * g;
    float y1 = s_[1] + c1;
    float c2 = (y1 - s_[2]) * g;
    float y2 = s_[2] + c2;
    float c3 = (y2 - s_[3]) * g;
    float y3 = s_[3] + c3;
    s_ = {y0 + c0, y1 + c1, y2 + c2, y3 + c3};
    // An infinite or NaN input would otherwise stay in the stages for good.
    if (!(std::isfinite(s_[0]) && std::isfinite(s_[1]) && std::isfinite(s_[2]) &&
          std::isfinite(s_[3])))
        s_ = {};
    out[0] = y3;
}

} // namespace rovivev::modules::custom::filter
