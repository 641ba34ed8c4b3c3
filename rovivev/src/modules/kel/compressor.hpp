/*
 * Declares the compressor's knob values, the coefficients derived from them and the reduction that
 * tick smooths from sample to sample.
 */
#pragma once

// "kel/Compressor": stereo feed-forward compressor with soft knee and sidechain.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::compressor {

class Compressor final : public module::Module {
public:
    explicit Compressor(float rate);

    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void set_connected(std::span<const bool> connected) override {
        r_patched_ = patched(connected, 1);
        side_patched_ = patched(connected, 2);
    }

private:
    void update_coefficients();

    float thresh_ = -12.0f; // dB
    float ratio_ = 4.0f;
    float attack_ = 0.005f; // s
    float release_ = 0.15f; // s
    float knee_ = 6.0f;     // dB
    float makeup_ = 0.0f;   // dB
    float mix_ = 1.0f;
    // Both are derived from attack_, release_ and rate_, so a change to any of these must be
    // followed by update_coefficients.
    float attack_coef_ = 0.0f;
    float release_coef_ = 0.0f;
    // Positive values mean quieter; makeup_ is not included, so the third output shows the
    // compression alone.
    float reduction_ = 0.0f; // dB
    float rate_;
    // While false, the left input also feeds the right channel.
    bool r_patched_ = false;
    bool side_patched_ = false;
};

} // namespace rovivev::modules::kel::compressor
