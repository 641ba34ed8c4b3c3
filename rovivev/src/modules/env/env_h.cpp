/*
 * Counts down a hold time and gives level 1 while some of it is left, else 0. A rising trigger
 * reloads the countdown, even one still running.
 */
#include "modules/env/env_h.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/common/time_law.hpp"
#include "modules/env/output.hpp"

#include <algorithm>

namespace rovivev::modules::env::env_h {

void EnvH::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (common::rising(in[0], last_trig_))
        remaining_ = common::legacy_time(hold_);
    last_trig_ = in[0];
    // The trigger's own sample already uses up one dt: with dt 0.25 and a hold of 0.75 the rest
    // goes 0.5, 0.25, 0, which gives two samples at full level.
    remaining_ = std::max(remaining_ - ctx.dt, 0.0f);
    const double level = remaining_ > 0.0f ? 1.0 : 0.0;

    const float e = common::legacy_clamp(in[1] * static_cast<float>(shaped(out_type_, level)));
    out[0] = e;
    out[1] = audio_out(e, in[2]);
}

KEL_FRAMES_BY_TICK(EnvH, 3, 2)

void EnvH::set_param(std::size_t knob, float value) {
    if (knob == 0)
        hold_ = value;
    else if (knob == 1)
        out_type_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
}

void EnvH::reset() {
    remaining_ = 0.0f;
    last_trig_ = 0.0f;
}

} // namespace rovivev::modules::env::env_h
