/*
 * Cable edits on a patch all work on the one cables vector, in which a cable's index is its
 * handle. connect holds the rules for a new cable and appends it if they are met; move_cable and
 * splice go through it, so they obey the same rules, and put the old state back when it refuses.
 * splice_plan only reads the patch and pairs up ports, and splice then carries out that plan.
 */
#include "rovivev/patch/patch.hpp"

#include "patch/migrate_rules.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::patch {

namespace {

constexpr CableRefusal no_module = "no such module";
constexpr CableRefusal no_port = "no such port";
constexpr CableRefusal areas = "the voice and FX areas don't connect";
constexpr CableRefusal feeds_itself = "a port can't feed itself";
constexpr CableRefusal connected = "already connected";
constexpr CableRefusal no_cable = "no such cable";
constexpr CableRefusal not_finite = "the amount is not a finite number";

// Two cables are the same when their ends agree; the amount plays no part. For a knob target the
// parameter is compared and to_port is ignored.
bool same_cable(const CableSpec& a, const CableSpec& b) {
    if (a.from != b.from || a.from_port != b.from_port || a.from_input != b.from_input ||
        a.to != b.to || a.to_param.has_value() != b.to_param.has_value())
        return false;
    return a.to_param ? *a.to_param == *b.to_param : a.to_port == b.to_port;
}

bool usable_input(const spec::PortSpec& p) {
    return !p.retired && !p.hidden;
}

} // namespace

// Runs its checks before touching cables, so a refusal leaves the patch unchanged. Both modules
// must be found first, since the later checks dereference them.
Result<void, CableRefusal> Patch::connect(const CableSpec& c) {
    const ModuleInst* src = find(c.from);
    const ModuleInst* dst = find(c.to);
    if (src == nullptr || dst == nullptr)
        return fail(no_module);
    if (src->area != dst->area)
        return fail(areas);
    auto [src_in, src_out] = port_counts(*src);
    // A cable may start at an input as well as an output, so the limit for from_port depends on
    // from_input.
    std::uint64_t src_count = c.from_input ? src_in : src_out;
    const spec::Spec* dst_spec = spec_of(*dst);
    if (c.to_param) {
        // Without a spec the knob count is 0, so every knob target is refused.
        std::uint64_t knobs = dst_spec != nullptr ? dst_spec->params.size() : 0;
        if (*c.to_param >= knobs || c.from_port >= src_count)
            return fail(no_port);
    } else {
        if (c.to_port >= port_counts(*dst).first)
            return fail(no_port);
        if (dst_spec != nullptr && c.to_port < dst_spec->inputs.size() &&
            !usable_input(dst_spec->inputs[c.to_port]))
            return fail(no_port);
        if (c.from_port >= src_count)
            return fail(no_port);
        // Only an input wired to itself is refused here. An output may feed an input of its own
        // module.
        if (c.from_input && c.from == c.to && c.from_port == c.to_port)
            return fail(feeds_itself);
    }
    for (const CableSpec& o : cables) {
        if (same_cable(o, c))
            return fail(connected);
        // A cable between two inputs is the same link in either direction: with A.0 to B.1
        // present, B.1 to A.0 counts as already connected.
        bool reverse = !o.to_param && !c.to_param && o.from_input && c.from_input &&
                       o.from == c.to && o.from_port == c.to_port && o.to == c.from &&
                       o.to_port == c.from_port;
        if (reverse)
            return fail(connected);
    }
    // An amount without a JSON form would make the patch text unreadable.
    if (!std::isfinite(c.amount))
        return fail(not_finite);
    cables.push_back(c);
    return {};
}

// Gives true when the cable moved, false when it already ends there, and an error when the new end
// is refused. The cable keeps its index, source and amount.
Result<bool, CableRefusal> Patch::move_cable(std::uint64_t index, std::uint32_t module,
                                             Destination to) {
    if (index >= cables.size())
        return fail(no_cable);
    // Taken by value because the erase below would invalidate a reference, and the original is
    // needed to undo a refused move.
    const CableSpec old = cables[index];
    bool there = old.to == module &&
                 (to.knob ? old.to_param == to.index : !old.to_param && old.to_port == to.index);
    if (there)
        return false;
    CableSpec moved = old;
    moved.to = module;
    if (to.knob) {
        moved.to_param = to.index;
        moved.to_port = knob_port;
    } else {
        moved.to_param.reset();
        moved.to_port = to.index;
    }
    auto at = cables.begin() + static_cast<std::ptrdiff_t>(index);
    // Removed before connect runs, so the move is judged against the other cables only.
    cables.erase(at);
    Result<void, CableRefusal> r = connect(moved);
    if (!r) {
        cables.insert(cables.begin() + static_cast<std::ptrdiff_t>(index), old);
        return fail(r.error());
    }
    // connect appended the cable, so it is taken off the end and put back in its place. Moving b
    // in [a, b, c] goes through [a, c] and [a, c, b'] to [a, b', c], and the other indices hold.
    CableSpec placed = cables.back();
    cables.pop_back();
    cables.insert(cables.begin() + static_cast<std::ptrdiff_t>(index), placed);
    return true;
}

bool Patch::set_amount(std::uint64_t index, float amount) {
    if (index >= cables.size() || !std::isfinite(amount))
        return false;
    cables[index].amount = rules::limit_amount(amount);
    return true;
}

// Plans how to insert an uncabled module behind the outputs of target that are in use. Each step
// names a target output, the module input it will feed and the module output that takes over its
// cables. Gives nullopt when no pairing exists.
std::optional<std::vector<SpliceStep>> Patch::splice_plan(std::uint32_t module,
                                                          std::uint32_t target) const {
    const ModuleInst* m = find(module);
    const ModuleInst* t = find(target);
    if (m == nullptr || t == nullptr || module == target || m->area != t->area)
        return std::nullopt;
    for (const CableSpec& c : cables)
        if (c.from == module || c.to == module)
            return std::nullopt;
    const spec::Spec* ms = spec_of(*m);
    const spec::Spec* ts = spec_of(*t);
    if (ms == nullptr || ts == nullptr)
        return std::nullopt;

    // Target outputs that already feed something, each listed once in ascending order. Cables that
    // start at an input of target don't count.
    std::vector<std::uint64_t> used;
    for (std::uint64_t o = 0; o < ts->outputs.size(); ++o)
        if (std::any_of(cables.begin(), cables.end(), [&](const CableSpec& c) {
                return c.from == target && c.from_port == o && !c.from_input;
            }))
            used.push_back(o);

    auto inputs_of = [&](std::uint8_t signal) {
        std::vector<std::uint64_t> v;
        for (std::uint64_t i = 0; i < ms->inputs.size(); ++i)
            if (ms->inputs[i].signal == signal && usable_input(ms->inputs[i]))
                v.push_back(i);
        return v;
    };
    auto outputs_of = [&](std::uint8_t signal) {
        std::vector<std::uint64_t> v;
        for (std::uint64_t i = 0; i < ms->outputs.size(); ++i)
            if (ms->outputs[i].signal == signal)
                v.push_back(i);
        return v;
    };

    // The first used output whose signal the module can both take in and give out decides the
    // signal for the whole plan.
    std::optional<std::uint8_t> signal;
    for (std::uint64_t o : used) {
        std::uint8_t s = ts->outputs[o].signal;
        if (!inputs_of(s).empty() && !outputs_of(s).empty()) {
            signal = s;
            break;
        }
    }
    if (!signal)
        return std::nullopt;

    std::vector<std::uint64_t> targets;
    for (std::uint64_t o : used)
        if (ts->outputs[o].signal == *signal)
            targets.push_back(o);
    std::vector<std::uint64_t> ins = inputs_of(*signal);
    std::vector<std::uint64_t> outs = outputs_of(*signal);
    // Several lanes need at least two ports in all three lists. Otherwise one lane is spliced: the
    // first left output, or the first target if none is marked left.
    if (targets.size() < 2 || ins.size() < 2 || outs.size() < 2) {
        auto left = std::find_if(targets.begin(), targets.end(), [&](std::uint64_t o) {
            return side(ts->outputs[o].name) == Side::left;
        });
        targets = {left != targets.end() ? *left : targets.front()};
    }

    // The first candidate not taken on side s, else the first not taken.
    auto pick = [](const std::vector<std::uint64_t>& candidates, std::vector<bool>& taken,
                   std::span<const spec::PortSpec> ports,
                   std::optional<Side> s) -> std::optional<std::uint64_t> {
        std::optional<std::size_t> chosen;
        if (s)
            for (std::size_t j = 0; j < candidates.size() && !chosen; ++j)
                if (!taken[j] && side(ports[candidates[j]].name) == s)
                    chosen = j;
        for (std::size_t j = 0; j < candidates.size() && !chosen; ++j)
            if (!taken[j])
                chosen = j;
        if (!chosen)
            return std::nullopt;
        taken[*chosen] = true;
        return candidates[*chosen];
    };
    // The taken flags last across the loop, so no module port serves two steps. With three targets
    // and two inputs, the third target gets no step and keeps its cables.
    std::vector<bool> in_taken(ins.size(), false);
    std::vector<bool> out_taken(outs.size(), false);
    std::vector<SpliceStep> plan;
    for (std::uint64_t o : targets) {
        std::optional<Side> s = side(ts->outputs[o].name);
        auto i = pick(ins, in_taken, ms->inputs, s);
        auto p = pick(outs, out_taken, ms->outputs, s);
        if (!i || !p)
            break;
        plan.push_back({o, *i, *p});
    }
    if (plan.empty())
        return std::nullopt;
    return plan;
}

bool Patch::splice(std::uint32_t module, std::uint32_t target) {
    auto plan = splice_plan(module, target);
    if (!plan)
        return false;
    // Worked on a copy so that a failed step leaves the patch as it was.
    std::vector<CableSpec> saved = cables;
    // Existing cables are moved to the module before the new ones are added. In the other order,
    // the new target-to-module cables would match this test too and end up running from the module
    // to itself.
    for (const SpliceStep& s : *plan)
        for (CableSpec& c : cables)
            if (c.from == target && c.from_port == s.target_output && !c.from_input) {
                c.from = module;
                c.from_port = s.module_output;
            }
    for (const SpliceStep& s : *plan) {
        CableSpec c{
            .from = target, .from_port = s.target_output, .to = module, .to_port = s.module_input};
        if (!connect(c)) {
            cables = std::move(saved);
            return false;
        }
    }
    return true;
}

} // namespace rovivev::patch
