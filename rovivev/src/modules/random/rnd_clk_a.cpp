/*
 * Draws a new value on a rising clock or a pending dice request, and holds it between draws. The
 * generator state and the walk's filter are seeded on the first tick, so that seed, connections
 * and mode can be set beforehand. Later, a reset or a mode change reseeds them but leaves the held
 * target alone until the next draw.
 */
#include "modules/random/rnd_clk_a.hpp"

#include "modules/common/legacy_signal.hpp"

namespace rovivev::modules::random::rnd_clk_a {

namespace {
enum : std::size_t { clk_in, rst_in, seed_in };
} // namespace

void RndClkA::tick(std::span<const float> in, std::span<float> out, const Context&) {
    if (!started_) {
        started_ = true;
        start_walk(seeds_, locked_, state_, filter_);
    }
    // Reset comes before the clock, so when both rise in one sample the draw already starts from
    // the reset state.
    if (common::rising(in[rst_in], last_rst_)) {
        state_ = seeds_.reset_state(locked_, in[seed_in]);
        filter_ = 0;
    }
    if (common::rising(in[clk_in], last_clk_) || dice_pending_) {
        state_ = clocked_next(state_);
        target_ = walk(filter_, state_, g_, gain_);
    }
    // Cleared on every tick: a dice request that meets a clock edge shares its single draw.
    dice_pending_ = false;
    last_clk_ = in[clk_in];
    last_rst_ = in[rst_in];
    out[0] = out_value(target_, out_, active_);
}

KEL_FRAMES_BY_TICK(RndClkA, 3, 1)

void RndClkA::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        g_ = step_coefficient(knob_k(value));
        gain_ = step_gain(g_);
        break;
    case 1:
        locked_ = common::switched_on(value);
        // Before the first tick nothing is seeded here, since that tick does it with the mode then
        // in force.
        if (started_)
            start_walk(seeds_, locked_, state_, filter_);
        break;
    case 2: {
        const bool on = common::switched_on(value);
        // Only the change from off to on requests a draw; repeated writes of "on" do not.
        if (on && !dice_)
            dice_pending_ = true;
        dice_ = on;
        break;
    }
    case 3:
        out_ = out_scale(value);
        break;
    case 4:
        active_ = common::switched_on(value);
        break;
    default:
        break;
    }
}

void RndClkA::set_connected(std::span<const bool> connected) {
    seeds_.set_connected(connected, seed_in);
}

} // namespace rovivev::modules::random::rnd_clk_a
