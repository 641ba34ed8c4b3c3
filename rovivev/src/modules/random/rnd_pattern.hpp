#pragma once

// "RndPattern": a loop of "Loop" + 1 random values (or triggers) that a pattern
// and a bank number choose; the same numbers replay the same loop.

#include "modules/common/frames_by_tick.hpp"
#include "modules/random/fixed24.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::random::rnd_pattern {

class RndPattern final : public module::Module {
public:
    RndPattern();
    std::size_t n_in() const override { return 5; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    std::int64_t pattern_ = 0;
    std::int64_t bank_ = 0;
    std::int64_t loop_ = 15;
    std::int64_t threshold_ = max24;
    std::int64_t depth_ = 0;
    std::int64_t g_ = max24;
    std::int64_t gain_ = 2048;
    std::int64_t filter_ = 0;
    std::int64_t state_ = -1100073;
    std::int64_t loop_counter_ = 0;
    std::int64_t value_ = 0;
    OutScale out_;
    bool on_ = true;
    float last_clk_ = 0.0f;
    float last_rst_ = 0.0f;
    bool triggers_ = false;
};

} // namespace rovivev::modules::random::rnd_pattern
