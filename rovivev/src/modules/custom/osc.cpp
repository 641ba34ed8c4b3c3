#include "modules/custom/osc.hpp"

#include "modules/custom/phase.hpp"
#include "rovivev/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::custom::osc {

float blep(float t, float d) {
    if (t < d) {
        float u = t / d;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - d) {
        float u = (t - 1.0f) / d;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

namespace {

// The phase increment of a frequency, limited to half the sample rate.
float increment(float f, const Context& ctx) {
    return std::min(f, ctx.rate / 2.0f) * ctx.dt;
}

} // namespace

void OscA::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        shape_ = numeric::sat_cast<std::int32_t>(value);
        break;
    case 1:
        tune_ = value;
        break;
    case 2:
        fine_ = value;
        break;
    case 3:
        width_ = value;
        break;
    default:
        break;
    }
}

void OscA::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float f = 440.0f * pitch_(in[0] + in[1] + tune_ / 12.0f + fine_ / 1200.0f);
    float d = increment(f, ctx);
    advance(phase_, d);
    float p = phase_;
    switch (shape_) {
    case 0:
        out[0] = 2.0f * p - 1.0f - blep(p, d);
        break;
    case 1: {
        float w = numeric::clamp(width_, 0.02f, 0.98f);
        float v = p < w ? 1.0f : -1.0f;
        // Between 0 and 2, so taking away 1 is the exact remainder.
        float q = p + 1.0f - w;
        q = q >= 1.0f ? q - 1.0f : q;
        out[0] = v + blep(p, d) - blep(q, d);
        break;
    }
    case 2:
        out[0] = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        break;
    default:
        out[0] = std::sin(two_pi * p);
        break;
    }
}

void OscSine::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float f = 440.0f * pitch_(tune_ / 12.0f + in[0] + in[1]);
    advance(phase_, increment(f, ctx));
    out[0] = std::sin(two_pi * phase_);
}

void Noise::tick(std::span<const float>, std::span<float> out, const Context&) {
    out[0] = xorshift_bipolar(state_);
}

} // namespace rovivev::modules::custom::osc
