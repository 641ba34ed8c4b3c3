/*
 * Turns the voice's and the held keys' state into module signals. Pitches are semitones from note
 * 64 divided by 256, and velocities are scaled by the legacy high level. Keyboard has its own run
 * version, while MonoKey works sample by sample.
 */
#include "modules/io/keyboard.hpp"

#include "modules/common/level_law.hpp"

#include <algorithm>
#include <array>

namespace rovivev::modules::io {

constexpr float high = common::legacy_high;
using common::logic;

void keyboard::Keyboard::tick(std::span<const float>, std::span<float> out, const Context& ctx) {
    out[0] = ctx.pitch;
    out[1] = logic(ctx.gate > 0.5f);
    out[2] = high * ctx.velocity;
    out[3] = high * ctx.release_velocity;
    // Ignores ctx.pitch: note 76 gives 12/256 = 0.046875.
    out[4] = (ctx.note - 64.0f) / 256.0f;
    out[5] = high * ctx.velocity * ctx.velocity;
}

void keyboard::Keyboard::tick_frames(std::span<const float* const>, std::span<float* const> out,
                                     const module::Frames& frames, const Context& ctx) {
    // Only the pitch and the gate move within a run.
    if (frames.count == 0)
        return;
    // One tick with the first frame's values supplies outputs 2 to 5 for the whole run; outputs 0
    // and 1 are then written frame by frame. Reading gates[0] needs the early return for an empty
    // run.
    std::array<float, 6> first{};
    Context c = ctx;
    c.gate = frames.gates[0];
    c.pitch = frames.pitches[0];
    tick({}, first, c);
    const std::size_t n = frames.count;
    std::copy_n(frames.pitches.data(), n, out[0]);
    for (std::size_t f = 0; f < n; ++f)
        out[1][f] = logic(frames.gates[f] > 0.5f);
    for (std::size_t j = 2; j < first.size(); ++j)
        std::fill_n(out[j], n, first[j]);
}

void mono_key::MonoKey::set_param(std::size_t knob, float value) {
    // The limit makes larger knob values select the highest key.
    if (knob == 0)
        priority_ = std::min(numeric::sat_cast<unsigned>(value), 2u);
}

void mono_key::MonoKey::tick(std::span<const float>, std::span<float> out, const Context& ctx) {
    const HeldKey& key = priority_ == 0   ? ctx.last_key
                         : priority_ == 1 ? ctx.lowest_key
                                          : ctx.highest_key;
    // The bend is in semitones, so it is added before the division.
    out[0] = (key.note + ctx.bend_semitones - 64.0f) / 256.0f;
    out[1] = logic(ctx.held_gate > 0.5f);
    out[2] = high * key.velocity;
}

KEL_FRAMES_BY_TICK(mono_key::MonoKey, 0, 3)

} // namespace rovivev::modules::io
