/*
 * Derives the walk's coefficient from the step level and its modulation on each tick, then handles
 * seeding, reset and clock in that order. A clock edge draws from one of two generators, which
 * share one state, and passes the draw through the walk. The result is held until the next edge.
 */
#include "modules/random/rnd_clk_b.hpp"

#include "modules/common/legacy_signal.hpp"

#include <algorithm>

namespace rovivev::modules::random::rnd_clk_b {

namespace {
enum : std::size_t { clk_in, rst_in, seed_in, step_mod_in };
} // namespace

RndClkB::RndClkB() {
    // The knobs' defaults: "Step" 127, "StepMod" 0, "OutType" 0, "On" 1, "Mode" 0.
    step_level_ = mod_depth(127);
    depth_ = mod_depth(0);
    out_ = out_scale(0);
}

void RndClkB::tick(std::span<const float> in, std::span<float> out, const Context&) {
    // With a depth knob of 64 (4194304) and an input of 0.25 (2097152), the modulation adds
    // 4194304, the same as 64 knob steps.
    const std::int64_t level = std::clamp(
        ((to_fix(in[step_mod_in]) * depth_ * 4) >> 23) + step_level_, std::int64_t{0}, max24);
    // Squaring the level matches step_coefficient: level 4194304 gives 2097152 + 512. The limit
    // and the added 512 keep g in 512..max24, the range approx_gain needs.
    g_ = std::min<std::int64_t>((level * level) >> 23, 8388095) + 512;
    gain_ = approx_gain(g_);

    if (!started_) {
        started_ = true;
        start_walk(seeds_, locked_, state_, filter_);
    }
    if (common::rising(in[rst_in], last_rst_)) {
        state_ = seeds_.reset_state(locked_, in[seed_in]);
        filter_ = 0;
    }
    if (common::rising(in[clk_in], last_clk_)) {
        // Switching the generator carries on from the current state, without a reseed.
        state_ = shift_register_ ? shift_next(state_) : clocked_next(state_);
        target_ = walk(filter_, state_, g_, gain_);
    }
    last_clk_ = in[clk_in];
    last_rst_ = in[rst_in];
    out[0] = out_value(target_, out_, on_);
}

KEL_FRAMES_BY_TICK(RndClkB, 4, 1)

void RndClkB::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        step_level_ = mod_depth(knob_k(value));
        break;
    case 1:
        out_ = out_scale(value);
        break;
    case 2:
        on_ = common::switched_on(value);
        break;
    case 3:
        locked_ = common::switched_on(value);
        if (started_)
            start_walk(seeds_, locked_, state_, filter_);
        break;
    case 4:
        depth_ = mod_depth(knob_k(value));
        break;
    default:
        break;
    }
}

void RndClkB::set_mode(std::size_t mode, std::uint8_t value) {
    if (mode == 0)
        shift_register_ = value != 0;
}

void RndClkB::set_connected(std::span<const bool> connected) {
    seeds_.set_connected(connected, seed_in);
}

void RndClkB::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    // The factor 2^-16 turns the depth back into knob steps, so the reported move matches what
    // tick adds to the step level.
    report(0, step_mod_in, static_cast<float>(depth_) * 0x1p-16f * 4.0f * in[step_mod_in]);
}

} // namespace rovivev::modules::random::rnd_clk_b
