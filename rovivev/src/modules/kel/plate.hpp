#pragma once

// "kel/Plate": plate reverb of the Dattorro figure-eight tank. Lengths are given
// at the reference rate of 29761 Hz and scaled to the engine's rate.

#include "modules/kel/conventions.hpp"
#include "modules/kel/delay_line.hpp"
#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::kel::plate {

inline constexpr float reference_rate = 29761.0f;

// One half of the tank: a modulated all-pass, a delay, a damping low-pass, a
// second all-pass and a second delay.
class Branch {
public:
    // `scale` is rate / reference rate; throws std::bad_alloc without memory.
    Branch(const std::array<float, 4>& nominal, float scale);

    void run(float x, float size, float mod, float decay, float diffusion, float damp);

    const DelayLine& line(std::size_t i) const { return lines_[i]; }
    float last() const { return last_; }

private:
    std::array<DelayLine, 4> lines_;
    std::array<float, 4> nominal_;
    float damp_state_ = 0.0f;
    float last_ = 0.0f;
};

class Plate final : public module::Module {
public:
    explicit Plate(const Context& ctx);

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void set_connected(std::span<const bool> connected) override {
        r_patched_ = patched(connected, 1);
    }

private:
    DelayLine pre_delay_line_;
    std::array<DelayLine, 4> diffusers_;
    Branch a_;
    Branch b_;
    MixGains mix_ = MixGains::of(0.3f);
    float pre_delay_ = 0.01f; // s
    float size_ = 1.0f;
    float decay_ = 0.6f;
    float damping_coef_;
    float mod_depth_ = 8.0f; // samples at the reference rate
    float scale_;            // rate / reference rate
    float smoothed_size_ = 1.0f;
    float size_smoothing_;
    float phase_ = 0.0f;
    float rate_;
    bool r_patched_ = false;
};

} // namespace rovivev::modules::kel::plate
