/*
 * Runs an attack-hold-decay envelope one sample per tick and uses it both as a control output and
 * as the gain of an audio input. A tick takes the gate edge first, picks the time knob of the
 * resulting stage, refreshes the cached step if something it depends on has changed, then advances
 * the level and shapes it. Attack passes to hold and hold to decay when their counters reach 1;
 * decay goes on until the next trigger. set_param only stores values, so a moved knob acts at the
 * next tick.
 */
#include "modules/env/mod_ahd.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/common/time_law.hpp"
#include "modules/env/mod_time.hpp"
#include "modules/env/output.hpp"

#include <algorithm>

namespace rovivev::modules::env::mod_ahd {

namespace {
enum : std::size_t { trig_in, attack_in, hold_in, decay_in, audio_in, am_in };
} // namespace

void ModAhd::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (gate_.step(effective_gate(in[trig_in], keyboard_gate_, ctx)) == Edge::trigger)
        stage_ = attack;

    float k = 0.0f;
    switch (stage_) {
    case attack:
        k = modulated_knob(attack_, attack_amount_, in[attack_in]);
        break;
    case hold:
        k = modulated_knob(hold_, hold_amount_, in[hold_in]);
        break;
    case decay:
        k = modulated_knob(decay_, decay_amount_, in[decay_in]);
        break;
    }
    // Written as negated equality so that the NaN starting values count as changed and the first
    // tick computes step_ before using it. The stage is compared too, because the same knob value
    // gives an increment in attack and hold but a factor in decay.
    if (!(prepared_rate_ == ctx.rate) || prepared_stage_ != stage_ || !(prepared_knob_ == k)) {
        const double n = common::knob_samples(k, ctx.rate);
        step_ = stage_ == decay ? common::decay_factor(n) : 1.0 / n;
        prepared_rate_ = ctx.rate;
        prepared_stage_ = stage_;
        prepared_knob_ = k;
    }

    switch (stage_) {
    case attack:
        hold_phase_ = 0.0;
        // The level is not cleared on a trigger, so one that arrives at 0.6 has 0.4 left to climb
        // and takes 40% of the full attack time.
        level_ += step_;
        if (level_ >= 1.0) {
            level_ = 1.0;
            stage_ = hold;
        }
        break;
    case hold:
        level_ = 1.0;
        hold_phase_ += step_;
        if (hold_phase_ >= 1.0) {
            hold_phase_ = 1.0;
            stage_ = decay;
        }
        break;
    case decay:
        hold_phase_ = 0.0;
        level_ = step_ * level_;
        break;
    }

    const float shaped_level = common::legacy_clamp(static_cast<float>(level_) * scale_ + offset_);
    const float e = common::legacy_clamp(shaped_level * in[am_in]);
    out[0] = e;
    out[1] = audio_out(e, in[audio_in]);
}

KEL_FRAMES_BY_TICK(ModAhd, 6, 2)

void ModAhd::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        attack_ = value;
        break;
    case 1:
        hold_ = value;
        break;
    case 2:
        decay_ = value;
        break;
    case 3:
        attack_amount_ = mod_amount(value);
        break;
    case 4:
        hold_amount_ = mod_amount(value);
        break;
    case 5:
        decay_amount_ = mod_amount(value);
        break;
    case 6:
        switch (common::selector(value)) {
        case 0:
            offset_ = 0.0f, scale_ = 1.0f;
            break;
        case 1:
            // A level of 0.25 comes out as 0.25 * -1 + 1 = 0.75.
            offset_ = 1.0f, scale_ = -1.0f;
            break;
        case 2:
            offset_ = -1.0f, scale_ = 1.0f;
            break;
        case 3:
            offset_ = 0.0f, scale_ = -1.0f;
            break;
        default:
            break;
        }
        break;
    case 7:
        keyboard_gate_ = common::switched_on(value);
        break;
    default:
        break;
    }
}

void ModAhd::reset() {
    stage_ = decay;
    gate_.was_on = false;
    level_ = 0.0;
    hold_phase_ = 0.0;
}

void ModAhd::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, attack_in, mod_steps(attack_amount_, in[attack_in]));
    report(1, hold_in, mod_steps(hold_amount_, in[hold_in]));
    report(2, decay_in, mod_steps(decay_amount_, in[decay_in]));
}

} // namespace rovivev::modules::env::mod_ahd
