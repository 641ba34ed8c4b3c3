/*
 * Steps a linear attack, then exponential decay and release, with knobs that inputs can shift on
 * each sample. A tick settles the stage from the gate, picks that stage's modulated knob,
 * refreshes the step or factor if needed, moves the level and shapes it for the outputs.
 * knob_moves reports the same modulation as knob shifts.
 */
#include "modules/env/mod_adsr.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/common/time_law.hpp"
#include "modules/env/mod_time.hpp"
#include "modules/env/output.hpp"

#include <algorithm>

namespace rovivev::modules::env::mod_adsr {

namespace {
// Inputs.
enum : std::size_t { gate_in, attack_in, decay_in, sustain_in, release_in, audio_in, am_in };
} // namespace

void ModAdsr::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const bool on = effective_gate(in[gate_in], keyboard_gate_, ctx);
    if (gate_.step(on) == Edge::trigger)
        stage_ = attack;
    // The gate's state, not its edge, forces the release, so attack and decay run only while the
    // gate is on.
    if (!on)
        stage_ = release;

    float k = 0.0f;
    switch (stage_) {
    case attack:
        k = modulated_knob(attack_, attack_amount_, in[attack_in]);
        break;
    case decay:
        k = modulated_knob(decay_, decay_amount_, in[decay_in]);
        break;
    case release:
        k = modulated_knob(release_, release_amount_, in[release_in]);
        break;
    }
    // The stage belongs to the key because attack needs step_ and the others factor_, even at the
    // same knob value. When an attack ends further down, the next tick sees the new stage here and
    // makes the decay's factor before using it.
    if (!(prepared_rate_ == ctx.rate) || prepared_stage_ != stage_ || !(prepared_knob_ == k)) {
        const double n = common::knob_samples(k, ctx.rate);
        if (stage_ == attack)
            step_ = 1.0 / n;
        else
            factor_ = common::decay_factor(n);
        prepared_rate_ = ctx.rate;
        prepared_stage_ = stage_;
        prepared_knob_ = k;
    }

    // Knob 0.5, amount 0.5 and input 0.25 give 0.5 x 4 x 0.25 + 0.5 = 1.0, the upper limit.
    const double c = numeric::clamp(sustain_mod_ * 4.0f * in[sustain_in] + sustain_, 0.0f, 1.0f);
    switch (stage_) {
    case attack:
        // A new trigger climbs on from the current level, not from 0.
        level_ += step_;
        if (level_ >= 1.0) {
            level_ = 1.0;
            stage_ = decay;
        }
        break;
    case decay:
        // Only the distance to c shrinks, so the level also follows a moving sustain: level 1, c
        // 0.5 and factor 0.5 give 0.75.
        level_ = factor_ * (level_ - c) + c;
        break;
    case release:
        level_ = factor_ * level_;
        break;
    }

    const float e =
        common::legacy_clamp(static_cast<float>(shaped(out_type_, level_, c)) * in[am_in]);
    out[0] = e;
    out[1] = audio_out(e, in[audio_in]);
}

KEL_FRAMES_BY_TICK(ModAdsr, 7, 2)

void ModAdsr::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        attack_ = value;
        break;
    case 1:
        decay_ = value;
        break;
    case 2:
        sustain_ = value;
        break;
    case 3:
        release_ = value;
        break;
    case 4:
        attack_amount_ = mod_amount(value);
        break;
    case 5:
        decay_amount_ = mod_amount(value);
        break;
    case 6:
        sustain_mod_ = value;
        break;
    case 7:
        release_amount_ = mod_amount(value);
        break;
    case 8:
        out_type_ = static_cast<std::uint8_t>(std::min(common::selector(value), 5u));
        break;
    case 9:
        keyboard_gate_ = common::switched_on(value);
        break;
    default:
        break;
    }
}

void ModAdsr::reset() {
    stage_ = release;
    level_ = 0.0;
    // A gate still held after the reset therefore counts as a new trigger.
    gate_.was_on = false;
}

void ModAdsr::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, attack_in, mod_steps(attack_amount_, in[attack_in]));
    report(1, decay_in, mod_steps(decay_amount_, in[decay_in]));
    // The shift tick adds to the sustain, in steps of 1/128 and before its clamp: 4 x 128 is 512.
    report(2, sustain_in, sustain_mod_ * 512.0f * in[sustain_in]);
    report(3, release_in, mod_steps(release_amount_, in[release_in]));
}

} // namespace rovivev::modules::env::mod_adsr
