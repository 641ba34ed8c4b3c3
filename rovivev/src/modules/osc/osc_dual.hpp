/*
 * Declares an oscillator module with five inputs and one output, keeping its knob settings beside
 * the phase and edge state that has to last from one tick to the next.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::osc::osc_dual {

// A square, a saw and a sub-octave square from one phase, mixed.
class OscDual final : public module::Module {
public:
    std::size_t n_in() const override { return 5; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    PitchKnobs pitch_;
    PitchMemo pitch_hz_;
    // The default levels of 1, 0 and 0 leave the square as the one part that sounds.
    float sqr_level_ = 1.0f;
    float pw_mod_ = 0.0f;
    float saw_level_ = 0.0f;
    float saw_phase_ = 0.0f;
    float sub_level_ = 0.0f;
    float sqr_pw_ = 0.0f;
    float phase_mod_ = 0.0f;
    bool on_ = true;
    bool soft_sqr_ = false;
    // Counted in cycles, 0.75 here is 0.5 in the oscillator's second cycle; the reverse cannot be
    // worked out from the oscillator phase alone.
    double sub_phase_ = 0.0; // runs at half the oscillator frequency
    float prev_sync_ = 0.0f;
    float soft_ = 0.0f;
};

} // namespace rovivev::modules::osc::osc_dual
