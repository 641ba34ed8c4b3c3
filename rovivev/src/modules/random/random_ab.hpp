#pragma once

// "RandomA" and "RandomB": random values at an LFO rate, each a step of the
// random walk from the last, smoothed by an edge filter.

#include "modules/common/frames_by_tick.hpp"
#include "modules/random/fixed24.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::random::random_ab {

// The per-sample engine both kinds share.
struct Core {
    double phase = 0.0;
    std::int64_t state = 0; // the clocked generator
    std::int64_t g = max24;
    std::int64_t gain = 2048;
    std::int64_t filter = 0;
    std::int64_t target = 0;
    std::uint64_t seed_state = 1; // a SplitMix64 generator for free-running starts
    float y = 0.0f, v = 0.0f;     // the edge filter
    bool start_pending = true;

    void set_step(int k);
    // Chooses the phase and the first target: mode 0 from the start seed, mode 1
    // from the graph's sample count.
    void start(float f, bool locked, const Context& ctx);
    // One sample at frequency f; returns the 24-bit value.
    std::int64_t tick(float f, unsigned edge, bool locked, const Context& ctx);
};

// The warm-up draws of a start at coefficient g: enough for the walk to forget
// its origin.
std::uint64_t warm_up(std::int64_t g);

class RandomA : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { core_.seed_state = s; }
    void reset() override { core_.start_pending = true; }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

protected:
    float frequency(float steps, const Context& ctx) const;

    std::uint8_t edge_ = 4;
    OutScale out_;
    bool on_ = true;
    Core core_;
    float rate_ = 64.0f;
    std::uint8_t range_ = 1;
    bool locked_ = false;
};

class RandomB final : public RandomA {
public:
    std::size_t n_in() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    float keyboard_ = 0.0f;
    float rate_mod_ = 0.0f;
};

} // namespace rovivev::modules::random::random_ab
