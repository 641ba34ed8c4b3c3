/*
 * Keeps the knob settings and whether the control input is connected, which together decide the
 * gain in tick.
 */
#pragma once

// "kel/VCA": amplifier with a linear or a 60 dB exponential response.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::vca {

class Vca final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void set_connected(std::span<const bool> connected) override {
        cv_patched_ = patched(connected, 1);
    }

private:
    float level_ = 1.0f;
    bool exp_ = false;
    // Needed to tell an unpatched control input, which counts as fully open, from a patched one at
    // 0 V, which closes the amplifier.
    bool cv_patched_ = false;
};

} // namespace rovivev::modules::kel::vca
