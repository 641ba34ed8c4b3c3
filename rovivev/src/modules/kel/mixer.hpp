/*
 * Scales four inputs, sums them and applies a master gain within one tick, keeping no signal from
 * one sample to the next.
 */
#pragma once

// "kel/Mixer": four inputs with their gains and a master gain.

#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::kel::mixer {

class Mixer final : public module::Module {
public:
    std::size_t n_in() const override { return 4; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) override {
        float sum = 0.0f;
        for (std::size_t i = 0; i < 4; ++i)
            sum += gains_[i] * in[i];
        // The sum is not limited: two inputs at 5 V with unit gains make 10 V, which a master of
        // 0.5 brings back to 5 V.
        out[0] = sum * master_;
    }
    // Gains are stored as given, so a negative one inverts.
    void set_param(std::size_t knob, float value) override {
        if (knob < 4)
            gains_[knob] = value;
        else if (knob == 4)
            master_ = value;
    }

private:
    std::array<float, 4> gains_{1.0f, 1.0f, 1.0f, 1.0f};
    float master_ = 1.0f;
};

} // namespace rovivev::modules::kel::mixer
