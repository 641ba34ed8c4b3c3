/*
 * Control-driven switches compare the Ctrl input with levels that set_param has already scaled
 * from knob units. Each tick makes that comparison afresh, so nothing carries over between
 * samples.
 */
#include "modules/switch/value_switch.hpp"

#include "modules/common/level_law.hpp"

#include <cmath>

namespace rovivev::modules::switches {

using common::legacy_clamp;

float matching_value(float knob) {
    // A knob at 62.9 gives 62/256; NaN and negatives give 0.
    return knob >= 63.0f ? 0.25f : std::floor(std::fmax(knob, 0.0f)) / 256.0f;
}

namespace {

bool matches(float ctrl, float value) {
    // The tolerance is half a 1/256 knob step, inclusive; a NaN ctrl never matches.
    return std::fabs(ctrl - value) <= 1.0f / 512.0f;
}

} // namespace

void ValSw1::tick(std::span<const float> in, std::span<float> out, const Context&) {
    bool match = matches(in[1], value_);
    float v = legacy_clamp(in[0]);
    out[0] = match ? v : 0.0f;
    out[1] = match ? 0.0f : v;
}

KEL_FRAMES_BY_TICK(ValSw1, 2, 2)

void ValSw2::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(matches(in[2], value_) ? in[1] : in[0]);
}

KEL_FRAMES_BY_TICK(ValSw2, 3, 1)

void WindSw::set_param(std::size_t knob, float value) {
    // 40 gives 40/512 = 0.078125, the default lower bound.
    float bound = value >= 127.0f ? 0.25f : value / 512.0f;
    if (knob == 0)
        lower_ = bound;
    else if (knob == 1)
        upper_ = bound;
}

void WindSw::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // Both bounds are inclusive. If lower_ exceeds upper_, the window is empty.
    bool inside = lower_ <= in[1] && in[1] <= upper_;
    out[0] = inside ? legacy_clamp(in[0]) : 0.0f;
    out[1] = common::logic(inside);
}

KEL_FRAMES_BY_TICK(WindSw, 2, 2)

} // namespace rovivev::modules::switches
