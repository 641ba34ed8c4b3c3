#pragma once

// "kel/Slew": slew limiter with linear or exponential shape.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::slew {

class Slew final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    float rise_ = 0.1f; // seconds for 10 V
    float fall_ = 0.1f;
    float y_ = 0.0f;
    bool exp_ = false;
};

} // namespace rovivev::modules::kel::slew
