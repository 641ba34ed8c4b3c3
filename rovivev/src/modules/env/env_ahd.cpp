/*
 * Runs a three-segment engine as attack, hold and decay. Each tick steps the engine once with the
 * first two inputs and derives both outputs from the value it returns. Knob numbers don't follow
 * segment order, since the decay time is knob 4.
 */
#include "modules/env/env_ahd.hpp"

#include "modules/env/output.hpp"

#include <algorithm>

namespace rovivev::modules::env::env_ahd {

EnvAhd::EnvAhd() {
    env_.segments = {{{1.0, 0.0f, 0, false}, {1.0, 32.0f, 0, false}, {0.0, 14.0f, 0, true}}};
    env_.jump_on_release = false;
    env_.sustain_segment = 2;
    env_.current = 2;
}

void EnvAhd::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float e = env_.tick(in[0], in[1], ctx);
    out[0] = e;
    out[1] = audio_out(e, in[2]);
}

KEL_FRAMES_BY_TICK(EnvAhd, 3, 2)

void EnvAhd::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        env_.set_shape(0, value);
        env_.set_shape(2, value);
        // Read after set_shape, so that it follows the shape just stored; segment 0 can speak for
        // segment 2, which got the same value.
        env_.linear = env_.segments[0].shape == 3;
        break;
    case 1:
        env_.segments[0].time = value;
        break;
    case 2:
        env_.segments[1].time = value;
        break;
    case 3:
        env_.reset_on_trigger = common::switched_on(value);
        break;
    case 4:
        env_.segments[2].time = value;
        break;
    case 5:
        env_.out_type = std::min(common::selector(value), 3u);
        break;
    case 6:
        env_.keyboard_gate = common::switched_on(value);
        break;
    default:
        return;
    }
    // Every known knob clears the prepared rate; an unknown one returns before this.
    env_.prepared_rate = 0.0f;
}

} // namespace rovivev::modules::env::env_ahd
