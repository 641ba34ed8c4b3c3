/*
 * Declares the sequencer and what it keeps between ticks: the knob settings, its place in the
 * sequence and the timing of the clock. started_ tells running from waiting for a first clock, and
 * step_ counts only while it is set.
 */
#pragma once

// "kel/Seq": 16-step sequencer with gates, ratchets, directions and probability.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::kel::seq16 {

class Seq16 final : public module::Module {
public:
    static constexpr std::size_t max_steps = 16;

    explicit Seq16(float rate);

    // Clock, then reset.
    std::size_t n_in() const override { return 2; }
    // Step voltage, gate and end-of-cycle pulse, in that order.
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    // Random direction and gate probability draw from this one generator.
    void seed(std::uint32_t s) override { random_.seed(s); }
    std::size_t n_lights() const override { return max_steps; }
    void lights(std::span<float> out) override;

private:
    // The order is that of the Dir knob's choices. dir_ keeps the raw number, and one outside this
    // list plays forward.
    enum Dir : std::uint32_t { forward, back, ping, random };

    void clocked(const Context& ctx);

    std::uint32_t started_ = 0;
    // May lie beyond steps_ until the next clock after Steps is lowered, but stays below
    // max_steps, so the arrays can be indexed with it.
    std::uint32_t step_ = 0;
    std::array<bool, max_steps> gates_;
    std::array<float, max_steps> values_{};
    std::array<std::uint8_t, max_steps> ratchets_;
    std::uint32_t steps_ = 16;
    std::uint32_t dir_ = forward;
    float range_ = 1.0f;
    float prob_ = 1.0f;
    float width_ = 0.5f;
    float since_clock_ = 0.0f; // samples
    float period_;             // samples between the last two clocks
    Pulse eoc_;
    XorShift random_;
    // Used by the ping direction alone.
    bool going_forward_ = true;
    // Whether the current step's gate may sound; settled at the clock and held until the next.
    bool step_gate_ = false;
    Schmitt clock_;
    Schmitt reset_;
};

} // namespace rovivev::modules::kel::seq16
