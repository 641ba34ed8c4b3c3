/*
 * Limits and stores the knobs of both envelopes, and runs the attack-decay one a sample at a time.
 * Times are limited when they are set, so a tick can divide by rate x time + 1 without checking
 * them again. Stage, level and last trigger carry over from tick to tick.
 */
#include "modules/custom/env.hpp"

#include "rovivev/numeric.hpp"

#include <cmath>

namespace rovivev::modules::custom::env {

float env_time(float seconds) {
    return std::fmax(seconds, 0.0001f);
}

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

void EnvAD::set_param(std::size_t knob, float value) {
    if (knob == 0)
        a_ = env_time(value);
    else if (knob == 1)
        d_ = env_time(value);
}

void EnvAD::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    float t = in[0];
    // Only a rising edge starts the attack, and it climbs from the current level, so a retrigger
    // during the decay does not jump to 0.
    if (t > 0.5f && prev_trig_ <= 0.5f)
        stage_ = attack;
    prev_trig_ = t;

    switch (stage_) {
    case attack:
        if (detail::rise(level_, a_, ctx.rate))
            stage_ = decay;
        break;
    case decay:
        if (detail::fall(level_, d_, ctx.rate))
            stage_ = idle;
        break;
    default:
        level_ = 0.0f;
        break;
    }
    out[0] = level_;
}

} // namespace rovivev::modules::custom::env
