#pragma once

// "kel/SVF": state-variable filter with low-pass, band-pass, high-pass and notch
// outputs, optional input drive.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::svf {

// Knobs 0..4 of the SVF and the ladder: Freq, Res, Drive, FM and KBT.
struct FilterKnobs {
    float freq = 1000.0f;
    float res = 0.2f;
    float drive = 0.0f;
    float fm = 0.0f;
    float kbt = 0.0f;

    // Stores knob 0..4; false for any other knob.
    bool set(std::size_t knob, float value);

    // Freq moved by the pitch input, FM and key tracking, limited to
    // [10 Hz, 0.45 x rate].
    float cutoff(float volts, float fm_in, const Context& ctx) const;
};

class Svf final : public module::Module {
public:
    std::size_t n_in() const override { return 3; }
    std::size_t n_out() const override { return 4; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;

private:
    FilterKnobs knobs_;
    float ic1_ = 0.0f;
    float ic2_ = 0.0f;
};

} // namespace rovivev::modules::kel::svf
