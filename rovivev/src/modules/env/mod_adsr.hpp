#pragma once

// "ModADSR": an ADSR with a linear attack whose times and sustain level follow
// modulation inputs.

#include "modules/common/frames_by_tick.hpp"
#include "modules/env/gate.hpp"
#include "rovivev/module.hpp"

#include <cstdint>
#include <limits>

namespace rovivev::modules::env::mod_adsr {

class ModAdsr final : public module::Module {
public:
    std::size_t n_in() const override { return 7; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    enum Stage : std::uint8_t { attack, decay, release };

    double step_ = 0.0;   // the attack's step per sample
    double factor_ = 1.0; // the decay or release factor per sample
    float prepared_knob_ = std::numeric_limits<float>::quiet_NaN();
    Stage prepared_stage_ = release;
    float prepared_rate_ = std::numeric_limits<float>::quiet_NaN();
    double level_ = 0.0;
    float attack_ = 0.0f, decay_ = 54.0f, release_ = 14.0f;
    float attack_amount_ = 0.0f, decay_amount_ = 0.0f, release_amount_ = 0.0f;
    float sustain_ = 100.0f / 128.0f;
    float sustain_mod_ = 0.0f;
    std::uint8_t out_type_ = 0;
    Stage stage_ = release;
    bool keyboard_gate_ = true;
    GateEdge gate_;
};

} // namespace rovivev::modules::env::mod_adsr
