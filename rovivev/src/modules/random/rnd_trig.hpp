/*
 * Keeps a generator state, a threshold with its modulation depth, and the pulse currently passed
 * on; draws are compared directly, with no random walk in between.
 */
#pragma once

// "RndTrig": passes each clock pulse with a probability.

#include "modules/common/frames_by_tick.hpp"
#include "modules/random/clock_seed.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::random::rnd_trig {

class RndTrig final : public module::Module {
public:
    RndTrig();
    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { seeds_.seed(s); }
    void set_connected(std::span<const bool> connected) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    ClockSeed seeds_;
    bool locked_ = false;
    OutScale out_;
    bool on_ = true;
    // The constructor replaces this with the converted default knob value.
    std::int64_t threshold_ = 0;
    std::int64_t depth_ = 0;
    std::int64_t state_ = 0;
    // Holds the decision of the last clock edge while the clock is high, then returns to 0.
    std::int64_t value_ = 0;
    float last_clk_ = 0.0f;
    float last_rst_ = 0.0f;
    bool started_ = false;
};

} // namespace rovivev::modules::random::rnd_trig
