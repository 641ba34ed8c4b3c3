/*
 * Amplifies the input and folds whatever passes -1 or 1 back inside, then scales the result down
 * again. The gain comes from a knob plus an input.
 */
#include "modules/shaper/wave_wrap.hpp"

#include "modules/legacy/conventions.hpp"

#include <cmath>

namespace rovivev::modules::shaper::wave_wrap {

void WaveWrap::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float x = in[0];
    if (!on_) {
        out[0] = legacy::clip(x);
        return;
    }
    float g = numeric::clamp(gain_ + 256.0f * wrap_mod_ * in[1], 1.0f, 64.0f);
    // The fold repeats every 4 units: an amplified 1.5 becomes 2.5, then 1.5 after the shift back,
    // and folds to 0.5.
    float r = std::fmod(x * g + 1.0f, 4.0f);
    if (r < 0.0f)
        r += 4.0f;
    r -= 1.0f;
    float t = r < 1.0f ? r : 2.0f - r;
    // Gain 1 leaves small signals unchanged; from gain 4 up the peak stays at 0.25.
    out[0] = legacy::clip(std::fmax(1.0f / g, 0.25f) * t);
}

KEL_FRAMES_BY_TICK(WaveWrap, 2, 1)

void WaveWrap::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        wrap_mod_ = v;
        break;
    case 1:
        gain_ = 1.0f + v * 127.0f / 256.0f;
        break;
    case 2:
        on_ = legacy::flag(v);
        break;
    default:
        break;
    }
}

void WaveWrap::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(1, 1, 256.0f * wrap_mod_ * in[1] * 256.0f / 127.0f);
}

} // namespace rovivev::modules::shaper::wave_wrap
