#pragma once

// "EnvADSR": attack, decay to the sustain level while the gate is held, release.

#include "modules/common/frames_by_tick.hpp"
#include "modules/common/time_law.hpp"
#include "modules/env/gate.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::env::env_adsr {

class EnvAdsr final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    bool ticks_voices() const override { return true; }
    bool tick_voices(std::span<Module* const> voices,
                     std::span<const module::VoiceRun> runs) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override;

private:
    enum Stage : std::uint8_t { idle, attack, decay, release };

    // The levels of N voices' runs, worked side by side.
    template <std::size_t N> struct Run;

    void prepare(float rate);
    // A bit for each of the n frames whose gate differs from the frame before.
    std::uint64_t gate_edges(const float* gate_in, std::span<const float> key_gates,
                             std::size_t n) const;
    // The outputs of n frames from the levels a run worked out.
    void write_outputs(const double* levels, std::span<const float* const> in,
                       std::span<float* const> out, std::size_t n) const;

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
