#pragma once

// "kel/Delay": stereo or ping-pong delay, free or synced to the tempo, with a
// tone control in its feedback path.

#include "modules/kel/conventions.hpp"
#include "modules/kel/delay_line.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::kel::delay {

class Delay final : public module::Module {
public:
    // Lines for 4 s at the context's rate; throws std::bad_alloc without memory.
    explicit Delay(const Context& ctx);

    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void set_connected(std::span<const bool> connected) override {
        r_patched_ = patched(connected, 1);
    }

    std::size_t line_size() const { return left_.size(); }

private:
    DelayLine left_;
    DelayLine right_;
    std::uint32_t division_ = 13; // "1/8 ."
    MixGains mix_ = MixGains::of(0.3f);
    float tone_l_ = 0.0f;
    float tone_r_ = 0.0f;
    float hp_l_ = 0.0f;
    float hp_r_ = 0.0f;
    float time_ = 0.375f;
    float feedback_ = 0.4f;
    float smoothed_ = -1.0f; // samples; negative until the first sample
    float smoothing_;
    float tone_coef_ = 1.0f;
    float hp_coef_;
    float rate_;
    bool sync_ = false;
    bool ping_pong_ = false;
    bool r_patched_ = false;
};

} // namespace rovivev::modules::kel::delay
