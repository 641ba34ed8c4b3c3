/*
 * Scales one or two channels by stored gains, adds a chain input and clamps the sum. A knob change
 * updates the stored settings and recomputes the gains, so the level law does not run in tick. An
 * off button gives a gain of 0, which silences its channel but still lets the chain through.
 */
#include "modules/mixer/mix11.hpp"

namespace rovivev::modules::mixer {

using common::legacy_clamp;
using common::level_law;

namespace mix11a {

void Mix11A::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        level_ = value;
        break;
    case 1:
        on_ = value >= 0.5f;
        break;
    case 2:
        law_ = common::law_of(value);
        break;
    default:
        return;
    }
    // Worked out from all three stored values, so the knobs may arrive in any order and a level
    // set while off is kept for later.
    gain_ = on_ ? level_law(level_, law_) : 0.0f;
}

void Mix11A::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(gain_ * in[0] + in[1]);
}

KEL_FRAMES_BY_TICK(Mix11A, 2, 1)

} // namespace mix11a

void mix11s::Mix11S::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // The inherited gain_ scales both sides, so the stereo mixer needs no set_param of its own.
    out[0] = legacy_clamp(gain_ * in[0] + in[2]);
    out[1] = legacy_clamp(gain_ * in[1] + in[3]);
}

KEL_FRAMES_BY_TICK(mix11s::Mix11S, 4, 2)

namespace mix21a {

void Mix21A::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        level1_ = value;
        break;
    case 1:
        on1_ = value >= 0.5f;
        break;
    case 2:
        level2_ = value;
        break;
    case 3:
        on2_ = value >= 0.5f;
        break;
    case 4:
        law_ = common::law_of(value);
        break;
    default:
        return;
    }
    gain1_ = on1_ ? level_law(level1_, law_) : 0.0f;
    gain2_ = on2_ ? level_law(level2_, law_) : 0.0f;
}

void Mix21A::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = legacy_clamp(in[2] + in[0] * gain1_ + in[1] * gain2_);
}

void Mix21A::tick_frames(std::span<const float* const> in, std::span<float* const> out,
                         const module::Frames& frames, const Context&) {
    // The sum below keeps the order of additions in tick, because float results depend on that
    // order.
    const float g1 = gain1_;
    const float g2 = gain2_;
    const float* a = in[0];
    const float* b = in[1];
    const float* chain = in[2];
    float* y = out[0];
    for (std::size_t f = 0; f < frames.count; ++f)
        y[f] = legacy_clamp(chain[f] + a[f] * g1 + b[f] * g2);
}

} // namespace mix21a

} // namespace rovivev::modules::mixer
