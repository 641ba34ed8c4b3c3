/*
 * Moves the playing context on by one sample: gate, glide, vibrato, pitch, sample count and beat.
 * advance_context computes the values, frame_context loads those stored for a frame of a block,
 * and count_sample with take_clock keeps the position.
 */
#pragma once

// The context's movement over one sample, shared by evaluation one sample at a
// time and evaluation in blocks of frames.

#include "rovivev/graph/graph.hpp"

#include <cmath>
#include <numbers>

namespace rovivev::graph {

inline float Graph::vibrato_amount() const {
    const float source = vibrato_source == 1   ? ctx.pressure
                         : vibrato_source == 2 ? ctx.wheel
                                               : 0.0f;
    return source * vibrato_depth;
}

inline void Graph::advance_context(std::size_t f, const ChannelBuffers* in, std::size_t from) {
    Context& c = ctx;

    if (in != nullptr && reads_channels)
        for (std::size_t j = 0; j < Context::channel_count; ++j)
            c.channels[j] = in->channels[j][from + f];

    // Event 2 gives one sample with the gate low and leaves event 1 to raise it on the next, so a
    // held gate shows a fresh edge.
    if (gate_event == 1) {
        c.gate = 1.0f;
        gate_event = 0;
    } else if (gate_event == 2) {
        c.gate = 0.0f;
        gate_event = 1;
    }

    // Read before the step, so the sample on which glide reaches 0 still updates the pitch.
    const bool gliding = c.glide != 0.0f;
    if (gliding) {
        float step = glide_rate * c.dt;
        c.glide = std::fabs(c.glide) <= step ? 0.0f : c.glide - std::copysign(step, c.glide);
    }

    float amount = vibrato_amount();
    // The old vibrato counts too: when the amount drops to 0, one more pass clears it from the
    // pitch.
    const bool vibrating = amount != 0.0f || c.vibrato != 0.0f;
    if (vibrating) {
        double cycles = static_cast<double>(c.sample_count) * static_cast<double>(vibrato_rate) *
                        static_cast<double>(c.dt);
        double phase = cycles - std::floor(cycles);
        c.vibrato = amount * static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
    }
    if (vibrating || gliding)
        c.pitch = (c.glide + c.note + c.bend_semitones + c.note_pitch + c.vibrato - 64.0f) / 256.0f;
}

inline void Graph::frame_context(std::size_t f) {
    ctx.gate = block_gates_[f];
    ctx.pitch = block_pitches_[f];
    ctx.sample_count = block_count_ + f;
    ctx.beat = block_beats_[f];
}

inline void Graph::count_sample() {
    ctx.sample_count += 1;
    // The beat is worked out from the starting point and frame count, so take_clock can recognise
    // it by exact comparison.
    if (ctx.running)
        ctx.beat = beat_after(clock_from_, ++clock_frames_, clock_tempo_, ctx.rate);
}

inline void Graph::take_clock() {
    // Anything but the position this graph counted to starts a new count.
    if (!(ctx.tempo == clock_tempo_ &&
          ctx.beat == beat_after(clock_from_, clock_frames_, clock_tempo_, ctx.rate))) {
        clock_from_ = ctx.beat;
        clock_frames_ = 0;
        clock_tempo_ = ctx.tempo;
    }
}

} // namespace rovivev::graph
