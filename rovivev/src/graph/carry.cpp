/*
 * Hands the running state of an old graph to its rebuilt successor, so that sound goes on across
 * an edit. Context and clock come over first, then the modules that match by id, kind and instance
 * data. Modules are swapped, not copied, so the old graph is changed too and ends up with the
 * fresh instances.
 */
#include "rovivev/graph/graph.hpp"

#include "rovivev/numeric.hpp"
#include "rovivev/patch/patch.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::graph {

// Keeps the elapsed time the same: 96000 samples at 48000 become 88200 at 44100.
std::uint64_t rescaled_count(std::uint64_t count, double new_rate, double old_rate) {
    return numeric::sat_cast<std::uint64_t>(static_cast<double>(count) * new_rate / old_rate);
}

void Graph::carry_context_from(const Graph& old) {
    // Saved first, because the assignment below overwrites the whole context and these three
    // belong to the new graph.
    const float rate = ctx.rate, dt = ctx.dt, level = ctx.level;
    ctx = old.ctx;
    ctx.rate = rate;
    ctx.dt = dt;
    ctx.level = level;
    ctx.sample_count = rescaled_count(old.ctx.sample_count, rate, old.ctx.rate);
    gate_event = old.gate_event;
    // The beat counts on as it did (from the position reached, at another rate).
    clock_tempo_ = old.clock_tempo_;
    clock_from_ = old.clock_from_;
    clock_frames_ = old.clock_frames_;
}

namespace {

// The first module of the patch with this id.
const patch::ModuleInst* first_with(const patch::Patch& p, std::uint32_t id) {
    for (const patch::ModuleInst& m : p.modules)
        if (m.id == id)
            return &m;
    return nullptr;
}

// Params and modes are not compared. A changed text makes another instance, unless the id is one
// that follows.
bool same_instance(const patch::ModuleInst& a, const patch::ModuleInst& b, bool follows) {
    return a.kind == b.kind && a.type_id == b.type_id && a.file == b.file &&
           (follows || a.text == b.text);
}

} // namespace

// Needs this graph prepared, as the connection and knob cable tables are indexed by module.
void Graph::carry_from(Graph& old, const patch::Patch& new_patch, const patch::Patch& old_patch,
                       std::span<const std::uint32_t> follow) {
    carry_context_from(old);
    for (const auto& [id, m] : ids) {
        auto o = old.ids.find(id);
        if (o == old.ids.end())
            continue;
        const std::size_t n = o->second;
        if (specs[m]->kind != old.specs[n]->kind)
            continue;
        // A module that stopped itself is never called again; the build is
        // its way back, as the new instance, with the edited patch's values.
        if (old.modules[n]->stopped() != nullptr)
            continue;
        std::span<float> outs = outputs_of(m);
        std::span<float> old_outs = old.outputs_of(n);
        // The copy of the outputs below needs equal counts.
        if (outs.size() != old_outs.size())
            continue;
        const patch::ModuleInst* now = first_with(new_patch, id);
        const patch::ModuleInst* before = first_with(old_patch, id);
        bool follows = std::find(follow.begin(), follow.end(), id) != follow.end();
        if (now == nullptr || before == nullptr || !same_instance(*now, *before, follows))
            continue;

        // The old graph gets the new instance in exchange, so both keep a module in the slot and
        // nothing is destroyed here.
        std::swap(modules[m], old.modules[n]);
        retag(m);
        old.retag(n);
        // A step that reads this module before it has run in the first sample then finds its last
        // values.
        std::copy(old_outs.begin(), old_outs.end(), outs.begin());
        modules[m]->set_connected(std::span<const bool>(
            connected.get() + connected_start[m], connected_start[m + 1] - connected_start[m]));
        // NaN equals no value, so no earlier knob value can pass for the current one.
        for (std::uint32_t r = knob_mod_start[m]; r < knob_mod_start[m + 1]; ++r)
            knob_mods[r].last = std::numeric_limits<float>::quiet_NaN();
    }
}

} // namespace rovivev::graph
