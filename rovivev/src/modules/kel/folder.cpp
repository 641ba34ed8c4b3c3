#include "modules/kel/folder.hpp"

#include <cmath>

namespace rovivev::modules::kel::folder {

namespace {
constexpr float half_pi = pi / 2.0f;

// The antiderivative of sin(pi/2 u).
float antiderivative(float u) {
    return -std::cos(half_pi * u) / half_pi;
}
} // namespace

void Folder::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        fold_ = value;
        break;
    case 1:
        bias_ = value;
        break;
    case 2:
        mix_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    default:
        break;
    }
}

void Folder::tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) {
    const float amount = numeric::clamp(fold_ + in[1], 0.0f, 20.0f);
    const float x = numeric::finite_or_zero(in[0]);
    const float u = (amount * x + bias_) / 5.0f;
    const float f = antiderivative(u);

    // The mean of the fold over the step; the midpoint where the step is too small.
    const float du = u - u_prev_;
    const float tolerance = std::fmax(std::fmax(std::fabs(u), std::fabs(u_prev_)), 1.0f) * 0.0001f;
    const float y =
        std::fabs(du) > tolerance ? (f - f_prev_) / du : std::sin(half_pi * (u + u_prev_) / 2.0f);
    u_prev_ = u;
    f_prev_ = f;
    out[0] = y * 5.0f * mix_ + x * (1.0f - mix_);
}

} // namespace rovivev::modules::kel::folder
