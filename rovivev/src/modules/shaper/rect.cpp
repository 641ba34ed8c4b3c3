/*
 * Clips the input, then rectifies it in one of four ways, with no memory between samples; switched
 * off, it passes the clipped input.
 */
#include "modules/shaper/rect.hpp"

#include "modules/legacy/conventions.hpp"

#include <cmath>

namespace rovivev::modules::shaper::rect {

void Rect::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float x = legacy::clip(in[0]);
    if (!on_) {
        out[0] = x;
        return;
    }
    switch (type_) {
    case 0:
        // The half-wave types replace the unwanted sign with 0: here -0.1 gives 0 and 0.1 stays.
        out[0] = std::fmax(x, 0.0f);
        break;
    case 1:
        out[0] = std::fmin(x, 0.0f);
        break;
    case 2:
        out[0] = std::fabs(x);
        break;
    default:
        out[0] = -std::fabs(x);
        break;
    }
}

KEL_FRAMES_BY_TICK(Rect, 1, 1)

void Rect::set_param(std::size_t knob, float v) {
    if (knob == 0)
        type_ = legacy::byte_max(v, 3);
    else if (knob == 1)
        on_ = legacy::flag(v);
}

} // namespace rovivev::modules::shaper::rect
