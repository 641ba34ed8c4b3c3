/*
 * Runs a four-segment envelope by setting up the segment engine and leaving the stepping to it.
 * The constructor fills the segments, set_param() edits them, and tick() puts out the envelope
 * itself and a second signal made from it and the third input.
 */
#include "modules/env/env_addsr.hpp"

#include "modules/env/output.hpp"

#include <algorithm>

namespace rovivev::modules::env::env_addsr {

EnvAddsr::EnvAddsr() {
    env_.segments = {{{1.0, 0.0f, 0, false},
                      {100.0 / 128.0, 54.0f, 0, false},
                      {70.0 / 128.0, 54.0f, 0, true},
                      {0.0, 14.0f, 0, true}}};
    env_.jump_on_release = true;
    // Agrees with knob 8 switched on: sustain in segment 2, release from segment 3.
    env_.release_segment = 3;
    env_.sustain_segment = 2;
    env_.current = 3;
}

void EnvAddsr::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float e = env_.tick(in[0], in[1], ctx);
    out[0] = e;
    out[1] = audio_out(e, in[2]);
}

KEL_FRAMES_BY_TICK(EnvAddsr, 3, 2)

void EnvAddsr::set_param(std::size_t knob, float value) {
    switch (knob) {
    case 0:
        env_.keyboard_gate = common::switched_on(value);
        break;
    case 1:
        for (std::size_t i = 0; i < 4; ++i)
            env_.set_shape(i, value);
        // Read back after set_shape() has run, so it follows the stored shape and not the raw knob
        // value.
        env_.linear = env_.segments[0].shape == 3;
        break;
    case 2:
        env_.segments[0].time = value;
        break;
    case 3:
        env_.segments[1].time = value;
        break;
    case 4:
        env_.segments[1].target = value;
        break;
    case 5:
        env_.segments[2].time = value;
        break;
    case 6:
        env_.segments[2].target = value;
        break;
    case 7:
        env_.segments[3].time = value;
        break;
    case 8: {
        // Shifts the sustain point by one: s = 0 holds segment 1 and releases into 2, s = 1 holds
        // segment 2 and releases into 3. The hold flags and both indices must change together.
        const std::size_t s = common::switched_on(value) ? 1 : 0;
        env_.segments[0].hold = false;
        env_.segments[1].hold = s == 0;
        env_.segments[2].hold = s == 1;
        env_.segments[3].hold = true;
        env_.jump_on_release = true;
        env_.release_segment = 2 + s;
        env_.sustain_segment = 1 + s;
        break;
    }
    case 9:
        env_.out_type = std::min(common::selector(value), 5u);
        break;
    case 10:
        env_.reset_on_trigger = common::switched_on(value);
        break;
    default:
        return;
    }
    // Reached after a known knob only, as the default case returns first.
    env_.prepared_rate = 0.0f;
}

} // namespace rovivev::modules::env::env_addsr
