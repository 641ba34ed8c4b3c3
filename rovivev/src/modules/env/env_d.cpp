/*
 * Multiplies a level by a constant factor each sample, once a rising trigger has set it to 1. The
 * factor is worked out again only when the rate or the decay knob differs from the pair it was
 * made for. The shaped level, scaled by the second input and clamped, is the envelope that also
 * drives the audio output.
 */
#include "modules/env/env_d.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/common/time_law.hpp"
#include "modules/env/output.hpp"

#include <algorithm>

namespace rovivev::modules::env::env_d {

void EnvD::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (!(prepared_rate_ == ctx.rate) || !(prepared_knob_ == decay_)) {
        factor_ = common::decay_factor(common::knob_samples(decay_, ctx.rate));
        prepared_rate_ = ctx.rate;
        prepared_knob_ = decay_;
    }
    if (common::rising(in[0], last_trig_)) {
        level_ = 1.0;
    } else {
        level_ = std::max(level_ * factor_, 0.0);
        // Below 2^-23 the tail is cut to exact 0 instead of shrinking on towards denormals.
        if (level_ < 1.1920928955078125e-7)
            level_ = 0.0;
    }
    last_trig_ = in[0];

    const float e = common::legacy_clamp(in[1] * static_cast<float>(shaped(out_type_, level_)));
    out[0] = e;
    out[1] = audio_out(e, in[2]);
}

KEL_FRAMES_BY_TICK(EnvD, 3, 2)

void EnvD::set_param(std::size_t knob, float value) {
    if (knob == 0)
        decay_ = value;
    else if (knob == 1)
        out_type_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
}

void EnvD::reset() {
    level_ = 0.0;
    last_trig_ = 0.0f;
}

} // namespace rovivev::modules::env::env_d
