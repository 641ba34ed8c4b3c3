/*
 * Replaces every instance of a composite in a patch with the modules and cables of its definition,
 * level by level. flatten_in reserves room and starts a Flattener for the top level; its run
 * copies plain modules, expands each instance through a nested Flattener, then rewires the level's
 * cables. All levels append to one Sink, and each level renumbers what its nested run added, so a
 * range is in its parent's ids only after that step. The Maps that come back tell where the knobs,
 * inputs and outputs of an instance went.
 */
#include "rovivev/composite/flatten.hpp"

#include "composite/refs.hpp"
#include "rovivev/composite/editing.hpp"
#include "rovivev/composite/lookup.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <unordered_set>

namespace rovivev::composite {

namespace {

using patch::CableSpec;
using patch::ModuleInst;
using JackMap = std::unordered_map<Jack, Jack, JackHash>;
using ListMap = std::unordered_map<Jack, std::vector<Jack>, JackHash>;

// Held in 64 bits so that a counter of ids can stand one past the last 32-bit id without wrapping
// to 0.
constexpr std::uint64_t last_id = std::numeric_limits<std::uint32_t>::max();

// The tables of one level's instances.
struct Maps {
    // Keys are an instance's id and the position of the exported knob; values are a module id and
    // its parameter index.
    JackMap knob_map;
    // One input can lead to several inner jacks, or to none, so its value is a list.
    ListMap input_map;
    JackMap output_map;
};

// Where the modules and cables of every level go: nested levels append to the
// same lists, and each level above rewrites the range its expansion added.
struct Sink {
    std::vector<ModuleInst>& modules;
    std::vector<CableSpec>& cables;
};

// How many modules and opened instances expanding an instance of a definition
// met at a depth yields, counted up to just past the cap. Remembered per
// definition and depth, so wide and deep nesting is counted without walking
// every path.
class Sizes {
public:
    // The instance met at this depth is not counted itself, but each opened nested one adds 1. A
    // definition with 3 plain modules and an instance of one with 2 gives 3 + 1 + 2 = 6. Nested
    // instances that expand would skip, for a missing definition or too much depth, add nothing.
    // The memo is keyed by address, so the definitions must stay in place while this object is
    // used.
    std::uint64_t of(const CompositeDef& def, unsigned depth) {
        auto key = std::pair{&def, depth};
        if (auto it = memo_.find(key); it != memo_.end())
            return it->second;
        std::uint64_t n = 0;
        for (const ModuleInst& m : def.modules) {
            // Leaving early keeps the sum small: each nested count is at most one past the cap, so
            // it can't overflow.
            if (n > max_area_modules)
                break;
            if (!is_composite(m)) {
                ++n;
                continue;
            }
            const CompositeDef* inner = find(def.composites, m.kind);
            if (inner != nullptr && depth + 1 <= max_nesting)
                n += 1 + of(*inner, depth + 1);
        }
        n = std::min(n, max_area_modules + 1);
        memo_.emplace(key, n);
        return n;
    }

private:
    std::map<std::pair<const CompositeDef*, unsigned>, std::uint64_t> memo_;
};

// std::clamp would let NaN through, so it is turned into 0 first.
float limit(float amount) {
    return std::isnan(amount) ? 0.0f : std::clamp(amount, -4.0f, 4.0f);
}

std::size_t area_slot(patch::Area a) {
    return a == patch::Area::fx ? 1 : 0;
}

// With duplicate ids the first module wins, as it does in the id table that expand builds.
ModuleInst* first_with_id(std::vector<ModuleInst>& modules, std::uint32_t id) {
    for (ModuleInst& m : modules)
        if (m.id == id)
            return &m;
    return nullptr;
}

class Flattener {
public:
    // `owned`, when given, holds the level's modules and may be emptied.
    Flattener(std::span<const ModuleInst> modules, std::vector<ModuleInst>* owned,
              std::span<const CableSpec> cables, std::span<const CompositeDef> defs, unsigned depth,
              Sink sink, std::vector<std::string>& warnings, Sizes& sizes)
        : modules_(modules), owned_(owned), cables_(cables), defs_(defs), depth_(depth),
          sink_(sink), warnings_(warnings), sizes_(sizes) {}

    // Appends the level's modules and cables to the sink; returns the tables.
    Maps run() {
        // Both the highest id and the plain module totals must be known before the first
        // expansion. New ids then meet none of the level's own (ids 1, 2 and 7 start the new ones
        // at 8), and an instance early in the list is measured against plain modules that come
        // after it.
        std::uint64_t highest = 0;
        for (const ModuleInst& m : modules_) {
            highest = std::max<std::uint64_t>(highest, m.id);
            if (is_composite(m))
                instances_.insert(m.id);
            else
                ++area_total_[area_slot(m.area)];
        }
        next_ = highest + 1;
        // The modules of an instance take its place in the list, so the order is kept. Only plain
        // modules are moved out of owned_; instances stay whole, since modules_ views the same
        // storage and expand still reads them.
        for (std::size_t i = 0; i < modules_.size(); ++i) {
            if (is_composite(modules_[i]))
                expand(modules_[i]);
            else if (owned_ != nullptr)
                sink_.modules.push_back(std::move((*owned_)[i]));
            else
                sink_.modules.push_back(modules_[i]);
        }
        // Must come last: a cable may join two instances, so the tables of both have to be filled.
        rewire();
        return std::move(out_);
    }

    const std::unordered_set<std::uint32_t>& instances() const { return instances_; }

private:
    void skip(const ModuleInst& inst, std::string_view why) {
        warnings_.push_back("module '" + inst.kind + "' (id " + std::to_string(inst.id) +
                            "): " + std::string(why) + " — skipped");
    }

    // Either adds the whole instance or leaves the sink as it was with one warning. A skipped
    // instance gets no table entries, so the cables at it vanish in rewire.
    void expand(const ModuleInst& inst) {
        const CompositeDef* def = find(defs_, inst.kind);
        if (def == nullptr) {
            skip(inst, "its definition is missing");
            return;
        }
        if (depth_ > max_nesting) {
            warnings_.push_back("module '" + inst.kind + "': composites nest too deep — skipped");
            return;
        }
        // Counted before anything is built, so an oversized instance costs no expansion.
        const std::uint64_t size = sizes_.of(*def, depth_);
        std::uint64_t& total = area_total_[area_slot(inst.area)];
        if (total + size > max_area_modules) {
            skip(inst,
                 "its area would hold more than " + std::to_string(max_area_modules) + " modules");
            return;
        }

        // The definition's modules with every value present and the
        // instance's own knob and mode values on the exported ones.
        std::vector<ModuleInst> sub = def->modules;
        // Missing values are filled in first, because the loops below only write to indices that
        // already exist.
        for (ModuleInst& m : sub)
            fill(m, spec_in(def->composites, m));
        // Values go by position: if params[2] names module 5, index 1, then the instance's third
        // value lands in params[1] of module 5. Where that module is itself an instance it takes
        // the value too and hands it down when the nested run expands it, so this must precede
        // that run.
        for (std::size_t i = 0; i < def->params.size() && i < inst.params.size(); ++i)
            if (ModuleInst* m = first_with_id(sub, def->params[i].module))
                if (def->params[i].index < m->params.size())
                    m->params[def->params[i].index] = inst.params[i];
        for (std::size_t i = 0; i < def->modes.size() && i < inst.modes.size(); ++i)
            if (ModuleInst* m = first_with_id(sub, def->modes[i].module))
                if (def->modes[i].index < m->modes.size())
                    m->modes[def->modes[i].index] = inst.modes[i];

        // These marks bound what the nested run adds, both for undoing it and for renumbering it.
        const std::size_t first_module = sink_.modules.size();
        const std::size_t first_cable = sink_.cables.size();
        // Kept apart until the instance is accepted, so that an undone expansion leaves no
        // warnings about its insides.
        std::vector<std::string> inner_warnings;
        Maps r = Flattener(sub, &sub, def->cables, def->composites, depth_ + 1, sink_,
                           inner_warnings, sizes_)
                     .run();
        const std::uint64_t count = sink_.modules.size() - first_module;
        // With next_ at last_id there is room for 1 module; one past it there is none, and the
        // test avoids an unsigned wrap.
        const std::uint64_t room = next_ <= last_id ? last_id - next_ + 1 : 0;
        if (count > room) {
            sink_.modules.resize(first_module);
            sink_.cables.resize(first_cable);
            skip(inst, "no free module ids are left for its modules");
            return;
        }
        // Charged only now, so an instance skipped for lack of ids uses up none of the area's
        // allowance.
        total += size;
        warnings_.insert(warnings_.end(), std::make_move_iterator(inner_warnings.begin()),
                         std::make_move_iterator(inner_warnings.end()));

        // From ids of the nested level to ids of this one; emplace keeps the first of duplicates.
        std::unordered_map<std::uint32_t, std::uint32_t> ids;
        ids.reserve(count);
        const std::string& prefix = inst.name.empty() ? def->name : inst.name;
        for (std::size_t i = first_module; i < sink_.modules.size(); ++i) {
            ModuleInst& m = sink_.modules[i];
            const auto id = static_cast<std::uint32_t>(next_++);
            ids.emplace(m.id, id);
            m.id = id;
            // Each level overwrites the area, so the outermost instance decides it in the end.
            m.area = inst.area;
            m.pos.reset();
            m.x.reset();
            // Both inserts go to the front, so the slash comes first. Deeper levels have already
            // added theirs: "Osc" becomes "Lead/Osc" inside and then "Pad/Lead/Osc" here.
            m.name.insert(0, "/");
            m.name.insert(0, prefix);
        }
        auto mapped = [&](std::uint32_t id) -> std::optional<std::uint32_t> {
            auto it = ids.find(id);
            return it == ids.end() ? std::nullopt : std::optional(it->second);
        };

        // Renumbers the added cables and closes the gaps in place; kept never passes i. A cable
        // with an end at a module that is not there is dropped.
        std::size_t kept = first_cable;
        for (std::size_t i = first_cable; i < sink_.cables.size(); ++i) {
            CableSpec& c = sink_.cables[i];
            auto from = mapped(c.from);
            auto to = mapped(c.to);
            if (!from || !to)
                continue;
            c.from = *from;
            c.to = *to;
            sink_.cables[kept++] = c;
        }
        sink_.cables.resize(kept);

        for (std::size_t i = 0; i < def->params.size(); ++i) {
            // Look through the nested instance first and renumber second: the nested tables are
            // keyed and valued in the nested level's ids. If the nested instance was skipped, its
            // id is not in ids and the knob gets no entry.
            Jack k{def->params[i].module, def->params[i].index};
            if (auto it = r.knob_map.find(k); it != r.knob_map.end())
                k = it->second;
            if (auto id = mapped(k.module))
                out_.knob_map.emplace(Jack{inst.id, i}, Jack{*id, k.port});
        }
        for (std::size_t i = 0; i < def->inputs.size(); ++i) {
            std::vector<Jack> list;
            auto add = [&](const Jack& j) {
                if (auto id = mapped(j.module))
                    list.push_back(Jack{*id, j.port});
            };
            // A jack on a nested instance is replaced by all the jacks it leads to. An input going
            // to one plain jack and one nested input with 2 jacks thus gets a list of 3.
            for (const Jack& j : def->inputs[i].to) {
                if (auto it = r.input_map.find(j); it != r.input_map.end())
                    for (const Jack& e : it->second)
                        add(e);
                else
                    add(j);
            }
            out_.input_map.emplace(Jack{inst.id, i}, std::move(list));
        }
        for (std::size_t i = 0; i < def->outputs.size(); ++i) {
            Jack o = def->outputs[i].from;
            if (auto it = r.output_map.find(o); it != r.output_map.end())
                o = it->second;
            if (auto id = mapped(o.module))
                out_.output_map.emplace(Jack{inst.id, i}, Jack{*id, o.port});
        }
    }

    struct Source {
        std::uint32_t module;
        std::uint64_t port;
        bool from_input;
        // Product of the amounts of the cables passed on the way back to this source.
        float scale;
    };

    // The real sources of a cable's start, once the instances are gone: an
    // instance's output stands for the inner output it gives, and a cable taken
    // at an instance's input carries what the cables into that input carry
    // (amounts multiplying), each input followed once.
    void sources_of(const Source& start, std::vector<Source>& found) {
        std::vector<Jack> followed;
        std::vector<Source> todo{start};
        while (!todo.empty()) {
            Source s = todo.back();
            todo.pop_back();
            if (!instances_.contains(s.module)) {
                found.push_back(s);
                continue;
            }
            const Jack jack{s.module, s.port};
            if (!s.from_input) {
                if (auto it = out_.output_map.find(jack); it != out_.output_map.end())
                    found.push_back({it->second.module, it->second.port, false, s.scale});
                continue;
            }
            // Without this check, instance inputs that tap each other in a ring would be followed
            // forever.
            if (std::find(followed.begin(), followed.end(), jack) != followed.end())
                continue;
            followed.push_back(jack);
            auto feeding = into_instances_.find(jack);
            if (feeding == into_instances_.end())
                continue;
            // Pushed in reverse so that they are taken in cable order.
            for (auto k = feeding->second.rbegin(); k != feeding->second.rend(); ++k) {
                const CableSpec& c = cables_[*k];
                // Amounts multiply backwards: a source feeding the input at 0.5, met with scale
                // 0.5, goes on with 0.25. Nothing is limited here, only in the finished cable.
                todo.push_back({c.from, c.from_port, c.from_input, s.scale * c.amount});
            }
        }
    }

    void rewire() {
        // Indexed before any cable is resolved, since a tap can depend on a cable further down the
        // list. Cables to knobs are left out because they don't feed an input.
        for (std::size_t k = 0; k < cables_.size(); ++k) {
            const CableSpec& c = cables_[k];
            if (!c.to_param && instances_.contains(c.to))
                into_instances_[Jack{c.to, c.to_port}].push_back(k);
        }
        struct Target {
            std::uint32_t module;
            std::uint64_t index;
            bool knob;
        };
        std::vector<Source> sources;
        std::vector<Target> targets;
        for (const CableSpec& c : cables_) {
            sources.clear();
            targets.clear();
            // Starts at 1 because the cable's own amount is multiplied in when the new cable is
            // made.
            sources_of({c.from, c.from_port, c.from_input, 1.0f}, sources);
            if (sources.empty())
                continue;
            if (!instances_.contains(c.to)) {
                targets.push_back(c.to_param ? Target{c.to, *c.to_param, true}
                                             : Target{c.to, c.to_port, false});
            } else if (c.to_param) {
                if (auto it = out_.knob_map.find(Jack{c.to, *c.to_param});
                    it != out_.knob_map.end())
                    targets.push_back({it->second.module, it->second.port, true});
            } else if (auto it = out_.input_map.find(Jack{c.to, c.to_port});
                       it != out_.input_map.end()) {
                for (const Jack& j : it->second)
                    targets.push_back({j.module, j.port, false});
            }
            // Every source is joined to every target, so 2 sources and 3 targets make 6 cables.
            for (const Source& s : sources)
                for (const Target& t : targets) {
                    CableSpec n;
                    n.from = s.module;
                    n.from_port = s.port;
                    n.from_input = s.from_input;
                    n.to = t.module;
                    n.to_port = t.knob ? patch::knob_port : t.index;
                    if (t.knob)
                        n.to_param = t.index;
                    // The limit applies to the whole product: an amount of 2 with scale 3 gives 6,
                    // which becomes 4.
                    n.amount = limit(c.amount * s.scale);
                    n.color = c.color;
                    sink_.cables.push_back(n);
                }
        }
    }

    std::span<const ModuleInst> modules_;
    // Null at the top level, where the patch is const and its modules have to be copied.
    std::vector<ModuleInst>* owned_;
    std::span<const CableSpec> cables_;
    std::span<const CompositeDef> defs_;
    unsigned depth_;
    Sink sink_;
    std::vector<std::string>& warnings_;
    // Shared by all levels, so counts made for one instance serve the others.
    Sizes& sizes_;

    std::unordered_set<std::uint32_t> instances_;
    // Plain modules of this level plus the sizes of accepted instances, per area.
    std::array<std::uint64_t, 2> area_total_{};
    std::uint64_t next_ = 1;
    // Cables into an input of an instance, by that input.
    std::unordered_map<Jack, std::vector<std::size_t>, JackHash> into_instances_;
    // Both keys and values use this level's ids; the level above renumbers the values.
    Maps out_;
};

} // namespace

bool has_instances(const patch::Patch& patch) {
    return std::any_of(patch.modules.begin(), patch.modules.end(),
                       [](const ModuleInst& m) { return is_composite(m); });
}

// A patch without instances comes back as a plain copy with empty tables.
Flat flatten_in(const patch::Patch& patch, std::vector<std::string>& warnings, unsigned depth) {
    Flat flat;
    if (!has_instances(patch)) {
        flat.patch = patch;
        return flat;
    }
    patch::Patch& out = flat.patch;
    Sizes sizes;
    // Room for everything at once: growing lists of modules costs more than
    // the flattening itself.
    std::uint64_t room = patch.modules.size();
    // The depth test matches the one in expand, so instances that will be skipped reserve nothing.
    for (const ModuleInst& m : patch.modules)
        if (const CompositeDef* d = is_composite(m) ? find(patch.composites, m.kind) : nullptr;
            d != nullptr && depth <= max_nesting)
            room += std::min(sizes.of(*d, depth), max_area_modules);
    out.modules.reserve(
        static_cast<std::size_t>(std::min(room, 2 * max_area_modules + patch.modules.size())));
    Flattener f(patch.modules, nullptr, patch.cables, patch.composites, depth,
                Sink{out.modules, out.cables}, warnings, sizes);
    Maps level = f.run();

    // Modules and cables are already in place. The definitions are not copied, as no instance is
    // left to use them.
    out.name = patch.name;
    out.morphs = patch.morphs;
    out.variations = patch.variations;
    out.active_variation = patch.active_variation;
    out.voices = patch.voices;
    out.voice_mode = patch.voice_mode;
    out.knobs = patch.knobs;
    out.controllers = patch.controllers;
    out.labels = patch.labels;
    out.notes = patch.notes;
    out.author = patch.author;
    out.type = patch.type;
    out.format = patch.format;

    // Knob references on an instance move to the inner knob it exports.
    const auto& instances = f.instances();
    // Changes the reference in place and returns false, or returns true when the instance has no
    // inner knob for it. References to plain modules pass unchanged.
    auto gone = [&](std::uint32_t& module, std::uint64_t& param) {
        if (!instances.contains(module))
            return false;
        auto it = level.knob_map.find(Jack{module, param});
        if (it == level.knob_map.end())
            return true;
        module = it->second.module;
        param = it->second.port;
        return false;
    };
    repoint_knobs(out, gone);

    // Moved only after the knob references are done, since they read this table.
    flat.knob_map = std::move(level.knob_map);
    flat.input_map = std::move(level.input_map);
    flat.output_map = std::move(level.output_map);
    return flat;
}

} // namespace rovivev::composite
