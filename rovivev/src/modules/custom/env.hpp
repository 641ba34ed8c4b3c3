#pragma once

// Starter envelopes: ADSR on a gate, AD on a trigger. A gate is high above 0.5.

#include "rovivev/module.hpp"

#include <cmath>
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

namespace detail {

inline constexpr float floor_level = 0.0001f;

// One attack step: a linear rise that ends at exactly 1.
inline bool rise(float& level, float a, float rate) {
    level += 1.0f / (rate * a + 1.0f);
    if (level >= 1.0f) {
        level = 1.0f;
        return true;
    }
    return false;
}

// One step towards 0; true once the level has gone below the floor (it is then 0).
inline bool fall(float& level, float t, float rate) {
    level += (0.0f - level) / (rate * t + 1.0f);
    if (level < floor_level) {
        level = 0.0f;
        return true;
    }
    return false;
}

} // namespace detail

// Inline, so that the graph's step loop can run it without a call.
inline void EnvADSR::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float g = in[0];
    if (g > 0.5f && prev_gate_ <= 0.5f)
        stage_ = attack;
    else if (g <= 0.5f && prev_gate_ > 0.5f)
        stage_ = release;
    prev_gate_ = g;

    switch (stage_) {
    case attack:
        if (detail::rise(level_, a_, ctx.rate))
            stage_ = decay;
        break;
    case decay: {
        float before = level_;
        level_ += (s_ - level_) / (ctx.rate * d_ + 1.0f);
        // A long decay can stop moving in 32-bit arithmetic before it gets
        // near the sustain level; it has then arrived as far as it can.
        if (std::fabs(level_ - s_) < detail::floor_level || level_ == before)
            stage_ = sustain;
        break;
    }
    case sustain:
        level_ = s_;
        break;
    case release:
        if (detail::fall(level_, r_, ctx.rate))
            stage_ = idle;
        break;
    default:
        level_ = 0.0f;
        break;
    }
    out[0] = level_;
}

} // namespace rovivev::modules::custom::env
