// The plan of evaluation in blocks: which cables carry the sample before, the
// loops, and the order of the block's items.
//
// Each step is a node, a router's step one node per output. A node reads the
// nodes that write the slots its cables (and knob cables) read; a router's
// output reads only the sources of its routed inputs. The loops are the
// strongly connected parts of these reads (Tarjan's algorithm), and they come
// out in an order where every part follows what it reads: the item order.
// Found from the engine's order on, so a graph without loops keeps its order.

#include "rovivev/graph/graph.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace rovivev::graph {

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t every = ~std::uint64_t{0};

} // namespace

void Graph::mark_late() {
    plan_.writer.assign(out_values.size(), none);
    for (std::uint32_t i = 0; i < steps.size(); ++i)
        for (std::uint32_t slot = steps[i].out_begin; slot < steps[i].out_end; ++slot)
            plan_.writer[slot] = i;
    // Read at or after its step: the source has not run yet in this sample.
    auto late = [&](std::uint32_t slot, std::uint32_t i) {
        return slot < plan_.writer.size() && plan_.writer[slot] != none && plan_.writer[slot] >= i;
    };
    any_late_ = false;
    for (std::uint32_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        for (std::uint32_t g = s.gather_begin; g < s.gather_end; ++g) {
            gathers[g].late = late(gathers[g].out_slot, i);
            any_late_ |= gathers[g].late;
        }
        for (std::uint32_t r = knob_mod_start[s.module]; r < knob_mod_start[s.module + 1]; ++r)
            for (std::uint32_t k = knob_mods[r].sources_begin; k < knob_mods[r].sources_end; ++k) {
                KnobSource& src = knob_sources[k];
                const bool back = late(src.slot, i);
                src.block_at = src.slot * static_cast<std::uint32_t>(out_stride) + 1 - back;
                any_late_ |= back;
            }
    }
}

void Graph::size_plan() {
    // As many nodes as output slots at most; each node's reads at most its
    // step's cables and knob cables.
    const std::size_t slots = out_start.back();
    std::size_t reads = 0;
    for (const Step& s : steps) {
        const std::size_t cables = s.gather_end - s.gather_begin;
        const std::size_t knobs = knob_mod_start[s.module + 1] == knob_mod_start[s.module]
                                      ? 0
                                      : knob_mods[knob_mod_start[s.module + 1] - 1].sources_end -
                                            knob_mods[knob_mod_start[s.module]].sources_begin;
        reads += std::max(cables + knobs, (s.out_end - s.out_begin) * cables);
    }
    Plan& p = plan_;
    p.node_start.assign(steps.size() + 1, 0);
    p.node_step.assign(slots, 0);
    p.edge_start.assign(slots + 1, 0);
    p.edges.assign(reads, 0);
    p.index.assign(slots, none);
    p.low.assign(slots, 0);
    p.stack.assign(slots, 0);
    p.path.assign(slots, {0, 0});
    p.on_stack.assign(slots, 0);
    p.split.assign(steps.size(), 0);
    p.part.assign(slots, none);
    loop_ins_.assign(in_values.size(), nullptr);
    loop_outs_.assign(out_values.size(), nullptr);
    routes_.assign(out_values.size(), every);
    routers_.clear();
    routers_.reserve(steps.size());
    items_.clear();
    items_.reserve(slots + steps.size());
    loop_members_.clear();
    loop_members_.reserve(slots);
}

void Graph::plan_items() {
    if (block_ins_.empty())
        return;
    Plan& p = plan_;
    const std::uint32_t count = static_cast<std::uint32_t>(steps.size());

    // Nodes: a router's output each, one for any other step.
    routers_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const Step& s = steps[i];
        const module::Module& m = *modules[s.module];
        const std::uint32_t outs = s.out_end - s.out_begin;
        const bool split = m.routes() && !s.has_knob_mods && s.run_outs == outs &&
                           s.run_ins == s.in_end - s.in_begin;
        p.split[i] = split;
        if (split) {
            routers_.push_back(i);
            for (std::uint32_t o = 0; o < outs; ++o)
                routes_[s.out_begin + o] = m.route_inputs(o);
        }
        p.node_start[i + 1] = p.node_start[i] + (split ? outs : 1);
        for (std::uint32_t v = p.node_start[i]; v < p.node_start[i + 1]; ++v)
            p.node_step[v] = i;
    }
    const std::uint32_t nodes = p.node_start[count];

    // Reads.
    auto node_of = [&](std::uint32_t slot) {
        const std::uint32_t w = slot < p.writer.size() ? p.writer[slot] : none;
        if (w == none)
            return none;
        return p.split[w] ? p.node_start[w] + (slot - steps[w].out_begin) : p.node_start[w];
    };
    std::uint32_t e = 0;
    for (std::uint32_t v = 0; v < nodes; ++v) {
        p.edge_start[v] = e;
        const std::uint32_t i = p.node_step[v];
        const Step& s = steps[i];
        const std::uint64_t reads =
            p.split[i] ? routes_[s.out_begin + (v - p.node_start[i])] : every;
        for (std::uint32_t g = s.gather_begin; g < s.gather_end; ++g) {
            const std::uint32_t own = gathers[g].in_slot - s.in_begin;
            if (gathers[g].in_slot < s.in_begin || gathers[g].in_slot >= s.in_end ||
                (reads != every && (own >= 64 || (reads >> own & 1u) == 0)))
                continue;
            const std::uint32_t from = node_of(gathers[g].out_slot);
            if (from != none)
                p.edges[e++] = from;
        }
        if (p.split[i])
            continue;
        for (std::uint32_t r = knob_mod_start[s.module]; r < knob_mod_start[s.module + 1]; ++r)
            for (std::uint32_t k = knob_mods[r].sources_begin; k < knob_mods[r].sources_end; ++k) {
                const std::uint32_t from = node_of(knob_sources[k].slot);
                if (from != none)
                    p.edges[e++] = from;
            }
    }
    p.edge_start[nodes] = e;

    // A node alone, or the nodes of one loop (in the order), as items.
    items_.clear();
    loop_members_.clear();
    auto own_part = [&](std::uint32_t v, std::uint64_t& outputs, std::uint64_t& inputs) {
        const std::uint32_t i = p.node_step[v];
        if (!p.split[i]) {
            outputs = inputs = every;
            return;
        }
        const std::uint32_t o = v - p.node_start[i];
        outputs = std::uint64_t{1} << o;
        inputs = routes_[steps[i].out_begin + o];
    };
    auto single = [&](std::uint32_t v) {
        const std::uint32_t i = p.node_step[v];
        std::uint64_t outputs = 0, inputs = 0;
        own_part(v, outputs, inputs);
        BlockItem* last = items_.empty() ? nullptr : &items_.back();
        // A router's outputs go into one item unless one reads another: an
        // item works its outputs in their own order, not in the reads'.
        const bool reads_router =
            std::any_of(p.edges.begin() + p.edge_start[v], p.edges.begin() + p.edge_start[v + 1],
                        [&](std::uint32_t w) { return p.node_step[w] == i; });
        if (outputs != every && !reads_router && last != nullptr && last->count == 0 &&
            last->first == i && last->outputs != every) {
            last->outputs |= outputs;
            last->inputs |= inputs;
        } else {
            items_.push_back({i, 0, outputs, inputs});
        }
    };
    // A member that ticks frames takes its inputs from the loop late when it can.
    auto late_part = [&](std::uint32_t v, std::uint32_t part) -> std::uint64_t {
        const std::uint32_t i = p.node_step[v];
        const Step& s = steps[i];
        const module::Module& m = *modules[s.module];
        if (p.split[i] || s.has_knob_mods || !m.ticks_frames() ||
            s.run_ins != s.in_end - s.in_begin || s.run_outs != s.out_end - s.out_begin)
            return 0;
        std::uint64_t fed = 0;
        for (std::uint32_t g = s.gather_begin; g < s.gather_end; ++g) {
            const std::uint32_t from = node_of(gathers[g].out_slot);
            if (gathers[g].in_slot >= s.in_begin && gathers[g].in_slot < s.in_end && from != none &&
                p.part[from] == part)
                fed |= std::uint64_t{1} << (gathers[g].in_slot - s.in_begin);
        }
        return (fed & ~m.late_inputs()) == 0 ? m.late_inputs() : 0;
    };
    auto loop = [&](std::uint32_t* first, std::uint32_t* end, std::uint32_t part) {
        std::sort(first, end); // the order: nodes are numbered in it
        const std::uint32_t begin = static_cast<std::uint32_t>(loop_members_.size());
        for (const std::uint32_t* v = first; v != end; ++v) {
            const std::uint32_t i = p.node_step[*v];
            std::uint64_t outputs = 0, inputs = 0;
            own_part(*v, outputs, inputs);
            if (loop_members_.size() > begin && loop_members_.back().step == i) {
                loop_members_.back().outputs |= outputs;
                loop_members_.back().inputs |= inputs;
                continue;
            }
            loop_members_.push_back({i, outputs, inputs, p.split[i] != 0, late_part(*v, part)});
        }
        items_.push_back({begin, static_cast<std::uint32_t>(loop_members_.size()) - begin, 0, 0});
    };
    auto reads_itself = [&](std::uint32_t v) {
        return std::find(p.edges.begin() + p.edge_start[v], p.edges.begin() + p.edge_start[v + 1],
                         v) != p.edges.begin() + p.edge_start[v + 1];
    };

    // Tarjan's strongly connected parts, each found after the parts it reads.
    std::fill_n(p.index.begin(), nodes, none);
    std::fill_n(p.on_stack.begin(), nodes, 0);
    std::fill_n(p.part.begin(), nodes, none);
    std::uint32_t counter = 0, stacked = 0, parts = 0;
    for (std::uint32_t root = 0; root < nodes; ++root) {
        if (p.index[root] != none)
            continue;
        std::uint32_t depth = 0;
        auto enter = [&](std::uint32_t v) {
            p.index[v] = p.low[v] = counter++;
            p.stack[stacked++] = v;
            p.on_stack[v] = 1;
            p.path[depth++] = {v, p.edge_start[v]};
        };
        enter(root);
        while (depth > 0) {
            auto& [v, next] = p.path[depth - 1];
            if (next < p.edge_start[v + 1]) {
                const std::uint32_t w = p.edges[next++];
                if (p.index[w] == none)
                    enter(w);
                else if (p.on_stack[w])
                    p.low[v] = std::min(p.low[v], p.index[w]);
                continue;
            }
            const std::uint32_t done = v;
            --depth;
            if (depth > 0) {
                const std::uint32_t up = p.path[depth - 1].first;
                p.low[up] = std::min(p.low[up], p.low[done]);
            }
            if (p.low[done] != p.index[done])
                continue;
            std::uint32_t from = stacked;
            do {
                p.on_stack[p.stack[--from]] = 0;
                p.part[p.stack[from]] = parts;
            } while (p.stack[from] != done);
            if (stacked - from == 1 && !reads_itself(done))
                single(done);
            else
                loop(p.stack.data() + from, p.stack.data() + stacked, parts);
            stacked = from;
            ++parts;
        }
    }

    // A router's inputs that no output reads still take their cables, after
    // everything else has run.
    for (std::uint32_t i : routers_) {
        const Step& s = steps[i];
        std::uint64_t read = 0;
        for (std::uint32_t slot = s.out_begin; slot < s.out_end; ++slot)
            read |= routes_[slot];
        const std::uint32_t ins = s.in_end - s.in_begin;
        const std::uint64_t own = ins >= 64 ? every : (std::uint64_t{1} << ins) - 1;
        if ((own & ~read) != 0)
            items_.push_back({i, 0, 0, own & ~read});
    }
}

bool Graph::on_loop(std::size_t m) const {
    return by_block_ && std::any_of(loop_members_.begin(), loop_members_.end(),
                                    [&](const LoopMember& l) { return steps[l.step].module == m; });
}

void Graph::follow_routes() {
    if (!by_block_)
        return;
    for (std::uint32_t i : routers_) {
        const Step& s = steps[i];
        const module::Module& m = *modules[s.module];
        for (std::uint32_t o = 0; o < s.out_end - s.out_begin; ++o)
            if (m.route_inputs(o) != routes_[s.out_begin + o]) {
                plan_items();
                return;
            }
    }
}

} // namespace rovivev::graph
