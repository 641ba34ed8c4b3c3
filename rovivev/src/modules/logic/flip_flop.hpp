/*
 * One stored bit drives both outputs, the second being its inverse. tick applies the reset input
 * last, so it overrides the clock and the data input.
 */
#pragma once

// The legacy flip-flop: data (type 0) or toggle (type 1), with reset.

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::logic::flip_flop {

class FlipFlop final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_mode(std::size_t mode, std::uint8_t value) override {
        if (mode == 0)
            toggle_ = value != 0;
    }

private:
    // Starts at 0, so a clock that is already high on the first tick counts as an edge.
    float previous_ = 0.0f;
    bool toggle_ = false;
    bool q_ = false;
};

} // namespace rovivev::modules::logic::flip_flop
