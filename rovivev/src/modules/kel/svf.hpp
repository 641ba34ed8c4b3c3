#pragma once

// "kel/SVF": state-variable filter with low-pass, band-pass, high-pass and notch
// outputs, optional input drive.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::svf {

class Svf final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 4; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    float freq_ = 1000.0f;
    float res_ = 0.2f;
    float drive_ = 0.0f;
    float fm_ = 0.0f;
    float kbt_ = 0.0f;
    float ic1_ = 0.0f;
    float ic2_ = 0.0f;
};

// The cutoff of the SVF and the ladder: Freq moved by the pitch input, FM and key
// tracking, limited to [10 Hz, 0.45 x rate].
float cutoff(float freq, float volts, float fm, float fm_in, float kbt, const Context& ctx);

} // namespace rovivev::modules::kel::svf
