#pragma once

// "kel/Controls": mod wheel, bend, pressure, expression pedal and sustain as volts.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::controls {

// No state of its own: the factory hands out one shared instance.
class Controls final : public module::Module {
public:
    std::size_t n_in() const override { return 0; }
    std::size_t n_out() const override { return 5; }
    void tick(std::span<const float> /*in*/, std::span<float> out, const Context& ctx) override {
        out[0] = 10.0f * ctx.wheel;
        out[1] = 5.0f * ctx.bend;
        out[2] = 10.0f * ctx.pressure;
        out[3] = 10.0f * ctx.expression;
        out[4] = gate_volts(ctx.sustain);
    }
};

} // namespace rovivev::modules::kel::controls
