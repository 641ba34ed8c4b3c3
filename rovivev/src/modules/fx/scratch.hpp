#pragma once

// Turntable-style speed control on the pitch shifter's two-tap core: the
// speed glides towards its target and the output is silent when stopped.

#include "modules/common/frames_by_tick.hpp"
#include "modules/legacy/delay_line.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::fx::scratch {

class Scratch final : public module::Module {
public:
    static module::Box create(const Context& ctx);
    explicit Scratch(DelayLine line) : line_(std::move(line)) {}

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

    double smoothed_ratio() const { return smoothed_; }

private:
    DelayLine line_;
    double target_ = 0.03125;
    double ratio_mod_ = 0.0;
    double smoothed_ = 0.03125;
    double phase_ = 0.0;
    bool on_ = true;
    std::uint8_t delay_ = 2;
};

} // namespace rovivev::modules::fx::scratch
