#pragma once

// "ClkGen": a clock generator with 24 and 4 pulses per beat and a sync pulse,
// running at its own tempo or following the engine's beat position.

#include "rovivev/module.hpp"

namespace rovivev::modules::seq::clk_gen {

class ClkGen final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 4; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    double tempo_ = 120.0; // BPM
    double swing_ = 0.0;
    double phase_ = -0x1p-23; // -1..1, one cycle per sync period
    double beat_reference_ = 0.0;
    int sync_exponent_ = 2; // a sync period of 2^n beats
    float last_reset_ = 0.0f;
    bool on_ = true;
    bool master_ = false;
};

} // namespace rovivev::modules::seq::clk_gen
