// A loop inside a block: modules whose cables run in a circle, frame by frame
// in the order, as evaluation one sample at a time runs them. Each reads its
// cables from the frames of the block (the frame before, for a source at or
// after it in the order), so what runs in blocks before the loop feeds it and
// what runs after reads it. A member that can take its inputs from the loop
// late works the rest of the block's run first, and only each frame's end in
// the loop.

#include "rovivev/graph/graph.hpp"

#include "graph/advance.hpp"
#include "graph/knob_mods.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace rovivev::graph {

namespace {

constexpr std::size_t k = Graph::block_frames;

} // namespace

void Graph::run_loop(std::span<Graph* const> group, const BlockItem& item, std::size_t n) {
    for (Graph* g : group)
        g->begin_loop(item, n);
    for (std::size_t f = 0; f < n; ++f)
        for (std::uint32_t m = item.first; m < item.first + item.count; ++m)
            for (Graph* g : group)
                g->loop_frame(g->loop_members_[m], f);
}

void Graph::begin_loop(const BlockItem& item, std::size_t n) {
    for (std::uint32_t i = item.first; i < item.first + item.count; ++i) {
        const LoopMember& member = loop_members_[i];
        const Step& s = steps[member.step];
        for (std::uint32_t slot = s.in_begin; slot < s.in_end; ++slot)
            loop_ins_[slot] = block_in(slot);
        for (std::uint32_t slot = s.out_begin; slot < s.out_end; ++slot)
            loop_outs_[slot] = block_out(slot);
        if (member.late == 0)
            continue;
        // The cables from outside the loop are all there: the run but its late inputs.
        gather_block(s, n, ~member.late);
        ctx.sample_count = block_count_;
        const module::Frames frames{n, {block_gates_.data(), n}, {block_pitches_.data(), n}};
        modules[s.module]->begin_frames({loop_ins_.data() + s.in_begin, s.run_ins}, frames, ctx);
    }
}

void Graph::loop_frame(const LoopMember& member, std::size_t f) {
    const Step& s = steps[member.step];
    module::Module* m = modules[s.module].get();
    const std::uint32_t n_in = s.in_end - s.in_begin;
    const std::uint64_t inputs = member.late != 0 ? member.late : member.inputs;
    // The inputs as run_step() sums them, into the block's frames: each
    // input's first cable writes its normal plus the value.
    std::uint64_t fed = 0;
    for (std::uint32_t i = s.gather_begin; i < s.gather_end; ++i) {
        const Gather& g = gathers[i];
        const std::uint32_t own = g.in_slot - s.in_begin;
        if (g.in_slot < s.in_begin || own >= n_in || (inputs >> own & 1u) == 0)
            continue;
        const float v = read_from(g.out_slot, g.late)[f];
        float& to = block_ins_[g.in_slot * k + f];
        const std::uint64_t bit = std::uint64_t{1} << own;
        const float before = (fed & bit) == 0 ? normals[g.in_slot] : to;
        fed |= bit;
        to = g.copies ? v : before + (v * g.gain + g.offset);
    }
    const std::span<const float* const> ins{loop_ins_.data() + s.in_begin, s.run_ins};
    const std::span<float* const> outs{loop_outs_.data() + s.out_begin, s.run_outs};
    if (member.late != 0) {
        m->end_frame(f, ins, outs);
        return;
    }
    if (member.router) {
        m->tick_routes(member.outputs, ins, outs, f, 1);
        return;
    }
    frame_context(f);
    if (s.has_knob_mods)
        apply_knob_mods(s.module, block_outs_.data() + f, true,
                        [&](std::size_t knob, float value) { m->set_param(knob, value); });
    // The outputs as the module left them: a tick may leave some unwritten.
    std::array<float, 64> in, out;
    for (std::uint32_t j = 0; j < n_in; ++j)
        in[j] = block_in(s.in_begin + j)[f];
    const std::uint32_t n_out = s.out_end - s.out_begin;
    for (std::uint32_t j = 0; j < n_out; ++j)
        out[j] = block_out(s.out_begin + j)[static_cast<std::ptrdiff_t>(f) - 1];
    m->tick({in.data(), n_in}, {out.data(), n_out}, ctx);
    for (std::uint32_t j = 0; j < n_out; ++j)
        block_out(s.out_begin + j)[f] = out[j];
}

} // namespace rovivev::graph
