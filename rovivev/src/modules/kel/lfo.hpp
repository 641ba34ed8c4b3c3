/*
 * Holds the LFO's settings, its running phase and the two random values it glides between; setting
 * a knob leaves the phase alone, so the cycle carries on from where it was.
 */
#pragma once

// "kel/LFO": six-output LFO, free-running or synced to the transport.

#include "modules/kel/conventions.hpp"
#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::kel::lfo {

class Lfo final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 6; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void seed(std::uint32_t s) override;

private:
    std::uint32_t division_ = 5; // "1/4"
    // Double keeps slow rates accurate: 0.01 Hz at 48 kHz adds about 2e-7 per sample, only a few
    // times float's spacing near 1.
    double phase_ = 0.0;
    float rate_ = 1.0f;
    float offset_ = 0.0f; // fraction of a cycle
    float kbt_ = 0.0f;
    XorShift random_;
    float current_ = 0.0f;
    float previous_ = 0.0f;
    bool sync_ = false;
    bool uni_ = false;
    bool key_retrig_ = false;
    Schmitt reset_;
    KeyGate key_;
};

} // namespace rovivev::modules::kel::lfo
