#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/conventions.hpp"
#include "rovivev/module.hpp"

#include <limits>

namespace rovivev::modules::osc::osc_perc {

// A decaying sine resonator struck by a trigger, with a click blend and a
// punch that doubles the pitch for the first half cycle.
class OscPerc final : public module::Module {
public:
    OscPerc() { pitch_.kbt = false; }

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

    float decay_coefficient() const { return coefficient_; }

private:
    static constexpr float unset = std::numeric_limits<float>::quiet_NaN();

    PitchKnobs pitch_;
    PitchMemo pitch_hz_;
    float decay_ = 64.0f;
    float click_ = 0.5f;
    float b_ = 0.0f; // sine part
    float c_ = 0.0f; // cosine part
    float e_ = 0.0f; // output filter
    float punch_phase_ = 1.0f;
    float prev_trig_ = 0.0f;
    float coefficient_ = 1.0f;
    float cached_decay_ = unset;
    float cached_rate_ = unset;
    bool punch_ = false;
    bool on_ = true;
};

// The per-sample decay of a Decay knob value at the 96 kHz reference rate.
float decay_at_reference(float decay);

} // namespace rovivev::modules::osc::osc_perc
