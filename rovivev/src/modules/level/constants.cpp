/*
 * Turns level knobs into signal values through one shared law, constant_value. Constant works its
 * output out when a knob changes and then only copies it, while ConstSw and LevAdd apply the law
 * on each tick.
 */
#include "modules/level/constants.hpp"

#include "modules/common/level_law.hpp"

#include <algorithm>

namespace rovivev::modules::level {

float constant_value(float v, bool unipolar) {
    // The top step is set apart because neither formula reaches 0.25 there: 127/512 is about 0.248
    // and 63/256 about 0.246.
    if (v >= 127.0f)
        return 0.25f;
    return unipolar ? v / 512.0f : (v - 64.0f) / 256.0f;
}

void constant::Constant::set_param(std::size_t knob, float value) {
    if (knob == 0)
        level_ = value;
    else if (knob == 1)
        unipolar_ = value >= 0.5f;
    else
        return;
    // Both knobs feed the cached value, so a change to either must recompute it; tick and
    // tick_frames read nothing else.
    value_ = constant_value(level_, unipolar_);
}

void const_sw_t::ConstSw::set_param(std::size_t knob, float value) {
    if (knob == 0)
        value_ = value;
    else if (knob == 1)
        on_ = value >= 0.5f;
    else if (knob == 2)
        unipolar_ = value >= 0.5f;
}

void constant::Constant::tick_frames(std::span<const float* const>, std::span<float* const> out,
                                     const module::Frames& frames, const Context&) {
    std::fill_n(out[0], frames.count, value_);
}

void const_sw_t::ConstSw::tick(std::span<const float>, std::span<float> out, const Context&) {
    out[0] = on_ ? constant_value(value_, unipolar_) : 0.0f;
}

KEL_FRAMES_BY_TICK(const_sw_t::ConstSw, 0, 1)

void lev_add::LevAdd::set_param(std::size_t knob, float value) {
    if (knob == 0)
        offset_ = value;
    else if (knob == 1)
        unipolar_ = value >= 0.5f;
}

void lev_add::LevAdd::tick(std::span<const float> in, std::span<float> out, const Context&) {
    out[0] = common::legacy_clamp(in[0] + constant_value(offset_, unipolar_));
}

KEL_FRAMES_BY_TICK(lev_add::LevAdd, 1, 1)

} // namespace rovivev::modules::level
