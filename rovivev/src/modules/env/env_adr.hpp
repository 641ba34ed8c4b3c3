#pragma once

// "EnvADR": attack, then a fall that is either the decay (trigger mode, or
// gate mode without "DcyRel") or the release of a held top level.

#include "modules/common/frames_by_tick.hpp"
#include "modules/common/time_law.hpp"
#include "modules/env/gate.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::env::env_adr {

class EnvAdr final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override;

private:
    enum Stage : std::uint8_t { idle, attack, top, fall };

    void prepare(float rate);

    common::Curve attack_curve_, fall_curve_;
    double level_ = 0.0;
    float attack_ = 0.0f, fall_time_ = 54.0f;
    float prepared_rate_ = 0.0f;
    std::uint8_t out_type_ = 0;
    std::uint8_t shape_ = 0;
    Stage stage_ = idle;
    bool reset_on_trigger_ = false;
    bool gate_mode_ = true;
    bool keyboard_gate_ = true;
    bool hold_at_top_ = false;
    GateEdge gate_;
};

} // namespace rovivev::modules::env::env_adr
