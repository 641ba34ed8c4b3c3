#include "modules/custom/modulation.hpp"

#include "modules/custom/phase.hpp"
#include "rovivev/numeric.hpp"

#include <cmath>

namespace rovivev::modules::custom::modulation {

void LfoA::set_param(std::size_t knob, float value) {
    if (knob == 0)
        rate_ = value;
    else if (knob == 1)
        shape_ = numeric::sat_cast<std::int32_t>(value);
}

void LfoA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    bool from_start = phase_ == 0.0f;
    bool wrapped = advance(phase_, speed_(in[0]) * rate_ * ctx.dt);
    float p = phase_;
    switch (shape_) {
    case 0:
        out[0] = std::sin(two_pi * p);
        break;
    case 1:
        out[0] = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        break;
    case 2:
        out[0] = 2.0f * p - 1.0f;
        break;
    case 3:
        out[0] = p < 0.5f ? 1.0f : -1.0f;
        break;
    default:
        if (wrapped || from_start)
            held_ = xorshift_bipolar(random_);
        out[0] = held_;
        break;
    }
}

void SampleHold::tick(std::span<const float> in, std::span<float> out, const Context&) {
    if (in[1] > 0.5f && prev_trig_ <= 0.5f)
        held_ = in[0];
    prev_trig_ = in[1];
    out[0] = held_;
}

} // namespace rovivev::modules::custom::modulation
