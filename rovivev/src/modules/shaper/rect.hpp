#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::shaper::rect {

// Four rectifiers: positive or negative half, full wave up or down.
class Rect final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    bool on_ = true;
    std::uint8_t type_ = 0;
};

} // namespace rovivev::modules::shaper::rect
