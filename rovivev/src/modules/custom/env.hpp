#pragma once

// Starter envelopes: ADSR on a gate, AD on a trigger. A gate is high above 0.5.

#include "rovivev/module.hpp"

#include <cstdint>

namespace rovivev::modules::custom::env {

enum Stage : std::uint8_t { idle, attack, decay, sustain, release };

class EnvADSR final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override {
        level_ = prev_gate_ = 0.0f;
        stage_ = idle;
    }

private:
    float a_ = 0.01f;
    float d_ = 0.1f;
    float s_ = 0.7f;
    float r_ = 0.2f;
    float level_ = 0.0f;
    float prev_gate_ = 0.0f;
    std::uint8_t stage_ = idle;
};

class EnvAD final : public module::Module {
public:
    std::size_t n_in() const override { return 1; }
    std::size_t n_out() const override { return 1; }
    void tick(std::span<const float> in, std::span<float> out, const Context& ctx) override;
    void set_param(std::size_t knob, float value) override;
    void reset() override {
        level_ = prev_trig_ = 0.0f;
        stage_ = idle;
    }

private:
    float a_ = 0.01f;
    float d_ = 0.2f;
    float level_ = 0.0f;
    float prev_trig_ = 0.0f;
    std::uint8_t stage_ = idle;
};

// A time knob in seconds: at least 0.0001, and 0.0001 for a value that is not a number.
float env_time(float seconds);

} // namespace rovivev::modules::custom::env
