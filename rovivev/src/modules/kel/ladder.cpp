#include "modules/kel/ladder.hpp"

#include "modules/kel/svf.hpp"

#include <cmath>

namespace rovivev::modules::kel::ladder {

void Ladder::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        freq_ = value;
        break;
    case 1:
        res_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 2:
        drive_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 3:
        fm_ = value;
        break;
    case 4:
        kbt_ = value;
        break;
    case 5:
        bass_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    default:
        break;
    }
}

void Ladder::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float f = svf::cutoff(freq_, in[1], fm_, in[2], kbt_, ctx);
    const float g = std::tan(pi * f * ctx.dt);
    const float G = g / (1.0f + g);
    const float k = 4.8f * res_;

    const float drive = 1.0f + 4.0f * drive_;
    const float bass = 1.0f + 0.5f * k * bass_;
    const float x = in[0] * drive;

    // Solve the feedback loop for the ladder's input, then saturate it.
    const float S = (G * G * G * s1_ + G * G * s2_ + G * s3_ + s4_) / (1.0f + g);
    float u = (bass * x - k * S) / (1.0f + k * G * G * G * G);
    u = 10.0f * std::tanh(u / 10.0f);

    auto stage = [G](float w, float& s) {
        const float v = (w - s) * G;
        const float y = s + v;
        s = y + v;
        return y;
    };
    const float y1 = stage(u, s1_);
    const float y2 = stage(y1, s2_);
    const float y3 = stage(y2, s3_);
    const float y4 = stage(y3, s4_);

    const float r = 1.0f / std::sqrt(drive);
    out[0] = r * y4;
    out[1] = r * y2;
    out[2] = 4.0f * r * (y2 - 2.0f * y3 + y4);
    out[3] = r * (u - 4.0f * y1 + 6.0f * y2 - 4.0f * y3 + y4);
}

} // namespace rovivev::modules::kel::ladder
