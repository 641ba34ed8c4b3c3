/*
 * Runs an envelope that rises to 1, may wait there, and falls back to silence. Each tick() turns
 * the gate into an edge, lets the edge choose the stage, moves the level one step along that
 * stage's curve, then scales and shapes it for the outputs. Knob changes only mark the curves as
 * out of date, and the next tick() rebuilds them for the current sample rate.
 */
#include "modules/env/env_adr.hpp"

#include "modules/common/legacy_signal.hpp"
#include "modules/common/time_law.hpp"
#include "modules/env/output.hpp"

#include <algorithm>

namespace rovivev::modules::env::env_adr {

namespace {
// Below this the falling level counts as silent.
constexpr double silent = 1.1920928955078125e-7;
} // namespace

void EnvAdr::prepare(float rate) {
    attack_curve_ = common::curve(shape_, common::knob_samples(attack_, rate));
    fall_curve_ = common::fall_curve(shape_, common::knob_samples(fall_time_, rate));
    prepared_rate_ = rate;
}

void EnvAdr::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    if (!(prepared_rate_ == ctx.rate))
        prepare(ctx.rate);

    const bool on = effective_gate(in[0], keyboard_gate_, ctx);
    switch (gate_.step(on)) {
    case Edge::trigger:
        if (reset_on_trigger_)
            level_ = 0.0;
        // The attack goes on from the present level unless it was just reset, so a retrigger
        // during the fall climbs from where it is.
        stage_ = attack;
        break;
    case Edge::release:
        // With gate mode off a release is ignored and the attack runs on to the top.
        if (gate_mode_ && stage_ != idle)
            stage_ = fall;
        break;
    case Edge::none:
        break;
    }

    switch (stage_) {
    case attack:
        level_ = std::max(level_ * attack_curve_.m + attack_curve_.a, 0.0);
        if (level_ >= 1.0) {
            level_ = 1.0;
            stage_ = gate_mode_ && hold_at_top_ && on ? top : fall;
        }
        break;
    case top:
        break;
    case fall:
        level_ = std::max(level_ * fall_curve_.m + fall_curve_.a, 0.0);
        // A level that shrinks by a factor can approach 0 without reaching it, so a tiny rest is
        // cut to 0 and ends the envelope.
        if (level_ < silent) {
            level_ = 0.0;
            stage_ = idle;
        }
        break;
    case idle:
        break;
    }

    const double g = common::legacy_clamp(in[2] * 4.0f) * level_;
    // The 0.25 undoes the 4 above, so the shaping works on a signal four times larger.
    const float e = static_cast<float>(shaped(out_type_, g) * 0.25);
    out[0] = e;
    out[1] = audio_out(e, in[1]);
    out[2] = stage_ == idle ? common::legacy_high : 0.0f;
}

KEL_FRAMES_BY_TICK(EnvAdr, 3, 3)

void EnvAdr::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        // Limited before the narrowing: 256 becomes 3, where a bare cast to 8 bits would give 0.
        shape_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
        break;
    case 1:
        attack_ = value;
        break;
    case 2:
        reset_on_trigger_ = common::switched_on(value);
        break;
    case 3:
        fall_time_ = value;
        break;
    case 4:
        gate_mode_ = common::switched_on(value);
        break;
    case 5:
        out_type_ = static_cast<std::uint8_t>(std::min(common::selector(value), 3u));
        break;
    case 6:
        keyboard_gate_ = common::switched_on(value);
        break;
    case 7:
        hold_at_top_ = common::switched_on(value);
        break;
    default:
        return;
    }
    prepared_rate_ = 0.0f;
}

void EnvAdr::reset() {
    stage_ = idle;
    level_ = 0.0;
    // Forgets the gate, so one that is still on after the reset can trigger again.
    gate_.was_on = false;
}

} // namespace rovivev::modules::env::env_adr
