/*
 * Runs four one-pole low-pass stages in series inside a feedback loop that is solved within the
 * sample, then mixes the stage outputs into four responses.
 */
#include "modules/kel/ladder.hpp"

#include <cmath>

namespace rovivev::modules::kel::ladder {

void Ladder::set_param(std::size_t knob, float value) {
    if (knobs_.set(knob, value))
        return;
    if (knob == 5)
        bass_ = numeric::clamp(value, 0.0f, 1.0f);
}

void Ladder::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float f = knobs_.cutoff(in[1], in[2], ctx);
    const float g = std::tan(pi * f * ctx.dt);
    const float G = g / (1.0f + g);
    const float k = 4.8f * knobs_.res;

    const float drive = 1.0f + 4.0f * knobs_.drive;
    // Feedback lowers the pass-band gain, so the input is raised along with it: at res 1 and bass
    // 1, k is 4.8 and this gain 3.4.
    const float bass = 1.0f + 0.5f * k * bass_;
    const float x = numeric::finite_or_zero(in[0]) * drive;

    // Solve the feedback loop for the ladder's input, then saturate it.
    const float S = (G * G * G * s1_ + G * G * s2_ + G * s3_ + s4_) / (1.0f + g);
    float u = (bass * x - k * S) / (1.0f + k * G * G * G * G);
    u = 10.0f * std::tanh(u / 10.0f);

    // Each stage gives y = G * w + s / (1 + g). S above assumes this form and the states from
    // before the update, so it has to be computed first.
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
    // The weights of this tap and of the next sum to 0, so a settled constant input cancels in
    // both.
    out[2] = 4.0f * r * (y2 - 2.0f * y3 + y4);
    out[3] = r * (u - 4.0f * y1 + 6.0f * y2 - 4.0f * y3 + y4);
}

} // namespace rovivev::modules::kel::ladder
