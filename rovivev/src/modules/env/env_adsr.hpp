#pragma once

// "EnvADSR": attack, decay to the sustain level while the gate is held, release.

#include "modules/common/time_law.hpp"
#include "modules/env/gate.hpp"
#include "modules/common/frames_by_tick.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::env::env_adsr {

class EnvAdsr final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;
    void reset() override;

private:
    enum Stage : std::uint8_t { idle, attack, decay, release };

    void prepare(float rate);

    common::Curve attack_curve_, decay_curve_, release_curve_;
    double sustain_ = 100.0 / 128.0;
    double level_ = 0.0;
    float attack_ = 0.0f, decay_ = 54.0f, release_ = 14.0f;
    float prepared_rate_ = 0.0f;
    std::uint8_t out_type_ = 0;
    std::uint8_t shape_ = 0;
    Stage stage_ = idle;
    bool keyboard_gate_ = true;
    bool reset_on_trigger_ = false;
    GateEdge gate_;
};

} // namespace rovivev::modules::env::env_adsr
