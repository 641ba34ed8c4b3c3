/*
 * Declares the plain oscillator, whose only running state is its phase; the rest is knob settings
 * and a pitch helper kept between ticks.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::osc::osc_a {

// A plain oscillator with six waves and pitch modulation.
class OscA final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    PitchKnobs pitch_;
    // Kept as a member because tick() calls it for each sample with the knobs, both inputs and the
    // voice's pitch.
    PitchMemo pitch_hz_;
    std::uint8_t wave_ = 2;
    bool on_ = true;
    double phase_ = 0.0;
};

} // namespace rovivev::modules::osc::osc_a
