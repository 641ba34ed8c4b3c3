/*
 * Decides at each rising clock whether to pass the pulse, by comparing a fresh draw with a
 * probability threshold. A passed pulse stays high until the clock falls. Seeding waits for the
 * first tick, and a reset is handled before the clock so that a simultaneous edge draws from the
 * reset state.
 */
#include "modules/random/rnd_trig.hpp"

#include "modules/common/legacy_signal.hpp"

#include <algorithm>

namespace rovivev::modules::random::rnd_trig {

namespace {
enum : std::size_t { clk_in, rst_in, seed_in, prob_mod_in };
} // namespace

RndTrig::RndTrig() {
    // The knobs' defaults: "Prob" 64, "ProbMod" 0.
    threshold_ = prob_threshold(64);
    depth_ = mod_depth(0);
}

void RndTrig::tick(std::span<const float> in, std::span<float> out, const Context&) {
    if (!started_) {
        started_ = true;
        state_ = seeds_.start_state(locked_);
    }
    if (common::rising(in[rst_in], last_rst_))
        state_ = seeds_.reset_state(locked_, in[seed_in]);
    if (common::rising(in[clk_in], last_clk_)) {
        state_ = clocked_next(state_);
        // Knob 32 gives the threshold -4194304, which about a quarter of the 24-bit range does not
        // exceed. No upper limit is needed, since a threshold above max24 simply passes every
        // draw.
        const std::int64_t t =
            std::max(((to_fix(in[prob_mod_in]) * depth_) >> 20) + threshold_, min24);
        value_ = t >= state_ ? max24 : 0;
    }
    // Written as a negation so that a NaN clock also counts as low.
    if (!(in[clk_in] > 0.0f))
        value_ = 0;
    last_clk_ = in[clk_in];
    last_rst_ = in[rst_in];
    out[0] = out_value(value_, out_, on_);
}

KEL_FRAMES_BY_TICK(RndTrig, 4, 1)

void RndTrig::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        threshold_ = prob_threshold(knob_k(value));
        break;
    case 1:
        depth_ = mod_depth(knob_k(value));
        break;
    case 2:
        on_ = common::switched_on(value);
        break;
    case 3:
        locked_ = common::switched_on(value);
        // Once running, any write to this knob reseeds the generator; earlier writes leave that to
        // the first tick.
        if (started_)
            state_ = seeds_.start_state(locked_);
        break;
    default:
        break;
    }
}

void RndTrig::set_connected(std::span<const bool> connected) {
    seeds_.set_connected(connected, seed_in);
}

void RndTrig::knob_moves(std::span<const float> in, const Context&, module::KnobReport report) {
    report(0, prob_mod_in, static_cast<float>(depth_) * 0x1p-16f * 4.0f * in[prob_mod_in]);
}

} // namespace rovivev::modules::random::rnd_trig
