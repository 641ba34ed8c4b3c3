/*
 * Declares a phase-modulated oscillator with four inputs and one output; its knobs and wave mode
 * are kept apart from the running phase and sync level, which are what reset clears.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::osc::osc_pm {

// A sine or triangle oscillator whose read-out phase is modulated.
class OscPM final : public module::Module {
public:
    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void reset() override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    PitchKnobs pitch_;
    PitchMemo pitch_hz_;
    // At 0 the modulation input has no effect until the knob is moved.
    float pm_amount_ = 0.0f;
    std::uint8_t wave_ = 0;
    bool on_ = true;
    // Holds the unmodulated phase in cycles; the modulated one exists just within a tick.
    double phase_ = 0.0;
    float prev_sync_ = 0.0f;
};

} // namespace rovivev::modules::osc::osc_pm
