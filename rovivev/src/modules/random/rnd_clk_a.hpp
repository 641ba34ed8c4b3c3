#pragma once

// "RndClkA": a new random value, a step of the random walk, on every clock or
// when "Dice" is switched on.

#include "modules/common/frames_by_tick.hpp"
#include "modules/random/clock_seed.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::random::rnd_clk_a {

class RndClkA final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { seeds_.seed(s); }
    void set_connected(std::span<const bool> connected) override;

private:
    ClockSeed seeds_;
    bool locked_ = false;
    OutScale out_;
    bool active_ = true;
    std::int64_t g_ = max24;
    std::int64_t gain_ = 2048;
    std::int64_t filter_ = 0;
    std::int64_t state_ = 0;
    std::int64_t target_ = 0;
    float last_clk_ = 0.0f;
    float last_rst_ = 0.0f;
    bool dice_ = false;
    bool dice_pending_ = false;
    bool started_ = false;
};

} // namespace rovivev::modules::random::rnd_clk_a
