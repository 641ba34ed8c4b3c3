/*
 * Declares the oscillator with FM, sync and shape inputs; the phase and the last sync sample carry
 * over between ticks and are cleared by reset().
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::osc::osc_b {

// The fullest basic oscillator: FM, sync and a shape knob for the pulse and
// the saw pair.
class OscB final : public module::Module {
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
    // Const and free of side effects, so it can be called for a knob report without disturbing the
    // sound.
    FmHz frequency(std::span<const float> in, const Context& ctx) const;

    PitchKnobs pitch_;
    float fm_amount_ = 0.0f;
    float shape_ = 0.0f;
    float shape_mod_ = 0.0f;
    // Values 0 to 2 pick a basic wave, 3 the pulse and the rest the saw pair.
    std::uint8_t wave_ = 2;
    bool on_ = true;
    bool fm_track_ = false;
    double phase_ = 0.0;
    float prev_sync_ = 0.0f;
};

} // namespace rovivev::modules::osc::osc_b
