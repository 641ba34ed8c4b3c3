/*
 * Limits a signal to a ceiling that an input can shift, on the upper side alone or on both sides
 * when shape_ is set; switched off, only the common clip applies.
 */
#include "modules/shaper/clip.hpp"

#include "modules/legacy/conventions.hpp"

#include <cmath>

namespace rovivev::modules::shaper::clip {

void Clip::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float x = in[0];
    if (!on_) {
        out[0] = legacy::clip(x);
        return;
    }
    // The floor of 1/128 keeps the ceiling above zero, so the two limits can't cross.
    float c = std::fmax(level_ - clip_mod_ * in[1], 1.0f / 128.0f);
    float y = std::fmin(x, c); // a NaN input gives c
    if (shape_)
        y = std::fmax(y, -c);
    out[0] = legacy::clip(y);
}

KEL_FRAMES_BY_TICK(Clip, 2, 1)

void Clip::set_param(std::size_t knob, float v) {
    switch (knob) {
    case 0:
        clip_mod_ = v;
        break;
    case 1:
        // Higher knob values clip harder: 0 gives 0.25 and 64 gives 0.125.
        level_ = (128.0f - v) / 512.0f;
        break;
    case 2:
        shape_ = legacy::flag(v);
        break;
    case 3:
        on_ = legacy::flag(v);
        break;
    default:
        break;
    }
}

void Clip::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(1, 1, 512.0f * clip_mod_ * in[1]);
}

} // namespace rovivev::modules::shaper::clip
