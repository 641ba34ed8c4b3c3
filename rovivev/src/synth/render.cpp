/*
 * Renders one block of audio and gathers the MIDI sent during it. process_on puts up to four
 * external inputs on channels 16 to 19, renders the active voices into mix, feeds mix through the
 * optional fx graph into fx_out, and adds both to the caller's outputs. Voices go through the
 * serial or the parallel path, which both leave their sound in mix and their events in midi_out.
 * The beat is settled before the clock is handed out and advanced once the block is done.
 */
#include "rovivev/synth.hpp"

#include "rovivev/block_scope.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev {

namespace {

constexpr float legacy_low = -1.0f;
constexpr float legacy_high = 0.9999999f;

// NaN fails both comparisons and passes through unchanged.
float legacy_clamp(float v) {
    return v < legacy_low ? legacy_low : (v > legacy_high ? legacy_high : v);
}

// Soft knee above half scale: 3.0 comes out just below 1.
float soft_limit(float x) {
    const float a = std::fabs(x);
    // Negated so that NaN also takes this early return.
    if (!(a > 0.5f))
        return x;
    // The slope at the knee is 0.5 * 2 = 1, so the curve joins the straight part without a corner;
    // 1.0 gives 0.5 + 0.5 * tanh(1), about 0.88.
    return std::copysign(0.5f + 0.5f * std::tanh(2.0f * (a - 0.5f)), x);
}

bool has_legacy_output(const graph::Graph& g) {
    return std::any_of(g.output_modules.begin(), g.output_modules.end(),
                       [&](std::size_t m) { return g.specs[m]->legacy; });
}

bool asks_for_limiter(const graph::Graph& g) {
    return std::any_of(g.output_modules.begin(), g.output_modules.end(),
                       [&](std::size_t m) { return g.modules[m]->limits_output(); });
}

} // namespace

void Synth::collect_midi(graph::Graph& g, std::uint32_t offset) {
    for (const module::Sent& s : g.midi_out) {
        // The list never grows past midi_capacity here; events beyond it are dropped, and the
        // clear below discards them too, so they don't turn up in a later block.
        if (midi_out.size() >= midi_capacity)
            break;
        module::Sent moved_in = s;
        // Times count from the start of the rendered stretch: time 10 in a chunk starting at frame
        // 64 becomes 74 in the block.
        moved_in.time += offset;
        midi_out.push_back(moved_in);
    }
    g.midi_out.clear();
}

void Synth::render_serial(std::size_t n, const Clock& clock) {
    auto render_busy = [&] {
        graph::Graph::process_all(busy_graphs, &inputs, 0, n, mix);
        for (graph::Graph* g : busy_graphs)
            collect_midi(*g, 0);
        busy_graphs.clear();
    };
    busy_graphs.clear();
    for (Voice& v : voices) {
        if (!v.active)
            continue;
        // Never reached: the list holds every voice. Rendering early keeps the order.
        if (busy_graphs.size() == busy_graphs.capacity())
            render_busy();
        clock.give_to(v.graph);
        busy_graphs.push_back(&v.graph);
    }
    render_busy();
}

void Synth::render_parallel(std::size_t n, Workers& workers, const Clock& clock) {
    busy_voices.clear();
    for (std::size_t i = 0; i < voices.size(); ++i) {
        // Each voice renders into the buffer of its own index, so one without a buffer is left
        // out.
        if (!voices[i].active || i >= voice_buffers.size())
            continue;
        clock.give_to(voices[i].graph);
        busy_voices.push_back(i);
    }
    for (std::size_t s = 0; s < n; s += chunk_frames) {
        const std::size_t length = std::min(n - s, chunk_frames);
        auto voices_on = [&](std::size_t k) {
            // On whichever thread renders it; within the pool's own scope or
            // this block's, it costs little.
            const BlockScope scope;
            const std::size_t v = busy_voices[k];
            voices[v].graph.process_from(&inputs, s, length, voice_buffers[v]);
        };
        // The lambda refers to this iteration's locals, and the summing below reads what the
        // voices wrote, so every call must have ended when run returns.
        workers.run(busy_voices.size(), voices_on);
        // Summed on this thread in list order, so the result does not depend on
        // which thread rendered which voice.
        for (std::size_t v : busy_voices) {
            graph::Graph& g = voices[v].graph;
            collect_midi(g, static_cast<std::uint32_t>(s));
            for (std::size_t c = 0; c < graph::ChannelBuffers::count; ++c) {
                if ((g.channel_mask & (1u << c)) == 0)
                    continue;
                float* own = voice_buffers[v].channels[c].data();
                // A voice's buffer starts at frame 0 for every chunk, whereas mix spans the block,
                // hence the shift by s here only.
                float* sum = mix.channels[c].data() + s;
                for (std::size_t i = 0; i < length; ++i) {
                    if (own[i] != 0.0f)
                        sum[i] += own[i];
                    // Leaves the buffer silent for the next chunk, which reuses it from the same
                    // place.
                    own[i] = 0.0f;
                }
            }
        }
    }
}

void Synth::process_on(std::span<const std::span<const float>> in,
                       std::span<const std::span<float>> out, bool separate, Workers* workers) {
    const BlockScope scope;
    // Without a stereo pair nothing is rendered, and neither frames nor the beat moves on.
    if (out.size() < 2) {
        for (std::span<float> s : out)
            std::fill(s.begin(), s.end(), 0.0f);
        return;
    }
    std::size_t n = out[0].size();
    for (std::span<float> s : out)
        n = std::min(n, s.size());

    inputs.clear(n);
    for (std::size_t k = 0; k < in.size() && k < 4; ++k)
        std::copy_n(in[k].begin(), std::min(n, in[k].size()), inputs.channels[16 + k].begin());

    mix.clear(n);
    // Must come before the clock is built, which takes the beat's starting point and frame count
    // from here.
    follow_beat();
    const Clock clock{tempo, beat_from_, beat_frames_, running, all_clocks_on_master};

    const std::size_t in_play = voices_in_play();
    for (std::size_t i = 0; i < in_play; ++i) {
        Voice& v = voices[i];
        if (v.active)
            continue;
        v.active = true;
        v.released = true;
        v.graph.ctx.sample_count = frames;
    }

    // Note-offs carried from the engine this one replaced lead the block.
    midi_out.resize(carried_midi_);
    carried_midi_ = 0;

    const std::size_t active = static_cast<std::size_t>(
        std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.active; }));
    if (workers != nullptr && n >= min_parallel_frames && active >= 2)
        render_parallel(n, *workers, clock);
    else
        render_serial(n, clock);

    // The first voice's graph answers for all voices, so voices must not be empty.
    const bool clamp_outputs = has_legacy_output(voices[0].graph) || (fx && has_legacy_output(*fx));
    if (clamp_outputs)
        for (std::size_t c = 8; c < 12; ++c)
            for (std::size_t i = 0; i < n; ++i)
                mix.channels[c][i] = legacy_clamp(mix.channels[c][i]);

    // Done after the voices and before fx, so that fx finds the external inputs in mix, whatever
    // the voices left on these channels.
    for (std::size_t c = 16; c < 20; ++c)
        std::copy_n(inputs.channels[c].begin(), n, mix.channels[c].begin());

    // Cleared even without fx, since the output loop adds it regardless.
    fx_out.clear(n);
    if (fx) {
        clock.give_to(*fx);
        fx->process_from(&mix, 0, n, fx_out);
        collect_midi(*fx, 0);
    }

    auto earlier = [](const module::Sent& a, const module::Sent& b) { return a.time < b.time; };
    // An insertion sort works in place, and the strict comparison keeps events of equal time in
    // the order they were collected.
    if (!std::is_sorted(midi_out.begin(), midi_out.end(), earlier))
        for (std::size_t i = 1; i < midi_out.size(); ++i)
            for (std::size_t j = i; j > 0 && earlier(midi_out[j], midi_out[j - 1]); --j)
                std::swap(midi_out[j], midi_out[j - 1]);

    const bool limit = asks_for_limiter(voices[0].graph) || (fx && asks_for_limiter(*fx));

    for (std::span<float> s : out)
        std::fill_n(s.begin(), n, 0.0f);
    // With 1, pair p goes to outputs 2p and 2p + 1, so pair 3 lands on 6 and 7; with 0, all four
    // pairs add up on outputs 0 and 1.
    const std::size_t spread = separate && out.size() >= 8 ? 1 : 0;
    for (std::size_t p = 0; p < 4; ++p) {
        const std::vector<float>& ml = mix.channels[2 * p];
        const std::vector<float>& mr = mix.channels[2 * p + 1];
        const std::vector<float>& fl = fx_out.channels[2 * p];
        const std::vector<float>& fr = fx_out.channels[2 * p + 1];
        std::span<float> left = out[2 * p * spread];
        std::span<float> right = out[2 * p * spread + 1];
        for (std::size_t i = 0; i < n; ++i) {
            float l = ml[i] + fl[i];
            float r = mr[i] + fr[i];
            if (clamp_outputs) {
                l = legacy_clamp(l);
                r = legacy_clamp(r);
            }
            left[i] += l;
            right[i] += r;
        }
    }
    // Runs on the finished sums: two pairs of 0.5 folded onto one output make 1.0, which comes out
    // near 0.88.
    if (limit)
        for (std::size_t k = 0; k < (spread == 1 ? 8u : 2u); ++k)
            for (std::size_t i = 0; i < n; ++i)
                out[k][i] = soft_limit(out[k][i]);

    frames += n;
    publish_lights();
    if (running) {
        beat_frames_ += n;
        // Storing the counted value lets follow_beat recognise an undisturbed beat at the next
        // block.
        beat = counted_beat();
    }
}

double Synth::counted_beat() const {
    // Counted from a fixed start and a whole number of frames, so rounding errors don't pile up
    // block by block.
    return beat_after(beat_from_, beat_frames_, tempo, rate);
}

void Synth::follow_beat() {
    // A beat set elsewhere, or a count altered by a new tempo or rate, no longer matches; counting
    // then restarts from the current beat, so it doesn't jump.
    if (!(beat == counted_beat())) {
        beat_from_ = beat;
        beat_frames_ = 0;
    }
}

} // namespace rovivev
