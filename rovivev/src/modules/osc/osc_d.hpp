/*
 * Declares an oscillator with a single input, set partly by knobs and partly by a mode.
 */
#pragma once

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::osc::osc_d {

// The simplest oscillator: pitch input only; its wave is a mode.
class OscD final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void set_mode(std::size_t mode, std::uint8_t value) override;
    void reset() override;

private:
    PitchKnobs pitch_;
    PitchMemo pitch_hz_;
    // Set by mode 0 alone; reset() leaves it as it is.
    std::uint8_t wave_ = 2;
    bool on_ = true;
    // Double precision, since a small step is added to it at each sample.
    double phase_ = 0.0;
};

} // namespace rovivev::modules::osc::osc_d
