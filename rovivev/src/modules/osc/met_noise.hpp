/*
 * Declares the metallic noise source, whose knobs, phases and filter memory are all 64-bit
 * integers so that products of two 24-bit values fit before they are shifted down.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::osc::met_noise {

// Metallic noise in 24-bit fixed point: six square oscillators at fixed
// inharmonic ratios, summed and passed through eight high-pass sections.
class MetNoise final : public module::Module {
public:
    // Spreads the six phases from the start; without it they would all begin at 0.
    MetNoise() { seed(1); }

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t n) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

    const std::array<std::int64_t, 6>& phases() const { return phases_; }

private:
    // Colour and frequency run from 0 to 2^21, so 2^20 is knob step 64. The two modulation amounts
    // are on another scale, 2^16 for each step.
    std::int64_t color_ = std::int64_t{1} << 20;
    std::int64_t freq_ = std::int64_t{1} << 20;
    std::int64_t freq_mod_ = 0;
    std::int64_t color_mod_ = 0;
    std::array<std::int64_t, 6> phases_{};
    // One state for each high-pass section, in the order the signal passes them.
    std::array<std::int64_t, 8> states_{};
    bool on_ = true;
};

} // namespace rovivev::modules::osc::met_noise
