/*
 * Holds three kinds of state: knob settings, the generator and walk that clocks advance, and the
 * previous input levels used to find edges.
 */
#pragma once

// "RndClkB": a new random value on every clock, with a modulated step size and
// a choice of two generators ("Character").

#include "modules/common/frames_by_tick.hpp"
#include "modules/random/clock_seed.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::random::rnd_clk_b {

class RndClkB final : public module::Module {
public:
    RndClkB();
    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void seed(std::uint32_t s) override { seeds_.seed(s); }
    void set_connected(std::span<const bool> connected) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    ClockSeed seeds_;
    bool locked_ = false;
    OutScale out_;
    bool on_ = true;
    // Step level and depth share one scale, 65536 per knob step, so that tick can add the
    // modulation directly.
    std::int64_t step_level_ = max24;
    std::int64_t depth_ = 0;
    // The coefficient and gain are zero only until the first tick, which computes both before any
    // walk uses them.
    std::int64_t g_ = 0;
    std::int64_t gain_ = 0;
    std::int64_t filter_ = 0;
    std::int64_t state_ = 0;
    std::int64_t target_ = 0;
    float last_clk_ = 0.0f;
    float last_rst_ = 0.0f;
    bool shift_register_ = false;
    // Set by the first tick; until then a mode change must not seed the walk.
    bool started_ = false;
};

} // namespace rovivev::modules::random::rnd_clk_b
