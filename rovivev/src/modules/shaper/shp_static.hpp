/*
 * Declares a shaper whose only state is its two settings, so each output sample depends on the
 * current input alone.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::shaper::shp_static {

// Four fixed polynomial curves in 24-bit fixed point.
class ShpStatic final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    // Index into the four-entry curve table, capped at 3 by set_param; it starts on 2a - 4a^2.
    unsigned curve_ = 1;
    bool on_ = true;
};

} // namespace rovivev::modules::shaper::shp_static
