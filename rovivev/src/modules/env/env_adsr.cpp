#include "modules/env/env_adsr.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/common/time_law.hpp"
#include "modules/env/output.hpp"

#include <algorithm>

namespace rovivev::modules::env::env_adsr {

void EnvAdsr::prepare(float rate) {
    attack_curve_ = common::curve(shape_, common::knob_samples(attack_, rate));
    decay_curve_ = common::fall_curve(shape_, common::knob_samples(decay_, rate));
    release_curve_ = common::fall_curve(shape_, common::knob_samples(release_, rate));
    prepared_rate_ = rate;
}

void EnvAdsr::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (!(prepared_rate_ == ctx.rate))
        prepare(ctx.rate);

    switch (gate_.step(effective_gate(in[1], keyboard_gate_, ctx))) {
    case Edge::trigger:
        if (reset_on_trigger_)
            level_ = 0.0;
        stage_ = attack;
        break;
    case Edge::release:
        stage_ = release;
        break;
    case Edge::none:
        break;
    }

    switch (stage_) {
    case attack:
        level_ = std::max(level_ * attack_curve_.m + attack_curve_.a, 0.0);
        if (level_ >= 1.0) {
            level_ = 1.0;
            stage_ = decay;
        }
        break;
    case decay:
        level_ = std::max((level_ - sustain_) * decay_curve_.m + decay_curve_.a, 0.0) + sustain_;
        break;
    case release:
        level_ = std::max(level_ * release_curve_.m + release_curve_.a, 0.0);
        break;
    case idle:
        break;
    }

    const double g = common::legacy_clamp(in[2] * 4.0f) * level_;
    const float e = static_cast<float>(shaped(out_type_, g, sustain_) * 0.25);
    out[0] = e;
    out[1] = audio_out(e, in[0]);
}

KEL_FRAMES_BY_TICK(EnvAdsr, 3, 2)

void EnvAdsr::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        shape_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
        break;
    case 1:
        attack_ = value;
        break;
    case 2:
        decay_ = value;
        break;
    case 3:
        sustain_ = value;
        break;
    case 4:
        release_ = value;
        break;
    case 5:
        out_type_ = static_cast<std::uint8_t>(std::min(common::selector(value), 5u));
        break;
    case 6:
        keyboard_gate_ = common::switched_on(value);
        break;
    case 7:
        reset_on_trigger_ = common::switched_on(value);
        break;
    default:
        return;
    }
    prepared_rate_ = 0.0f;
}

void EnvAdsr::reset() {
    stage_ = idle;
    level_ = 0.0;
    gate_.was_on = false;
}

} // namespace rovivev::modules::env::env_adsr
