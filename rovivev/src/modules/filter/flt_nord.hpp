/*
 * Holds two filter sections, the shared knobs and the extra controls for linear FM, resonance
 * modulation and type. tick chooses from the slope and type whether one or both sections run.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/filter/pitch.hpp"
#include "modules/filter/section.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::filter::flt_nord {

// A state-variable filter of four types, 12 or 24 dB, with linear FM and
// resonance modulation.
class FltNord final : public module::Module {
public:
    std::size_t n_in() const override { return 5; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    // Both sections are cleared, including one that the current slope leaves idle.
    void reset() override { first_ = second_ = {}; }
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    // A single-section setting uses second_, and first_ then keeps its old state.
    Section first_, second_;
    SvfKnobs knobs_;
    float fm_lin_ = 0.0f;
    float res_mod_ = 0.0f;
    CutoffCache cache_;
    Type type_ = Type::lowpass;
};

} // namespace rovivev::modules::filter::flt_nord
