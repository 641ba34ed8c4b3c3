/*
 * Filters a white noise sample through a one-pole low-pass and makes up for the loss of level at
 * dark colours. The filter coefficient is worked out again only when the colour or the sample rate
 * changes.
 */
#include "modules/osc/noise.hpp"

#include "modules/legacy/conventions.hpp"

#include <cmath>
#include <numbers>

namespace rovivev::modules::osc::noise {

using legacy::clip;

void Noise::tick(std::span<const float>, std::span<float> out, const Context& ctx) {
    float white = register_.step();
    // Written as a negated equality so that the NaN marks of a new object count as a change and
    // the first tick fills in g_.
    if (!(color_ == cached_color_ && ctx.rate == cached_rate_)) {
        // Cutoff from 20 kHz at Color 0 down to 12 Hz at 127.
        double hz = 20000.0 * std::pow(0.0006, color_ / 127.0);
        g_ = static_cast<float>(std::exp(-2.0 * std::numbers::pi * hz / ctx.rate));
        cached_color_ = color_;
        cached_rate_ = ctx.rate;
    }
    y_ = clip(0.25f * (1.0f - g_) * white + g_ * y_);
    // The make-up gain grows with the cube of the colour: 1 at 0, 5 at 64 and about 32 at 127.
    // Only the output is muted when off; the register and filter keep moving.
    out[0] = on_ ? clip((1.0f + color_ * color_ * color_ / 65536.0f) * y_) : 0.0f;
}

KEL_FRAMES_BY_TICK(Noise, 0, 1)

void Noise::set_param(std::size_t knob, float v) {
    if (knob == 0)
        color_ = v;
    else if (knob == 1)
        on_ = legacy::flag(v);
}

} // namespace rovivev::modules::osc::noise
