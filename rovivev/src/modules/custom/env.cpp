#include "modules/custom/env.hpp"

#include "rovivev/numeric.hpp"

#include <cmath>

namespace rovivev::modules::custom::env {

float env_time(float seconds) {
    return std::fmax(seconds, 0.0001f);
}

namespace {

constexpr float floor_level = 0.0001f;

// One attack step: a linear rise that ends at exactly 1.
bool rise(float& level, float a, float rate) {
    level += 1.0f / (rate * a + 1.0f);
    if (level >= 1.0f) {
        level = 1.0f;
        return true;
    }
    return false;
}

// One step towards 0; true once the level has gone below the floor (it is then 0).
bool fall(float& level, float t, float rate) {
    level += (0.0f - level) / (rate * t + 1.0f);
    if (level < floor_level) {
        level = 0.0f;
        return true;
    }
    return false;
}

} // namespace

void EnvADSR::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        a_ = env_time(value);
        break;
    case 1:
        d_ = env_time(value);
        break;
    case 2:
        s_ = numeric::clamp(value, 0.0f, 1.0f);
        break;
    case 3:
        r_ = env_time(value);
        break;
    default:
        break;
    }
}

void EnvADSR::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float g = in[0];
    if (g > 0.5f && prev_gate_ <= 0.5f)
        stage_ = attack;
    else if (g <= 0.5f && prev_gate_ > 0.5f)
        stage_ = release;
    prev_gate_ = g;

    switch (stage_) {
    case attack:
        if (rise(level_, a_, ctx.rate))
            stage_ = decay;
        break;
    case decay: {
        float before = level_;
        level_ += (s_ - level_) / (ctx.rate * d_ + 1.0f);
        // A long decay can stop moving in 32-bit arithmetic before it gets
        // near the sustain level; it has then arrived as far as it can.
        if (std::fabs(level_ - s_) < floor_level || level_ == before)
            stage_ = sustain;
        break;
    }
    case sustain:
        level_ = s_;
        break;
    case release:
        if (fall(level_, r_, ctx.rate))
            stage_ = idle;
        break;
    default:
        level_ = 0.0f;
        break;
    }
    out[0] = level_;
}

void EnvAD::set_param(std::size_t knob, float value) {
    if (knob == 0)
        a_ = env_time(value);
    else if (knob == 1)
        d_ = env_time(value);
}

void EnvAD::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float t = in[0];
    if (t > 0.5f && prev_trig_ <= 0.5f)
        stage_ = attack;
    prev_trig_ = t;

    switch (stage_) {
    case attack:
        if (rise(level_, a_, ctx.rate))
            stage_ = decay;
        break;
    case decay:
        if (fall(level_, d_, ctx.rate))
            stage_ = idle;
        break;
    default:
        level_ = 0.0f;
        break;
    }
    out[0] = level_;
}

} // namespace rovivev::modules::custom::env
