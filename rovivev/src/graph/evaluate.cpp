/*
 * Runs prepared graphs over a stretch of frames, either through process_blocks or sample by
 * sample. In the sample path the inputs are reset, the steps run in order, each gathering its
 * inputs before its module ticks, and then MIDI, meters and channel output are collected. Several
 * graphs can run side by side with their steps interleaved. The setters at the end change knobs
 * and cable amounts in place, keeping the links and the tables derived from them in step without a
 * rebuild.
 */
#include "rovivev/graph/graph.hpp"

#include "graph/advance.hpp"
#include "graph/clamp.hpp"
#include "graph/fixed_kinds.hpp"
#include "graph/frame_out.hpp"
#include "graph/knob_mods.hpp"
#include "graph/scale.hpp"
#include "modules/custom/env.hpp"
#include "modules/custom/filter.hpp"
#include "modules/custom/io.hpp"
#include "modules/custom/level.hpp"
#include "modules/custom/mix.hpp"
#include "modules/custom/modulation.hpp"
#include "modules/custom/osc.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace rovivev::graph {

float Graph::process_from(const ChannelBuffers* in, std::size_t from, std::size_t frames,
                          ChannelBuffers& out) {
    // Comes before any processing, because a router may have changed its routes since the items
    // were planned.
    follow_routes();
    if (by_block_) {
        Graph* self = this;
        float peak = 0.0f;
        process_blocks({&self, 1}, in, from, frames, out, {&peak, 1});
        return peak;
    }
    // The meters' fall per sample, e^-4 over a second: with dt = 1/48000, a meter left without
    // signal drops to about 0.018 of its value after 48000 samples.
    const float decay = std::exp(-4.0f * ctx.dt);
    take_clock();
    float peak = 0.0f;
    std::uint32_t mask = 0;
    for (std::size_t f = 0; f < frames; ++f)
        evaluate_sample(f, decay, in, from, out, peak, mask);
    // Gathered locally and stored at the end, so it describes this call alone.
    channel_mask = mask;
    return peak;
}

void Graph::process_all(std::span<Graph* const> graphs, const ChannelBuffers* in, std::size_t from,
                        std::size_t frames, ChannelBuffers& out) {
    // One voice's sample is a chain of modules, each waiting for the one
    // before; the steps of other voices fill those waits.
    for (std::size_t first = 0; first < graphs.size(); first += together) {
        const std::span<Graph* const> group =
            graphs.subspan(first, std::min(together, graphs.size() - first));
        std::array<float, together> peak{};
        bool blocks = true;
        for (Graph* g : group) {
            // Every graph follows its routes before the group is compared, so the comparison sees
            // current plans. One graph that can't run by block puts the whole group on the sample
            // path below.
            g->follow_routes();
            blocks &= g->by_block_;
        }
        if (blocks_alike(group)) {
            process_blocks(group, in, from, frames, out, peak);
            continue;
        }
        // Each on its own: each sample still adds the voices in the group's order.
        if (blocks) {
            for (std::size_t g = 0; g < group.size(); ++g)
                process_blocks(group.subspan(g, 1), in, from, frames, out,
                               std::span<float>(peak).subspan(g, 1));
            continue;
        }
        std::array<float, together> decay{};
        std::array<std::uint32_t, together> mask{};
        // The longest graph sets the count and shorter ones sit out the rest: with 3 and 2 steps
        // the order is A0 B0 A1 B1 A2.
        std::size_t steps = group[0]->steps.size();
        for (std::size_t g = 0; g < group.size(); ++g) {
            decay[g] = std::exp(-4.0f * group[g]->ctx.dt);
            group[g]->take_clock();
            steps = std::max(steps, group[g]->steps.size());
        }
        for (std::size_t f = 0; f < frames; ++f) {
            for (Graph* g : group)
                g->begin_sample(f, in, from);
            for (std::size_t i = 0; i < steps; ++i)
                for (Graph* g : group)
                    if (i < g->steps.size())
                        g->run_step(g->steps[i]);
            // Ending the sample only after all steps, in group order, keeps the order in which
            // voices are added to the output the same for every sample.
            for (std::size_t g = 0; g < group.size(); ++g)
                group[g]->end_sample(f, decay[g], out, peak[g], mask[g]);
        }
        for (std::size_t g = 0; g < group.size(); ++g)
            group[g]->channel_mask = mask[g];
    }
}

// Keeps a starting position and the frames since then, and works the beat out from both instead of
// summing small steps.
void Graph::set_beat(double from, std::uint64_t frames) {
    clock_tempo_ = ctx.tempo;
    clock_from_ = from;
    clock_frames_ = frames;
    ctx.beat = beat_after(from, frames, ctx.tempo, ctx.rate);
}

void Graph::evaluate_sample(std::size_t f, float decay, const ChannelBuffers* in, std::size_t from,
                            ChannelBuffers& out, float& peak, std::uint32_t& mask) {
    begin_sample(f, in, from);
    for (const Step& s : steps)
        run_step(s);
    end_sample(f, decay, out, peak, mask);
}

// Only inputs are reset. Outputs keep their values, so a step that reads a source later in the
// order gets the sample before.
inline void Graph::begin_sample(std::size_t f, const ChannelBuffers* in, std::size_t from) {
    advance_context(f, in, from);
    // Every input starts the sample at its normal. Only a module's own step
    // writes its inputs, so one copy here equals a reset before each step.
    std::memcpy(in_values.data(), normals.data(), normals.size() * sizeof(float));
}

inline void Graph::run_step(const Step& s) {
    float* ins = in_values.data();
    float* outs = out_values.data();
    const Gather* gs = gathers.data();
    const Gather* const end = gs + s.gather_end;
    for (const Gather* k = gs + s.gather_begin; k != end; ++k) {
        const float v = outs[k->out_slot];
        // A copying cable overwrites the input; any other adds to what is there, starting from the
        // normal. With a normal of 0, a value of 0.5 at gain 2 and one of 0.25 at gain 1, both
        // with offset 0, give 1.25.
        ins[k->in_slot] = k->copies ? v : ins[k->in_slot] + (v * k->gain + k->offset);
    }
    // Before the tick, so the module works this sample with the knob values its cables give.
    if (s.has_knob_mods)
        drive_knobs(s.module, s.fixed);
    module::Module* m = modules[s.module].get();
    const std::span<const float> in(ins + s.in_begin, s.in_end - s.in_begin);
    const std::span<float> out(outs + s.out_begin, s.out_end - s.out_begin);
    namespace c = modules::custom;
    // The types are final: each cast call below is direct and inlined.
    switch (static_cast<Fixed>(s.fixed)) {
    // These casts are unchecked, so the step's tag must match the module's real type. Every other
    // kind goes through the virtual call in the default case.
    case Fixed::keyboard:
        static_cast<c::io::Keyboard*>(m)->tick(in, out, ctx);
        break;
    case Fixed::osc_a:
        static_cast<c::osc::OscA*>(m)->tick(in, out, ctx);
        break;
    case Fixed::mix2:
        static_cast<c::mix::Mix2*>(m)->tick(in, out, ctx);
        break;
    case Fixed::flt_ladder:
        static_cast<c::filter::FltLadder*>(m)->tick(in, out, ctx);
        break;
    case Fixed::env_adsr:
        static_cast<c::env::EnvADSR*>(m)->tick(in, out, ctx);
        break;
    case Fixed::lfo_a:
        static_cast<c::modulation::LfoA*>(m)->tick(in, out, ctx);
        break;
    case Fixed::lev_mult:
        static_cast<c::level::LevMult*>(m)->tick(in, out, ctx);
        break;
    case Fixed::out2:
        static_cast<c::io::Out2*>(m)->tick(in, out, ctx);
        break;
    default:
        m->tick(in, out, ctx);
        break;
    }
}

inline void Graph::end_sample(std::size_t f, float decay, ChannelBuffers& out, float& peak,
                              std::uint32_t& mask) {
    if (!midi_senders.empty()) {
        auto sink = [&](std::span<const std::uint8_t> message) {
            // Drops empty messages and those longer than 3 bytes. Stopping at the capacity means
            // push_back never allocates while samples are being made.
            if (message.empty() || message.size() > 3 || midi_out.size() >= midi_out.capacity())
                return;
            module::Sent sent;
            sent.time = static_cast<std::uint32_t>(f);
            sent.len = static_cast<std::uint8_t>(message.size());
            for (std::size_t b = 0; b < message.size(); ++b)
                sent.bytes[b] = message[b];
            midi_out.push_back(sent);
        };
        for (std::size_t m : midi_senders)
            modules[m]->take_midi(sink);
    }

    for (std::size_t i = 0; i < meters.size(); ++i) {
        const Meter& meter = meters[i];
        std::span<float> values = meter.input ? inputs_of(meter.module) : outputs_of(meter.module);
        // A meter on a port the module doesn't have reads 0 and just falls.
        float v = meter.port < values.size() ? std::fabs(values[meter.port]) : 0.0f;
        // Rises at once and falls by the decay. A NaN value fails the comparison, so it never gets
        // into the meter.
        meter_values[i] = v > meter_values[i] ? v : meter_values[i] * decay;
    }

    count_sample();

    if (!output_modules.empty()) {
        // One frame starting at zero is passed to each output module in turn, and is added to the
        // channel buffers once.
        std::array<float, Context::channel_count> frame{};
        for (std::size_t m : output_modules)
            modules[m]->write_channels(frame);
        add_frame(frame, f, out, peak, mask);
    }
}

// Out of line: few steps have knobs that cables drive, and the step loop
// stays small enough to be inlined where it runs.
void Graph::drive_knobs(std::size_t m, std::uint8_t fixed) {
    module::Module* target = modules[m].get();
    // Reads the outputs as they stand now, so a source whose step comes later still gives the
    // sample before.
    apply_knob_mods(m, out_values.data(), false, [&](std::size_t knob, float value) {
        set_knob(target, static_cast<Fixed>(fixed), knob, value);
    });
}

// Returns the knob's position, or 0 for a module or knob that doesn't exist.
float Graph::set_patch_param(std::size_t m, std::size_t knob, float stored) {
    if (m >= modules.size() || knob >= specs[m]->params.size())
        return 0.0f;
    const spec::ParamSpec& p = specs[m]->params[knob];
    modules[m]->set_param(knob, p.to_real(stored));
    float position = p.position(stored);
    positions[position_start[m] + knob] = position;
    // configure calls this before prepare, so the module may have no entry here yet. Clearing last
    // keeps a knob driven by cables from being taken as already up to date after the plain value
    // was set above.
    if (m + 1 < knob_mod_start.size())
        for (std::uint32_t r = knob_mod_start[m]; r < knob_mod_start[m + 1]; ++r)
            if (knob_mods[r].knob == knob)
                knob_mods[r].last = std::numeric_limits<float>::quiet_NaN();
    return position;
}

// Returns whether a link matched. Parallel cables between the same output and knob all get the
// amount.
bool Graph::set_amount(std::size_t from, std::size_t from_port, std::size_t to, std::size_t knob,
                       float amount) {
    amount = clamp_amount(amount);
    bool matched = false;
    for (Link& l : knob_links)
        if (l.from == from && l.from_port == from_port && l.to == to && l.dest == knob) {
            l.amount = amount;
            matched = true;
        }
    if (from < modules.size() && to + 1 < knob_mod_start.size()) {
        // The same scale for every matching source: an amount of 2 gives 0.2 from a module that
        // isn't legacy, and a legacy one has legacy_to_volts multiplied in.
        float factor = amount * (specs[from]->legacy ? legacy_to_volts : 1.0f) / 10.0f;
        for (std::uint32_t r = knob_mod_start[to]; r < knob_mod_start[to + 1]; ++r) {
            if (knob_mods[r].knob != knob)
                continue;
            for (std::uint32_t s = knob_mods[r].sources_begin; s < knob_mods[r].sources_end; ++s)
                if (knob_sources[s].module == from && knob_sources[s].output == from_port)
                    knob_sources[s].factor = factor;
        }
    }
    return matched;
}

bool Graph::set_input_amount(std::size_t from, std::size_t from_port, std::size_t to,
                             std::size_t input, float amount) {
    amount = clamp_amount(amount);
    bool matched = false;
    for (Link& l : port_links)
        if (l.from == from && l.from_port == from_port && l.to == to && l.dest == input) {
            l.amount = amount;
            matched = true;
        }
    if (from < modules.size() && to < modules.size() && to < feeds.size()) {
        float gain = 1.0f, offset = 0.0f;
        compute_gain(from, from_port, to, input, amount, gain, offset);
        for (std::size_t i = 0; i < feeds[to].size(); ++i) {
            Feed& f = feeds[to][i];
            if (f.input != input || f.source != from || f.source_output != from_port)
                continue;
            f.gain = gain;
            f.offset = offset;
            // Feeds and gathers of a module run in the same order, so feed i belongs to the gather
            // i places after the module's first.
            Gather& g = gathers[gather_start[to] + i];
            // A gather aimed at the scratch slot keeps its gain and offset; only the feed takes
            // the new ones.
            if (g.in_slot != scratch_slot()) {
                g.gain = gain;
                g.offset = offset;
            }
        }
        // Has to follow the new gains: run_step ignores gain and offset on a cable marked as
        // copying, so a stale mark would leave the new amount without effect.
        const bool all = note_copies(to);
        for (Step& s : steps)
            if (s.module == to)
                s.copies_only = all;
    }
    return matched;
}

} // namespace rovivev::graph
