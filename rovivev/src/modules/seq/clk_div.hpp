#pragma once

// "ClkDiv": passes the first of every N clock pulses, or (toggle mode) a square
// wave at the clock frequency divided by N.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::seq::clk_div {

class ClkDiv final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;

private:
    unsigned n_ = 1;
    unsigned counter_ = 0;
    float last_clk_ = 0.0f;
    float last_rst_ = 0.0f;
    bool toggle_ = false;
};

} // namespace rovivev::modules::seq::clk_div
