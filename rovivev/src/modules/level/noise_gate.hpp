#pragma once

// The legacy noise gate: opens above a threshold, closes below three quarters
// of it, with attack and release envelopes on the gain.

#include "modules/common/frames_by_tick.hpp"
#include "modules/common/level_law.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::level::noise_gate {

// Knobs 0 "Thresh", 1 "Attack", 2 "Release", 3 "On"; outputs Out, Env.
class NoiseGate final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    KEL_TICKS_FRAMES;
    void set_param(std::size_t knob, float value) override;

private:
    void prepare(float rate);

    double attack_add_ = 0.0;
    double attack_factor_ = 1.0;
    double release_add_ = 0.0;
    double release_factor_ = 1.0;
    std::int64_t threshold_ = 20 << 14;
    common::Follower follower_{0.0f, 40.0f};
    double gain_ = 0.0;
    float attack_ = 0.0f;
    float release_ = 64.0f;
    float prepared_rate_ = 0.0f;
    bool on_ = true;
    bool gate_ = false;
    bool previous_gate_ = false;
    bool opening_ = false;
};

// Seconds of the attack (0.25 ms to 0.1 s) and release (0.5 ms to 1 s) knobs.
double gate_attack_time(float attack);
double gate_release_time(float release);

} // namespace rovivev::modules::level::noise_gate
