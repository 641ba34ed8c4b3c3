/*
 * Crossfades between the first input and its product with the second, keeping no signal state
 * between samples.
 */
#pragma once

// "kel/Ring": ring modulator; two 5 V signals multiply to 5 V.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::ring {

class Ring final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) override {
        const float x = in[0];
        // With inputs 4 and -5 the product is -4, so a mix of 0.5 gives 4 + 0.5 * (-8) = 0.
        out[0] = x + mix_ * (x * in[1] / 5.0f - x);
    }
    void set_param(std::size_t knob, float value) override {
        if (knob == 0)
            mix_ = numeric::clamp(value, 0.0f, 1.0f);
    }

private:
    float mix_ = 1.0f;
};

} // namespace rovivev::modules::kel::ring
