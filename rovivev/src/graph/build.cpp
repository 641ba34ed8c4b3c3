/*
 * Builds the graph of one patch area. Modules are made and configured first. Cables are then
 * traced back to the outputs behind them, still by module id, and after that turned into links
 * between module indexes. Graph::prepare comes last, once modules and links are complete. A module
 * or cable that can't be used doesn't stop the build: it is left out and accounted for in the
 * caller's warnings.
 */
#include "rovivev/graph/build.hpp"
#include "rovivev/composite/flatten.hpp"

#include "rovivev/g2types.hpp"
#include "rovivev/manifest.hpp"
#include "rovivev/modules/create.hpp"
#include "rovivev/spec/table.hpp"

#include "graph/clamp.hpp"

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace rovivev::graph {

namespace {

using patch::CableSpec;
using patch::ModuleInst;

// The first legacy row of the static table with this type number.
const spec::Spec* legacy_spec(std::uint8_t type) {
    for (const spec::Spec* s : spec::built_in_table())
        if (s->legacy && s->legacy_type == type)
            return s;
    return nullptr;
}

// An empty box with an empty why_none means that nothing makes the kind. build_area counts such
// modules by kind for one shared warning, while a filled why_none gets a warning of its own.
struct Made {
    module::Box module;
    const spec::Spec* spec = nullptr;
    // Why a kind that is made made none: its factory's words, else (every
    // built-in kind is made by the module factory) it couldn't have its
    // memory. Empty for a kind that nothing makes.
    std::string why_none;
};

const std::string short_of_memory = "not enough memory for this module";

// Makes one module of the patch; nothing when it cannot be made.
Made make(const ModuleInst& inst, const Context& ctx) {
    // A type number decides alone: the kind text plays no part in choosing the spec on this path.
    if (inst.type_id) {
        const spec::Spec* s = legacy_spec(*inst.type_id);
        if (s == nullptr)
            return {};
        module::Box m = modules::create(s->kind, ctx);
        if (!m)
            return {.why_none = short_of_memory};
        return {std::move(m), s};
    }
    auto made = registry::try_instantiate(inst.kind, ctx);
    if (!made) {
        if (!made.error().empty())
            return {.why_none = made.error()};
        // A kind that is made made none: it couldn't have the memory.
        if (spec::built_in_index(inst.kind) >= 0 || external::get(inst.kind) != nullptr)
            return {.why_none = short_of_memory};
        return {};
    }
    return {std::move(made->module), made->spec};
}

// Only a module given by type number can be a label. build_area passes over labels without a
// warning and doesn't note them as skipped.
bool label_type(const ModuleInst& inst) {
    if (!inst.type_id)
        return false;
    auto found = g2types::g2_type(*inst.type_id);
    return found && found->row.is_label();
}

void configure(Graph& g, std::size_t index, const ModuleInst& inst,
               std::vector<std::string>& warnings) {
    const spec::Spec& s = *g.specs[index];
    module::Module& m = *g.modules[index];
    // Values the patch doesn't give fall back to the spec's defaults: with 3 params given and 5 in
    // the spec, knobs 3 and 4 take theirs. Going through the graph instead of the module also
    // records the knob's position.
    for (std::size_t k = 0; k < s.params.size(); ++k)
        g.set_patch_param(index, k, k < inst.params.size() ? inst.params[k] : s.params[k].default_);
    for (std::size_t i = 0; i < s.modes.size(); ++i)
        m.set_mode(i,
                   s.modes[i].limit(i < inst.modes.size() ? inst.modes[i] : s.modes[i].default_));
    const std::string& who = inst.name.empty() ? inst.kind : inst.name;
    // A refused file or text only adds a warning; the module stays in the graph.
    if (inst.file)
        if (auto message = m.set_file(*inst.file))
            warnings.push_back(who + ": " + *message);
    if (inst.text)
        if (auto message = m.set_text(*inst.text))
            warnings.push_back(who + ": " + *message);
    if (inst.params.size() > s.params.size() || inst.modes.size() > s.modes.size())
        warnings.push_back("module '" + inst.kind + "' (id " + std::to_string(inst.id) +
                           "): " + std::to_string(inst.params.size()) + " params / " +
                           std::to_string(inst.modes.size()) + " modes given, spec has " +
                           std::to_string(s.params.size()) + " / " +
                           std::to_string(s.modes.size()) + " — extras ignored");
}

// A cable resolved to an output, by module id.
struct IdLink {
    std::uint32_t from = 0;
    std::uint64_t from_port = 0;
    std::uint32_t to = 0;
    // A param number when knob is set, else an input port. It is unchecked until build_area
    // compares it with the target's spec.
    std::uint64_t dest = 0;
    bool knob = false;
    float amount = 1.0f;
};

using Jack = std::pair<std::uint32_t, std::uint64_t>;

// The cables into the area, with cables that start at an input jack traced
// back to the outputs that feed that jack. Returns how many traced to none.
std::size_t collect_links(const patch::Patch& patch, patch::Area area,
                          const std::unordered_map<std::uint32_t, patch::Area>& area_of,
                          std::vector<IdLink>& links) {
    // Gathered over the whole patch, not just this area, so a trace can end at an output in the
    // other area; build_area then reports the crossing. Knob cables end at a param, not at a jack,
    // and feed nothing further.
    std::map<Jack, std::vector<const CableSpec*>> feeders;
    for (const CableSpec& c : patch.cables)
        if (!c.to_param)
            feeders[{c.to, c.to_port}].push_back(&c);

    std::size_t unfed = 0;
    for (const CableSpec& c : patch.cables) {
        // A cable to an id that isn't in the patch counts as a voice cable, so only one of the two
        // area builds reports it.
        auto where = area_of.find(c.to);
        bool candidate =
            where != area_of.end() ? where->second == area : area == patch::Area::voice;
        if (!candidate)
            continue;
        IdLink link{
            c.from,  c.from_port, c.to, c.to_param.value_or(c.to_port), c.to_param.has_value(),
            c.amount};
        if (!c.from_input) {
            links.push_back(link);
            continue;
        }
        struct Entry {
            Jack jack;
            float amount;
        };
        // Walks back from jack to jack until outputs are reached. Amounts multiply along the way
        // and are clamped at each hop: a cable of 2 fed by one of 3 gives 6, clamped to 4, and a
        // further hop of 0.5 makes it 2, not 3.
        std::vector<Entry> work{{{c.from, c.from_port}, c.amount}};
        // Jacks cabled in a ring would keep the walk going forever. A jack reached by two paths
        // therefore counts once, with the amount of the path taken first.
        std::set<Jack> visited;
        bool found = false;
        while (!work.empty()) {
            Entry e = work.back();
            work.pop_back();
            if (!visited.insert(e.jack).second)
                continue;
            auto fed = feeders.find(e.jack);
            if (fed == feeders.end())
                continue;
            for (const CableSpec* f : fed->second) {
                float product = clamp_amount(f->amount * e.amount);
                if (f->from_input) {
                    work.push_back({{f->from, f->from_port}, product});
                } else {
                    // The target and the knob flag stay those of the cable being traced. Each
                    // output found adds a link, so one cable can become several.
                    IdLink resolved = link;
                    resolved.from = f->from;
                    resolved.from_port = f->from_port;
                    resolved.amount = product;
                    links.push_back(resolved);
                    found = true;
                }
            }
        }
        if (!found)
            ++unfed;
    }
    return unfed;
}

std::string cable_text(const IdLink& l) {
    return "cable " + std::to_string(l.from) + ":" + std::to_string(l.from_port) + " -> " +
           std::to_string(l.to) + ":" + std::to_string(l.dest);
}

} // namespace

std::string noted_name(const ModuleInst& inst) {
    return (inst.area == patch::Area::fx ? "FX area: " : "") +
           (inst.name.empty() ? inst.kind : inst.name);
}

// Appends to warnings and never clears them. Modules whose ids are in left_out are not made, and
// their cables go into the dropped count.
Graph build_area(const patch::Patch& patch, patch::Area area, std::vector<std::string>& warnings,
                 float rate, const std::unordered_set<std::uint32_t>& left_out) {
    // Graphs hold plain modules only.
    if (composite::has_instances(patch))
        return build_area(composite::flatten_in(patch, warnings, 0).patch, area, warnings, rate,
                          left_out);

    // Exists before the first module because make needs its context.
    Graph g(rate);
    const std::string prefix = area == patch::Area::fx ? "FX area: " : "";

    std::map<std::string, std::size_t> skipped_kinds; // byte order of the kind texts
    std::unordered_set<std::uint32_t> skipped;
    for (const ModuleInst& inst : patch.modules) {
        if (inst.area != area || label_type(inst))
            continue;
        if (left_out.contains(inst.id)) {
            skipped.insert(inst.id);
            continue;
        }
        Made made = make(inst, g.ctx);
        if (!made.module) {
            if (!made.why_none.empty())
                warnings.push_back(noted_name(inst) + ": " + made.why_none + " — skipped");
            else
                ++skipped_kinds[inst.kind];
            skipped.insert(inst.id);
            continue;
        }
        std::size_t index = g.add(std::move(made.module), *made.spec);
        // When an id occurs twice, the later module takes it: the earlier one stays in the graph,
        // but cables by that id reach the later one.
        g.ids.insert_or_assign(inst.id, index);
        configure(g, index, inst, warnings);
    }
    if (!skipped_kinds.empty()) {
        std::string list;
        for (const auto& [kind, count] : skipped_kinds) {
            if (!list.empty())
                list += ", ";
            list += kind + " ×" + std::to_string(count);
        }
        warnings.push_back(prefix + "not implemented, skipped: " + list);
    }

    // Holds the modules of both areas, so a cable from the other area can be told from one whose
    // module doesn't exist.
    std::unordered_map<std::uint32_t, patch::Area> area_of;
    for (const ModuleInst& inst : patch.modules)
        area_of.insert_or_assign(inst.id, inst.area);
    std::vector<IdLink> links;
    std::size_t unfed = collect_links(patch, area, area_of, links);
    if (unfed != 0)
        warnings.push_back(std::to_string(unfed) +
                           " in-to-in cables have no output feeding them — ignored");

    std::size_t dropped = 0;
    for (const IdLink& l : links) {
        // Checked on the traced source, before the lookup in g.ids, which knows this area's
        // modules only and would make a crossing look like a missing module.
        auto source_area = area_of.find(l.from);
        if (source_area != area_of.end() && source_area->second != area) {
            warnings.push_back(cable_text(l) + " crosses areas — skipped");
            continue;
        }
        auto from = g.ids.find(l.from);
        auto to = g.ids.find(l.to);
        if (from != g.ids.end() && to != g.ids.end()) {
            const spec::Spec& src = *g.specs[from->second];
            const spec::Spec& dst = *g.specs[to->second];
            // Knob cables are bounded by the params, others by the inputs. Both ports are compared
            // before the casts to size_t below.
            std::size_t limit = l.knob ? dst.params.size() : dst.inputs.size();
            if (l.dest < limit && l.from_port < src.outputs.size()) {
                // Direct cables are clamped here for the first time; traced ones already are, and
                // clamping again leaves them unchanged.
                Link link{from->second, static_cast<std::size_t>(l.from_port), to->second,
                          static_cast<std::size_t>(l.dest), clamp_amount(l.amount)};
                (l.knob ? g.knob_links : g.port_links).push_back(link);
            } else {
                warnings.push_back(cable_text(l) +
                                   " uses a port the module doesn't have — skipped");
            }
            continue;
        }
        // One skipped end is enough to count the cable as dropped, since the module's absence has
        // already been accounted for.
        if (skipped.contains(l.from) || skipped.contains(l.to))
            ++dropped;
        else
            warnings.push_back(cable_text(l) + " references missing module — skipped");
    }
    if (dropped != 0)
        warnings.push_back(prefix + std::to_string(dropped) + " cables to skipped modules dropped");

    g.prepare();
    return g;
}

} // namespace rovivev::graph
