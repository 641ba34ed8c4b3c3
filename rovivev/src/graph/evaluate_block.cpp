// Evaluation in blocks of frames: one step over every frame of a block, then
// the next step. Each module still sees its inputs, knobs and context of each
// sample in turn, so the samples equal those of evaluation one sample at a time.
// Graphs whose steps are of the same kinds (the voices of a patch) run a step
// together: the common starter kinds with the voices side by side in vector
// lanes, the others frame by frame, so that one voice's chain of waits is
// filled with the others' work.

#include "rovivev/graph/graph.hpp"

#include "graph/advance.hpp"
#include "graph/fixed_kinds.hpp"
#include "graph/frame_out.hpp"
#include "graph/knob_lanes.hpp"
#include "graph/knob_mods.hpp"
#include "modules/common/lanes.hpp"
#include "modules/custom/env.hpp"
#include "modules/custom/filter.hpp"
#include "modules/custom/io.hpp"
#include "modules/custom/level.hpp"
#include "modules/custom/mix.hpp"
#include "modules/custom/modulation.hpp"
#include "modules/custom/osc.hpp"
#include "modules/io/out2.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <typeinfo>

namespace rovivev::graph {

namespace {

constexpr std::size_t k = Graph::block_frames;

} // namespace

// Step i of every graph of the group, for n frames.
template <class Kind, std::size_t Ins, std::size_t Outs>
void Graph::run_frames(std::span<Graph* const> group, std::size_t i, std::size_t n) {
    struct Lane {
        Graph* g;
        const Step* s;
        Kind* m;
        const float* ins;
        float* outs;
    };
    std::array<Lane, together> lanes{};
    for (std::size_t v = 0; v < group.size(); ++v) {
        Graph& g = *group[v];
        const Step& s = g.steps[i];
        lanes[v] = {&g, &s, static_cast<Kind*>(g.modules[s.module].get()),
                    g.block_ins_.data() + s.in_begin * k, g.block_out(s.out_begin)};
    }
    for (std::size_t f = 0; f < n; ++f) {
        for (std::size_t v = 0; v < group.size(); ++v) {
            const Lane& l = lanes[v];
            if (l.s->has_knob_mods)
                l.g->apply_knob_mods(
                    l.s->module, l.g->block_outs_.data() + f, true,
                    [&](std::size_t knob, float value) { l.m->set_param(knob, value); });
            std::array<float, std::max<std::size_t>(Ins, 1)> in{};
            for (std::size_t j = 0; j < Ins; ++j)
                in[j] = l.ins[j * k + f];
            std::array<float, std::max<std::size_t>(Outs, 1)> out{};
            l.m->tick(std::span<const float>(in.data(), Ins), std::span<float>(out.data(), Outs),
                      l.g->ctx);
            for (std::size_t j = 0; j < Outs; ++j)
                l.outs[j * out_stride + f] = out[j];
        }
    }
}

template <class Kind>
bool Graph::run_lanes(std::span<Graph* const> group, std::size_t i, std::size_t n) {
    namespace lanes = modules::lanes;
    static_assert(lanes::width == together);
    if (group.size() < 2)
        return false;
    const Context& ctx = group[0]->ctx;
    lanes::Block b;
    b.count = group.size();
    b.frames = n;
    b.stride = k;
    b.out_stride = out_stride;
    std::array<Kind*, lanes::width> m{};
    std::array<Graph*, lanes::width> graphs{};
    std::array<std::size_t, lanes::width> modules{};
    std::array<const float*, lanes::width> outs{};
    bool mods = false;
    // Lanes beyond the group's voices repeat the first voice.
    for (std::size_t l = 0; l < lanes::width; ++l) {
        Graph& g = *group[l < group.size() ? l : 0];
        const Step& s = g.steps[i];
        if (g.ctx.rate != ctx.rate || g.ctx.dt != ctx.dt)
            return false;
        mods |= s.has_knob_mods;
        graphs[l] = &g;
        modules[l] = s.module;
        outs[l] = g.block_outs_.data();
        m[l] = static_cast<Kind*>(g.modules[s.module].get());
        b.in[l] = g.block_ins_.data() + s.in_begin * k;
        b.out[l] = g.block_out(s.out_begin);
    }
    // Each voice's knobs at frame f, as its own tick would find them: worked
    // side by side where the voices' knob cables are alike.
    std::optional<KnobLanes> knob_lanes;
    const bool alike = mods && knob_lanes.emplace().prepare(graphs, modules, outs, group.size());
    auto knobs = [&](std::size_t f) {
        if (!mods)
            return false;
        if (alike)
            return knob_lanes->apply(f, [&](std::size_t l, std::size_t knob, float value) {
                m[l]->set_param(knob, value);
            });
        for (std::size_t l = 0; l < group.size(); ++l) {
            Graph& g = *group[l];
            const Step& s = g.steps[i];
            if (s.has_knob_mods)
                g.apply_knob_mods(
                    s.module, g.block_outs_.data() + f, true,
                    [&](std::size_t knob, float value) { m[l]->set_param(knob, value); });
        }
        return true;
    };
    if constexpr (requires { Kind::tick_lanes(m, b, ctx, knobs); }) {
        Kind::tick_lanes(m, b, ctx, knobs);
        return true;
    } else {
        // Kinds whose knobs shape the whole block take no knob moves within it.
        if (mods)
            return false;
        return Kind::tick_lanes(m, b, ctx);
    }
}

template <class Kind>
bool Graph::run_stateless(std::span<Graph* const> group, std::size_t i, std::size_t n) {
    for (const Graph* g : group)
        if (g->steps[i].has_knob_mods)
            return false;
    for (Graph* g : group) {
        const Step& s = g->steps[i];
        auto* m = static_cast<Kind*>(g->modules[s.module].get());
        const float* ins = g->block_ins_.data() + s.in_begin * k;
        if constexpr (std::is_same_v<Kind, modules::custom::io::Out2>) {
            // What it adds is read from its inputs; it keeps the last frame's.
            const std::array<float, 2> last{ins[n - 1], ins[k + n - 1]};
            m->tick(last, {}, g->ctx);
        } else {
            m->tick_block(ins, k, g->block_out(s.out_begin), n);
        }
    }
    return true;
}

void Graph::advance_block(std::size_t start, std::size_t n, const ChannelBuffers* in,
                          std::size_t from) {
    block_count_ = ctx.sample_count;
    // Most blocks of a held note: no gate event, glide or vibrato, no input
    // channels; the context then stays as it is but for the count and the beat.
    const bool still = (in == nullptr || !reads_channels) && gate_event == 0 && ctx.glide == 0.0f &&
                       vibrato_amount() == 0.0f && ctx.vibrato == 0.0f;
    if (still) {
        std::fill_n(block_gates_.begin(), n, ctx.gate);
        std::fill_n(block_pitches_.begin(), n, ctx.pitch);
        for (std::size_t f = 0; f < n; ++f) {
            block_beats_[f] = ctx.beat;
            count_sample();
        }
        return;
    }
    for (std::size_t f = 0; f < n; ++f) {
        advance_context(start + f, in, from);
        block_gates_[f] = ctx.gate;
        block_pitches_[f] = ctx.pitch;
        block_beats_[f] = ctx.beat;
        count_sample();
    }
}

void Graph::run_framed(std::span<Graph* const> group, std::size_t i, std::size_t start,
                       std::size_t n) {
    struct Lane {
        Graph* g;
        const Step* s;
        module::Module* m;
        const float* ins;
        float* outs;
        float* channels; // the module's channel frames, for an output module
        std::size_t n_in, n_out;
        // The outputs as the module left them: a tick may leave some unwritten.
        std::array<float, 64> out;
    };
    std::array<Lane, together> lanes;
    for (std::size_t v = 0; v < group.size(); ++v) {
        Graph& g = *group[v];
        const Step& s = g.steps[i];
        Lane& l = lanes[v];
        l = {&g,
             &s,
             g.modules[s.module].get(),
             g.block_ins_.data() + s.in_begin * k,
             g.block_out(s.out_begin),
             nullptr,
             s.in_end - s.in_begin,
             s.out_end - s.out_begin,
             {}};
        const std::uint32_t rank = g.output_rank_[s.module];
        if (rank != no_rank)
            l.channels = g.block_channels_.data() + rank * k * Context::channel_count;
        for (std::size_t j = 0; j < l.n_out; ++j)
            l.out[j] = start == 0 ? g.out_values[s.out_begin + j] : l.outs[j * out_stride + k - 1];
    }
    for (std::size_t f = 0; f < n; ++f) {
        for (std::size_t v = 0; v < group.size(); ++v) {
            Lane& l = lanes[v];
            l.g->frame_context(f);
            if (l.s->has_knob_mods)
                l.g->apply_knob_mods(
                    l.s->module, l.g->block_outs_.data() + f, true,
                    [&](std::size_t knob, float value) { l.m->set_param(knob, value); });
            std::array<float, 64> in;
            for (std::size_t j = 0; j < l.n_in; ++j)
                in[j] = l.ins[j * k + f];
            l.m->tick(std::span<const float>(in.data(), l.n_in),
                      std::span<float>(l.out.data(), l.n_out), l.g->ctx);
            for (std::size_t j = 0; j < l.n_out; ++j)
                l.outs[j * out_stride + f] = l.out[j];
            if (l.channels != nullptr) {
                float* frame = l.channels + f * Context::channel_count;
                std::fill_n(frame, Context::channel_count, 0.0f);
                l.m->write_channels(
                    std::span<float, Context::channel_count>(frame, Context::channel_count));
            }
        }
    }
}

void Graph::run_module_frames(const Step& s, std::size_t n) {
    module::Module* m = modules[s.module].get();
    const std::size_t n_in = s.run_ins, n_out = s.run_outs;
    std::array<const float*, 64> ins;
    std::array<float*, 64> outs;
    std::size_t begin = 0;
    // The frames from `begin` up to `end`, in one call.
    auto run = [&](std::size_t end) {
        if (end == begin)
            return;
        for (std::size_t j = 0; j < n_in; ++j)
            ins[j] = block_in(s.in_begin + static_cast<std::uint32_t>(j)) + begin;
        for (std::size_t j = 0; j < n_out; ++j)
            outs[j] = block_out(s.out_begin + static_cast<std::uint32_t>(j)) + begin;
        const std::size_t count = end - begin;
        const module::Frames frames{
            count, {block_gates_.data() + begin, count}, {block_pitches_.data() + begin, count}};
        // The block's end sets the count again, as after its last frame.
        ctx.sample_count = block_count_ + begin;
        m->tick_frames({ins.data(), n_in}, {outs.data(), n_out}, frames, ctx);
        begin = end;
    };
    if (s.has_knob_mods)
        for (std::size_t f = 0; f < n; ++f)
            apply_knob_mods(s.module, block_outs_.data() + f, true,
                            [&](std::size_t knob, float value) {
                                // The frames before this one ran with the knob as it was.
                                run(f);
                                m->set_param(knob, value);
                            });
    run(n);
}

bool Graph::run_voices(std::span<Graph* const> group, std::size_t i, std::size_t n) {
    if (group.size() < 2)
        return false;
    std::array<module::Module*, together> m;
    std::array<module::VoiceRun, together> runs;
    std::array<std::array<const float*, 64>, together> ins;
    std::array<std::array<float*, 64>, together> outs;
    for (std::size_t v = 0; v < group.size(); ++v) {
        Graph& g = *group[v];
        const Step& s = g.steps[i];
        m[v] = g.modules[s.module].get();
        // Named first: an operand of typeid with a call in it is one Clang refuses.
        const module::Module& here = *m[v];
        const module::Module& first = *m[0];
        if (s.has_knob_mods || (v != 0 && typeid(here) != typeid(first)))
            return false;
        const std::size_t n_in = s.run_ins, n_out = s.run_outs;
        for (std::size_t j = 0; j < n_in; ++j)
            ins[v][j] = g.block_in(s.in_begin + static_cast<std::uint32_t>(j));
        for (std::size_t j = 0; j < n_out; ++j)
            outs[v][j] = g.block_out(s.out_begin + static_cast<std::uint32_t>(j));
        g.ctx.sample_count = g.block_count_;
        runs[v] = {{ins[v].data(), n_in},
                   {outs[v].data(), n_out},
                   {n, {g.block_gates_.data(), n}, {g.block_pitches_.data(), n}},
                   &g.ctx};
    }
    return m[0]->tick_voices({m.data(), group.size()}, {runs.data(), group.size()});
}

void Graph::gather_block(const Step& s, std::size_t n, std::uint64_t inputs) {
    // The step's inputs: their normals plus what the cables add, frame by frame.
    // The first cable into an input writes normal + its value in the same pass.
    // A copying cable leaves its input's frames where its source wrote them, for
    // a module that reads its inputs through pointers (block_in()).
    // (Steps evaluated in blocks have at most 64 inputs.)
    const bool pointers = static_cast<Fixed>(s.fixed) == Fixed::frames ||
                          static_cast<Fixed>(s.fixed) == Fixed::voices;
    if (pointers && s.copies_only)
        return;
    std::uint64_t fed = 0;
    const bool all = inputs == ~std::uint64_t{0};
    for (std::uint32_t i = s.gather_begin; i < s.gather_end; ++i) {
        const Gather g = gathers[i];
        const std::uint32_t own = g.in_slot - s.in_begin;
        const bool within = g.in_slot >= s.in_begin && g.in_slot < s.in_end;
        if (!all && (!within || (inputs >> own & 1u) == 0))
            continue;
        float* to = block_ins_.data() + g.in_slot * k;
        const float* from = read_from(g.out_slot, g.late);
        if (g.copies) {
            if (!pointers)
                std::memcpy(to, from, n * sizeof(float));
            continue;
        }
        const std::uint64_t bit = within ? std::uint64_t{1} << own : 0;
        if (bit != 0 && (fed & bit) == 0) {
            fed |= bit;
            const float normal = normals[g.in_slot];
            for (std::size_t f = 0; f < n; ++f)
                to[f] = normal + (from[f] * g.gain + g.offset);
        } else {
            for (std::size_t f = 0; f < n; ++f)
                to[f] += from[f] * g.gain + g.offset;
        }
    }
    // Inputs no cable feeds hold their normals from prepare() on.
}

void Graph::run_keyboard(const Step& s, std::size_t n) {
    // The only kind here that reads the gate, which may change in a block.
    const float gate = ctx.gate;
    auto* m = static_cast<modules::custom::io::Keyboard*>(modules[s.module].get());
    float* outs = block_out(s.out_begin);
    for (std::size_t f = 0; f < n; ++f) {
        ctx.gate = block_gates_[f];
        std::array<float, 3> out{};
        m->tick({}, out, ctx);
        for (std::size_t j = 0; j < out.size(); ++j)
            outs[j * out_stride + f] = out[j];
    }
    ctx.gate = gate;
}

void Graph::run_block_step(std::span<Graph* const> group, std::size_t i, std::size_t start,
                           std::size_t n) {
    for (Graph* g : group)
        g->gather_block(g->steps[i], n);
    namespace c = modules::custom;
    switch (static_cast<Fixed>(group[0]->steps[i].fixed)) {
    case Fixed::keyboard:
        for (Graph* g : group)
            g->run_keyboard(g->steps[i], n);
        break;
    case Fixed::osc_a:
        if (!run_lanes<c::osc::OscA>(group, i, n))
            run_frames<c::osc::OscA, 2, 1>(group, i, n);
        break;
    case Fixed::mix2:
        if (!run_stateless<c::mix::Mix2>(group, i, n))
            run_frames<c::mix::Mix2, 2, 1>(group, i, n);
        break;
    case Fixed::flt_ladder:
        if (!run_lanes<c::filter::FltLadder>(group, i, n))
            run_frames<c::filter::FltLadder, 2, 1>(group, i, n);
        break;
    case Fixed::env_adsr:
        if (!run_lanes<c::env::EnvADSR>(group, i, n))
            run_frames<c::env::EnvADSR, 1, 1>(group, i, n);
        break;
    case Fixed::lfo_a:
        if (!run_lanes<c::modulation::LfoA>(group, i, n))
            run_frames<c::modulation::LfoA, 1, 1>(group, i, n);
        break;
    case Fixed::lev_mult:
        if (!run_stateless<c::level::LevMult>(group, i, n))
            run_frames<c::level::LevMult, 2, 1>(group, i, n);
        break;
    case Fixed::out2:
        if (!run_stateless<c::io::Out2>(group, i, n))
            run_frames<c::io::Out2, 2, 0>(group, i, n);
        break;
    case Fixed::legacy_out:
        // What it adds is read from its inputs; it keeps the last frame's.
        for (Graph* g : group) {
            const Step& s = g->steps[i];
            std::array<float, 4> last{};
            for (std::uint32_t j = 0; j < s.in_end - s.in_begin && j < last.size(); ++j)
                last[j] = g->block_ins_[(s.in_begin + j) * k + n - 1];
            g->modules[s.module]->tick(last, {}, g->ctx);
        }
        break;
    case Fixed::framed:
        run_framed(group, i, start, n);
        break;
    case Fixed::voices:
        if (run_voices(group, i, n))
            break;
        [[fallthrough]];
    case Fixed::frames:
        for (Graph* g : group)
            g->run_module_frames(g->steps[i], n);
        break;
    default:
        // Not reached: every kind evaluated in blocks is one of the above.
        break;
    }
}

void Graph::run_routes(const BlockItem& item, std::size_t n) {
    const Step& s = steps[item.first];
    gather_block(s, n, item.inputs);
    if (item.outputs == 0)
        return;
    std::array<const float*, 64> ins;
    std::array<float*, 64> outs;
    for (std::uint32_t j = 0; j < s.run_ins; ++j)
        ins[j] = block_in(s.in_begin + j);
    for (std::uint32_t j = 0; j < s.run_outs; ++j)
        outs[j] = block_out(s.out_begin + j);
    modules[s.module]->tick_routes(item.outputs, {ins.data(), s.run_ins}, {outs.data(), s.run_outs},
                                   0, n);
}

void Graph::run_item(std::span<Graph* const> group, const BlockItem& item, std::size_t start,
                     std::size_t n) {
    if (item.count != 0)
        run_loop(group, item, n);
    else if (item.outputs == ~std::uint64_t{0})
        run_block_step(group, item.first, start, n);
    else
        for (Graph* g : group)
            g->run_routes(item, n);
}

bool Graph::blocks_alike(std::span<Graph* const> group) {
    const Graph& first = *group[0];
    for (const Graph* g : group) {
        if (!g->by_block_ || g->steps.size() != first.steps.size() || g->items_ != first.items_ ||
            g->loop_members_ != first.loop_members_)
            return false;
        for (std::size_t i = 0; i < first.steps.size(); ++i)
            if (g->steps[i].fixed != first.steps[i].fixed)
                return false;
    }
    return true;
}

void Graph::keep_frame_before(std::size_t start) {
    // Cables that carry the sample before read it there at the block's first
    // frame, and loops read their own outputs of the frame before.
    if (!any_late_ && loop_members_.empty())
        return;
    float* frames = block_outs_.data();
    for (std::size_t slot = 0; slot < out_values.size(); ++slot) {
        float* before = frames + slot * out_stride;
        *before = start == 0 ? out_values[slot] : before[k];
    }
}

void Graph::process_blocks(std::span<Graph* const> group, const ChannelBuffers* in,
                           std::size_t from, std::size_t frames, ChannelBuffers& out,
                           std::span<float> peaks) {
    std::array<float, together> decay{};
    for (std::size_t v = 0; v < group.size(); ++v) {
        Graph* g = group[v];
        g->take_clock();
        decay[v] = std::exp(-4.0f * g->ctx.dt);
    }
    std::array<std::uint32_t, together> masks{};
    for (std::size_t start = 0; start < frames; start += k) {
        const std::size_t n = std::min(k, frames - start);
        for (Graph* g : group) {
            g->advance_block(start, n, in, from);
            g->keep_frame_before(start);
        }
        std::array<double, together> end_beats{};
        for (std::size_t v = 0; v < group.size(); ++v)
            end_beats[v] = group[v]->ctx.beat;
        for (const BlockItem& item : group[0]->items_)
            run_item(group, item, start, n);
        // In the order of the group, as the samples of each frame were added.
        for (std::size_t v = 0; v < group.size(); ++v) {
            Graph& g = *group[v];
            // Framed steps set the context of each frame; it ends as after the last.
            g.ctx.gate = g.block_gates_[n - 1];
            g.ctx.pitch = g.block_pitches_[n - 1];
            g.ctx.sample_count = g.block_count_ + n;
            g.ctx.beat = end_beats[v];
            g.meter_block(n, decay[v]);
            if (g.block_outputs_)
                g.add_block_output(start, n, out, peaks[v], masks[v]);
            else
                g.add_block_channels(start, n, out, peaks[v], masks[v]);
        }
    }
    for (std::size_t v = 0; v < group.size(); ++v) {
        Graph& g = *group[v];
        g.channel_mask = masks[v];
        // The slots keep the last sample, as evaluation one sample at a time leaves them.
        if (frames == 0)
            continue;
        const std::size_t last = (frames - 1) % k;
        for (std::size_t slot = 0; slot < g.in_values.size(); ++slot)
            g.in_values[slot] = g.block_in(static_cast<std::uint32_t>(slot))[last];
        for (std::size_t slot = 0; slot < g.out_values.size(); ++slot)
            g.out_values[slot] = g.block_out(static_cast<std::uint32_t>(slot))[last];
    }
}

void Graph::meter_block(std::size_t n, float decay) {
    for (std::size_t i = 0; i < meters.size(); ++i) {
        const Meter& meter = meters[i];
        const std::uint32_t first = meter.input ? in_start[meter.module] : out_start[meter.module];
        const std::uint32_t end =
            meter.input ? in_start[meter.module + 1] : out_start[meter.module + 1];
        float level = meter_values[i];
        if (meter.port < end - first) {
            const float* values = meter.input
                                      ? block_in(first + static_cast<std::uint32_t>(meter.port))
                                      : block_out(first + static_cast<std::uint32_t>(meter.port));
            for (std::size_t f = 0; f < n; ++f) {
                const float v = std::fabs(values[f]);
                level = v > level ? v : level * decay;
            }
        } else {
            for (std::size_t f = 0; f < n; ++f)
                level = 0.0f > level ? 0.0f : level * decay;
        }
        meter_values[i] = level;
    }
}

void Graph::add_block_channels(std::size_t start, std::size_t n, ChannelBuffers& out, float& peak,
                               std::uint32_t& mask) const {
    constexpr std::size_t c = Context::channel_count;
    if (output_modules.size() == 1) {
        // What one output module wrote is the frame (a -0 added to nothing reads as 0 either way).
        for (std::size_t f = 0; f < n; ++f)
            add_frame(std::span<const float, c>(block_channels_.data() + f * c, c), start + f, out,
                      peak, mask);
        return;
    }
    for (std::size_t f = 0; f < n; ++f) {
        // Summed in the order of the output modules, as end_sample() sums them.
        std::array<float, c> frame{};
        for (std::size_t r = 0; r < output_modules.size(); ++r) {
            const float* own = block_channels_.data() + (r * k + f) * c;
            for (std::size_t j = 0; j < c; ++j)
                frame[j] += own[j];
        }
        add_frame(frame, start + f, out, peak, mask);
    }
}

void Graph::add_block_output(std::size_t start, std::size_t n, ChannelBuffers& out, float& peak,
                             std::uint32_t& mask) const {
    // Every output module adds its inputs (times a gain, for a legacy output)
    // into channels of its own: each channel's sum of the block, in the order of
    // the output modules as end_sample() sums them, is added into `out`. Written
    // without branches, and the peak kept in lanes (a maximum is the same in any
    // order), so that the frames go in vectors.
    namespace lanes = modules::lanes;
    constexpr std::size_t c = Context::channel_count;
    alignas(16) std::array<std::array<float, k>, c> sums;
    std::uint32_t touched = 0;
    for (std::size_t o = 0; o < output_modules.size(); ++o) {
        const std::size_t m = output_modules[o];
        const float* in = block_ins_.data() + in_start[m] * k;
        if (static_cast<Fixed>(output_kinds_[o]) == Fixed::out2) {
            for (std::size_t j = 0; j < 2; ++j) {
                float* sum = sums[j].data();
                const float* from = in + j * k;
                if ((touched & 1u << j) == 0)
                    for (std::size_t f = 0; f < n; ++f)
                        sum[f] = 0.0f + from[f];
                else
                    for (std::size_t f = 0; f < n; ++f)
                        sum[f] += from[f];
                touched |= 1u << j;
            }
            continue;
        }
        const auto* legacy = static_cast<const modules::io::out2::AudioOutput*>(modules[m].get());
        const float g = legacy->gain(ctx);
        const std::size_t first = legacy->first_channel();
        const std::size_t count = in_start[m + 1] - in_start[m];
        for (std::size_t j = 0; j < count && first + j < c; ++j) {
            float* sum = sums[first + j].data();
            const float* from = in + j * k;
            const std::uint32_t bit = 1u << (first + j);
            if ((touched & bit) == 0)
                for (std::size_t f = 0; f < n; ++f)
                    sum[f] = 0.0f + from[f] * g;
            else
                for (std::size_t f = 0; f < n; ++f)
                    sum[f] += from[f] * g;
            touched |= bit;
        }
    }
    lanes::F loudest = lanes::splat(peak);
    const lanes::F largest = lanes::splat(std::numeric_limits<float>::max());
    float last = peak;
    for (std::size_t j = 0; j < c; ++j) {
        if ((touched & 1u << j) == 0)
            continue;
        const float* sum = sums[j].data();
        float* to = out.channels[j].data() + start;
        lanes::I heard = lanes::splat(std::int32_t{0});
        std::size_t f = 0;
        for (; f + lanes::width <= n; f += lanes::width) {
            lanes::F v, before;
            std::memcpy(&v, sum + f, sizeof v);
            std::memcpy(&before, to + f, sizeof before);
            const lanes::F a = lanes::abs(v);
            // Nothing that is not a number leaves the graph, though it marks the channel.
            const lanes::I finite = a <= largest;
            const lanes::I nonzero = v != 0.0f;
            heard |= nonzero;
            const lanes::F after = lanes::select(finite & nonzero, before + v, before);
            std::memcpy(to + f, &after, sizeof after);
            loudest = lanes::select(finite & (a > loudest), a, loudest);
        }
        bool any = lanes::any(heard);
        for (; f < n; ++f) {
            const float v = sum[f];
            const float a = std::fabs(v);
            const bool finite = a <= std::numeric_limits<float>::max();
            any |= v != 0.0f;
            to[f] = finite && v != 0.0f ? to[f] + v : to[f];
            last = finite && a > last ? a : last;
        }
        if (any)
            mask |= 1u << j;
    }
    loudest = lanes::select(lanes::splat(last) > loudest, lanes::splat(last), loudest);
    float top = loudest[0];
    for (std::size_t l = 1; l < lanes::width; ++l)
        top = loudest[l] > top ? loudest[l] : top;
    peak = top;
}

} // namespace rovivev::graph
