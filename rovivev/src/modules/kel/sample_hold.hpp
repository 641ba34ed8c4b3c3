#pragma once

// "kel/S&H": sample and hold or track and hold; samples its own noise when
// "In" has no cable.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::sample_hold {

class SampleHold final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override { random_.seed(s); }
    void set_connected(std::span<const bool> connected) override {
        in_patched_ = patched(connected, 0);
    }

private:
    float held_ = 0.0f;
    XorShift random_;
    bool track_ = false;
    Schmitt trig_;
    bool in_patched_ = false;
};

} // namespace rovivev::modules::kel::sample_hold
