/*
 * Holds two independent all-pass chains, one per side, along with the settings and the LFO phase
 * that both share. Changing a knob leaves the states and the phase as they are.
 */
#pragma once

// "kel/Phaser": stereo all-pass phaser with feedback.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <array>
#include <cstdint>

namespace rovivev::modules::kel::phaser {

class Phaser final : public module::Module {
public:
    // Sizes the state arrays, so it must be at least the largest stage count that set_param can
    // select.
    static constexpr std::size_t max_stages = 12;

    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void set_connected(std::span<const bool> connected) override {
        r_patched_ = patched(connected, 1);
    }

private:
    // Const, because what a side changes is passed in by reference: its own states and its last
    // output.
    float side(float x, std::array<float, max_stages>& states, float& last, float lfo,
               const Context& ctx) const;

    std::uint32_t stages_ = 6;
    std::array<float, max_stages> left_{};
    std::array<float, max_stages> right_{};
    float last_left_ = 0.0f;
    float last_right_ = 0.0f;
    float rate_hz_ = 0.3f;
    float depth_ = 0.7f;
    float center_ = 700.0f;
    float feedback_ = 0.5f;
    float width_ = 0.5f;
    float mix_ = 0.5f;
    float phase_ = 0.0f;
    bool r_patched_ = false;
};

} // namespace rovivev::modules::kel::phaser
