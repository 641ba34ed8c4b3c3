#pragma once

// "ModAHD": a linear attack, a hold and a decay whose times follow modulation
// inputs. A trigger restarts it from the current level; a release does nothing.

#include "modules/common/frames_by_tick.hpp"
#include "modules/env/gate.hpp"
#include "rovivev/module.hpp"

#include <cstdint>
#include <limits>

namespace rovivev::modules::env::mod_ahd {

class ModAhd final : public module::Module {
public:
    std::size_t n_in() const override { return 6; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override;
    void knob_moves(std::span<const float> in, const Context& ctx,
                    module::KnobReport report) override;

private:
    enum Stage : std::uint8_t { attack, hold, decay };

    float offset_ = 0.0f, scale_ = 1.0f;
    double level_ = 0.0;
    double hold_phase_ = 0.0;
    double step_ = 0.0; // step per sample in attack and hold, factor in decay
    float prepared_knob_ = std::numeric_limits<float>::quiet_NaN();
    Stage prepared_stage_ = decay;
    float prepared_rate_ = std::numeric_limits<float>::quiet_NaN();
    float attack_ = 0.0f, hold_ = 32.0f, decay_ = 14.0f;
    float attack_amount_ = 0.0f, hold_amount_ = 0.0f, decay_amount_ = 0.0f;
    Stage stage_ = decay;
    bool keyboard_gate_ = true;
    GateEdge gate_;
};

} // namespace rovivev::modules::env::mod_ahd
