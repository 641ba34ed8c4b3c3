/*
 * Runs a four-segment engine whose targets, times and sustain place come from knobs. Each tick
 * steps the engine once and derives both outputs from its value, while set_param rewrites the
 * segments and clears the prepared rate.
 */
#include "modules/env/env_multi.hpp"

#include "modules/env/output.hpp"

#include <algorithm>
#include <array>

namespace rovivev::modules::env::env_multi {

EnvMulti::EnvMulti() {
    env_.segments = {{{1.0, 0.0f, 0, false},
                      {45.0 / 128.0, 30.0f, 0, false},
                      {64.0 / 128.0, 30.0f, 0, true},
                      {0.0, 14.0f, 0, true}}};
    // These defaults match what knob 9 sets for a value of 2: segments 2 and 3 hold, and a release
    // jumps to 3.
    env_.jump_on_release = true;
    env_.release_segment = 3;
    env_.sustain_segment = 2;
    env_.current = 3;
}

void EnvMulti::tick(std::span<const float> in, std::span<float> out, const Context& ctx) {
    const float e = env_.tick(in[0], in[2], ctx);
    out[0] = e;
    out[1] = audio_out(e, in[1]);
}

KEL_FRAMES_BY_TICK(EnvMulti, 3, 2)

void EnvMulti::set_param(std::size_t knob, float value) {
    // Selector values 0 to 3 are the output type itself; 4 gives type 6.
    static constexpr std::array<unsigned, 5> out_types = {0, 1, 2, 3, 6};
    switch (knob) {
    case 0:
    case 1:
    case 2:
    case 3:
        env_.segments[knob].target = value;
        // The fourth level is stored twice, as the last segment's target and as the start level,
        // and the two must stay equal.
        if (knob == 3)
            env_.start_level = value;
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        env_.segments[knob - 4].time = value;
        break;
    case 8:
        env_.reset_on_trigger = common::switched_on(value);
        break;
    case 9: {
        const unsigned p = common::selector(value);
        // With p 1, segments 1 and 3 hold and a release goes to segment 2. From p 3 on, only the
        // last segment holds and the release jump is off.
        for (std::size_t i = 0; i < 4; ++i)
            env_.segments[i].hold = i == p || i == 3;
        env_.jump_on_release = p < 3;
        env_.release_segment = std::min(p, 3u) + 1;
        env_.sustain_segment = std::min(p, 3u);
        break;
    }
    case 10:
        env_.out_type = out_types[std::min(common::selector(value), 4u)];
        break;
    case 11:
        env_.keyboard_gate = common::switched_on(value);
        break;
    case 12:
        for (std::size_t i = 0; i < 4; ++i)
            env_.set_shape(i, value);
        env_.linear = env_.segments[0].shape == 3;
        break;
    default:
        return;
    }
    env_.prepared_rate = 0.0f;
}

} // namespace rovivev::modules::env::env_multi
