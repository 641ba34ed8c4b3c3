/*
 * Knob and modulation add up to one signed fade value whose sign selects a side and whose size is
 * the gain. Fade12 sends one input to either of two outputs, and Fade21 takes one of two inputs.
 */
#include "modules/mixer/fade.hpp"

#include "modules/common/legacy_signal.hpp"

#include <cmath>

namespace rovivev::modules::mixer::fade {

using common::legacy_clamp;

void Fade::set_param(std::size_t knob, float value) {
    // Knob 64 is the centre, 0; the top is set to 0.125 because the formula would reach only
    // 63/512.
    if (knob == 0)
        position_ = value >= 127.0f ? 0.125f : (value - 64.0f) / 512.0f;
    else if (knob == 1)
        amount_ = value >= 127.0f ? 1.0f : value / 128.0f;
}

float Fade::fade(float mod) const {
    return legacy_clamp((amount_ * mod + position_) * 8.0f);
}

void Fade12::tick(std::span<const float> in, std::span<float> out, const Context&) {
    float a = fade(in[1]);
    float b = legacy_clamp(std::fabs(a) * in[0]);
    // At exactly 0 the gain is 0 and both outputs are silent.
    out[0] = a < 0.0f ? b : 0.0f;
    out[1] = a < 0.0f ? 0.0f : b;
}

KEL_FRAMES_BY_TICK(Fade12, 2, 2)

void Fade12::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // 512 undoes the position scale, giving knob steps.
    report(0, 1, amount_ * 512.0f * in[1]);
}

void Fade21::tick(std::span<const float> in, std::span<float> out, const Context&) {
    float a = fade(in[2]);
    out[0] = a < 0.0f ? legacy_clamp(-a * in[0]) : legacy_clamp(a * in[1]);
}

KEL_FRAMES_BY_TICK(Fade21, 3, 1)

void Fade21::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, 2, amount_ * 512.0f * in[2]);
}

} // namespace rovivev::modules::mixer::fade
