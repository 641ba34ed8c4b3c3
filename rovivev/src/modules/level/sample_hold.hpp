#pragma once

// Legacy sample-and-hold ("sH") and track-and-hold ("TH").

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::level::sample_hold {

// Takes "In" on each rising edge of "Clk".
class SampleHold final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;

private:
    float previous_ = 0.0f;
    float held_ = 0.0f;
};

// Follows "In" while "Hold" is high and keeps the last value while it is low.
class TrackHold final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;

private:
    float held_ = 0.0f;
};

} // namespace rovivev::modules::level::sample_hold
