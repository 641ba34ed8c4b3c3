#pragma once

// Starter filters: a state-variable multimode filter and a four-stage ladder.

#include "modules/custom/memo.hpp"
#include "rovivev/module.hpp"

#include <array>

namespace rovivev::modules::custom::filter {

// The one-pole gain of the ladder at w = pi x cutoff / rate.
float ladder_gain(float w);
// The state-variable filter's gain at the same w.
float svf_gain(float w);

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
    Exp2Memo octaves_;
    Memo<svf_gain> gain_;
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
    Exp2Memo octaves_;
    Memo<ladder_gain> gain_;
};

// The cutoff moved by octaves of modulation, kept within 20 Hz .. 0.45 x rate.
float cutoff_hz(float cutoff, float octaves, float rate);
// The same with the modulation given as its factor, 2 to the octaves.
float limited_cutoff(float cutoff, float factor, float rate);

} // namespace rovivev::modules::custom::filter
