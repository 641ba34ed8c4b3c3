/*
 * Three shapers turn each sample straight into outputs, with no memory beyond their knobs. The
 * first looks up an offset and a scale by two knobs, the second turns the distance from a break
 * point into an exponential gain, and the third sorts two inputs. All of them bound their results
 * to the legacy range.
 */
#include "modules/level/shape.hpp"

#include "modules/common/level_law.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::modules::level {

using common::legacy_clamp;

namespace lev_conv {

namespace {

struct Map {
    float offset;
    float scale;
};

// By input type (bipolar, positive, negative) and output type (positive,
// positive inverted, negative, negative inverted, bipolar, bipolar inverted).
constexpr Map maps[3][6] = {
    {{0.125f, 0.5f},
     {0.125f, -0.5f},
     {-0.125f, 0.5f},
     {-0.125f, -0.5f},
     {0.0f, 1.0f},
     {0.0f, -1.0f}},
    {{0.0f, 1.0f}, {0.25f, -1.0f}, {-0.25f, 1.0f}, {0.0f, -1.0f}, {-0.25f, 2.0f}, {0.25f, -2.0f}},
    {{0.25f, 1.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}, {-0.25f, -1.0f}, {0.25f, 2.0f}, {-0.25f, -2.0f}},
};

} // namespace

void LevConv::set_param(std::size_t knob, float value) {
    // The caps keep both indexes inside the 3 by 6 table, so tick can look up without a check.
    if (knob == 0)
        out_type_ = std::min(numeric::sat_cast<unsigned>(value), 5u);
    else if (knob == 1)
        in_type_ = std::min(numeric::sat_cast<unsigned>(value), 2u);
}

void LevConv::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // Input type 1 with output type 4 doubles and shifts: 0 becomes -0.25 and 0.25 stays 0.25.
    const Map& m = maps[in_type_][out_type_];
    out[0] = legacy_clamp(m.scale * in[0] + m.offset);
}

KEL_FRAMES_BY_TICK(LevConv, 1, 1)

} // namespace lev_conv

namespace lev_scaler {

void LevScaler::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        left_ = value;
        break;
    case 1:
        break_point_ = value;
        break;
    case 2:
        right_ = value;
        break;
    case 3:
        keyboard_ = value >= 0.5f;
        break;
    default:
        break;
    }
}

void LevScaler::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float k = keyboard_ ? ctx.pitch : 0.0f;
    float e = 256.0f * (k + in[0]) - (break_point_ - 64.0f); // semitones above the break point
    // Either side knob above 64 raises the level away from the break point. Right 127 at e = 12
    // gives 63 x 0.02114336 x 12, about 16; left 127 at e = -12 gives the same, as both signs
    // flip.
    float slope = e >= 0.0f ? right_ - 64.0f : 64.0f - left_;
    float s = numeric::clamp(slope * 0.02114336f * e, -128.0f, 95.0f);
    float level = std::fmin(0.25f * std::exp2(s / 12.0f), common::legacy_top);
    // With s at 0 the level is 0.25, which the factor 4 below turns into a gain of 1.
    out[0] = level;
    out[1] = legacy_clamp(4.0f * level * in[1]);
}

KEL_FRAMES_BY_TICK(LevScaler, 2, 2)

} // namespace lev_scaler

void min_max::MinMax::tick(std::span<const float> in, std::span<float> out, const Context&) {
    const float a = in[0], b = in[1];
    out[0] = legacy_clamp(a < b ? a : b);
    out[1] = legacy_clamp(a > b ? a : b);
}

KEL_FRAMES_BY_TICK(min_max::MinMax, 2, 2)

} // namespace rovivev::modules::level
