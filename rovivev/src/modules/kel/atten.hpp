/*
 * Scales and shifts two signals, one sample at a time, with no memory of earlier samples.
 * set_connected decides where B reads from, and the knobs set the rest.
 */
#pragma once

// "kel/Atten": two attenuverters with offsets; B follows A when unpatched.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

namespace rovivev::modules::kel::atten {

class Atten final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 2; }
    void tick(std::span<const float> in, std::span<float> out, const Context& /*ctx*/) override {
        // B takes A's raw input, before scale_a_ and offset_a_. With 5 at input A, scale_b_ -0.5
        // and offset_b_ 2, output B is -0.5.
        const float b = b_patched_ ? in[1] : in[0];
        out[0] = in[0] * scale_a_ + offset_a_;
        out[1] = b * scale_b_ + offset_b_;
    }
    // Values are stored unclamped; a negative scale inverts the signal.
    void set_param(std::size_t knob, float value) override {
        switch (knob) {
        case 0:
            scale_a_ = value;
            break;
        case 1:
            offset_a_ = value;
            break;
        case 2:
            scale_b_ = value;
            break;
        case 3:
            offset_b_ = value;
            break;
        default:
            break;
        }
    }
    void set_connected(std::span<const bool> connected) override {
        b_patched_ = patched(connected, 1);
    }

private:
    float scale_a_ = 1.0f;
    float scale_b_ = 1.0f;
    float offset_a_ = 0.0f;
    float offset_b_ = 0.0f;
    bool b_patched_ = false;
};

} // namespace rovivev::modules::kel::atten
