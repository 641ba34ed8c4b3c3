/*
 * Works out where a selection of modules meets the rest of a patch: the inputs fed from outside,
 * the outputs heard outside, and the knobs reached by outside cables, morphs or assignments.
 * Patch::boundary fills a Boundary by going through the cables first, then the morphs, the
 * variations and the knob and controller assignments. For a leaving cable that starts at an input
 * it asks Patch::feeders for the outputs behind that input. Boundary::contains then looks an
 * endpoint up in the finished lists.
 */
#include "rovivev/composite/editing.hpp"
#include "rovivev/patch/patch.hpp"

#include <algorithm>
#include <unordered_set>

namespace rovivev::composite {

namespace {

// Keeps jacks in the order first met and drops repeats, since several cables or assignments can
// reach the same one.
void add(std::vector<Jack>& list, Jack j) {
    if (std::find(list.begin(), list.end(), j) == list.end())
        list.push_back(j);
}

bool has(const std::vector<Jack>& list, Jack j) {
    return std::find(list.begin(), list.end(), j) != list.end();
}

} // namespace

bool Boundary::contains(const Endpoint& e) const {
    const Jack j{e.module, e.index};
    switch (e.kind) {
    case Endpoint::Kind::Input:
        return has(inputs, j);
    case Endpoint::Kind::Output:
        return has(outputs, j);
    case Endpoint::Kind::Knob:
        return has(knobs, j);
    // A Boundary holds no list of modes, so a mode is reported as not contained.
    case Endpoint::Kind::Mode:
        break;
    }
    return false;
}

} // namespace rovivev::composite

namespace rovivev::patch {

using composite::Jack;

// Walks upstream from one input to the outputs that feed it. A cable with from_input set takes its
// signal at another input, so that input goes on the stack and is followed in turn. If output A
// feeds input B and a cable runs from B to input C, the feeders of C are just A.
std::vector<Jack> Patch::feeders(std::span<const CableSpec> cables, std::uint32_t module,
                                 std::uint64_t port) {
    std::vector<Jack> stack{Jack{module, port}};
    std::vector<Jack> visited;
    std::vector<Jack> found;
    while (!stack.empty()) {
        Jack j = stack.back();
        stack.pop_back();
        // Inputs chained in a ring would otherwise be pushed again without end.
        if (std::find(visited.begin(), visited.end(), j) != visited.end())
            continue;
        visited.push_back(j);
        for (const CableSpec& c : cables) {
            if (c.to_param || c.to != j.module || c.to_port != j.port)
                continue;
            if (c.from_input)
                stack.push_back(Jack{c.from, c.from_port});
            else
                composite::add(found, Jack{c.from, c.from_port});
        }
    }
    return found;
}

composite::Boundary Patch::boundary(std::span<const std::uint32_t> selection) const {
    const std::unordered_set<std::uint32_t> chosen(selection.begin(), selection.end());
    auto inside = [&](std::uint32_t id) { return chosen.contains(id); };
    composite::Boundary b;
    for (const CableSpec& c : cables) {
        const bool from_in = inside(c.from);
        const bool to_in = inside(c.to);
        // A cable with both ends on the same side of the selection adds nothing.
        if (!from_in && to_in) {
            if (c.to_param)
                composite::add(b.knobs, Jack{c.to, *c.to_param});
            else
                composite::add(b.inputs, Jack{c.to, c.to_port});
        } else if (from_in && !to_in) {
            // The signal is taken at a chosen module's input, so the outputs to expose are those
            // behind it. Sources outside the selection are left out, as they need no way out of
            // it.
            if (c.from_input) {
                for (const Jack& f : feeders(cables, c.from, c.from_port))
                    if (inside(f.module))
                        composite::add(b.outputs, f);
            } else {
                composite::add(b.outputs, Jack{c.from, c.from_port});
            }
        }
    }
    for (const MorphSpec& m : morphs)
        if (inside(m.module))
            composite::add(b.knobs, Jack{m.module, m.param});
    for (const Variation& v : variations)
        for (const MorphRange& r : v.morphs)
            if (inside(r.module))
                composite::add(b.knobs, Jack{r.module, r.param});
    // as_module gives null for a target that is not a module's knob, and such targets are skipped.
    auto target = [&](const ParamRef& r) {
        if (const ParamRef::Module* m = r.as_module(); m != nullptr && inside(m->module))
            composite::add(b.knobs, Jack{m->module, m->param});
    };
    for (const KnobAssign& k : knobs)
        target(k.target);
    for (const CtrlAssign& c : controllers)
        target(c.target);
    return b;
}

} // namespace rovivev::patch
