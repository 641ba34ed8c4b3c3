#pragma once

// Starter filters: a state-variable multimode filter and a four-stage ladder.

#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::custom::filter {

class FltMulti final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 3; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override { low_ = band_ = 0.0f; }

private:
    float cutoff_ = 1000.0f;
    float res_ = 0.3f;
    float low_ = 0.0f;
    float band_ = 0.0f;
};

class FltLadder final : public module::Module {
public:
    std::size_t n_in() const override { return 2; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override { s_ = {}; }

private:
    std::array<float, 4> s_{};
    float cutoff_ = 1000.0f;
    float res_ = 0.3f;
};

// The cutoff moved by octaves of modulation, kept within 20 Hz .. 0.45 x rate.
float cutoff_hz(float cutoff, float octaves, float rate);

} // namespace rovivev::modules::custom::filter
