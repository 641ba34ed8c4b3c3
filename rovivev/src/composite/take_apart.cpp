/*
 * Replaces one composite instance in a patch by the modules its definition holds, so that values,
 * places, cables and knob references carry on without it. The work is done on a copy of the
 * definition, and the new modules and cables are built beside the patch's own and put in near the
 * end. One map from inner ids to new ids ties the steps together. Walk reads the old cable list to
 * find what feeds the instance, so that list must stay whole until the new one is complete.
 */
#include "composite/refs.hpp"

#include "rovivev/composite/editing.hpp"
#include "rovivev/composite/lookup.hpp"
#include "rovivev/patch/patch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace rovivev::patch {

namespace {

using composite::CompositeDef;
using composite::Jack;

// NaN is tested first because std::clamp would hand it back unchanged. A product such as 2 * 3 = 6
// comes out as 4.
float limit(float amount) {
    return std::isnan(amount) ? 0.0f : std::clamp(amount, -4.0f, 4.0f);
}

// One real origin of a signal, with the product of the cable amounts passed on the way there. With
// from_input set, port is the number of an input jack, as the cable is chained from an input.
struct Source {
    std::uint32_t module;
    std::uint64_t port;
    bool from_input;
    float gain;
};

// Where the signal leaving one end of a cable at the instance really comes
// from once the instance is gone.
class Walk {
public:
    Walk(const std::vector<CableSpec>& cables, const CompositeDef& def, std::uint32_t instance,
         const std::unordered_map<std::uint32_t, std::uint32_t>& ids)
        : cables_(cables), def_(def), instance_(instance), ids_(ids) {}

    // The amount of c itself is not in the gains, so the caller multiplies it in. An empty result
    // means that nothing feeds the cable.
    std::vector<Source> sources(const CableSpec& c) {
        visited_.clear();
        std::vector<Source> found;
        walk({c.from, c.from_port, c.from_input, 1.0f}, found);
        return found;
    }

private:
    void walk(const Source& s, std::vector<Source>& found) {
        if (s.module != instance_) {
            found.push_back(s);
            return;
        }
        // An exported output stands for one inner jack. A port past the list or a jack on an
        // unknown module adds no source.
        if (!s.from_input) {
            if (s.port < def_.outputs.size()) {
                const Jack& from = def_.outputs[s.port].from;
                if (auto it = ids_.find(from.module); it != ids_.end())
                    found.push_back({it->second, from.port, false, s.gain});
            }
            return;
        }
        // Cables may chain the instance's inputs in a ring; entering each port once per cable ends
        // the recursion.
        if (std::find(visited_.begin(), visited_.end(), s.port) != visited_.end())
            return;
        visited_.push_back(s.port);
        // An input used as a source passes on whatever arrives there, from as many cables as end
        // at it. With A feeding the input at 0.5 and a cable from that input to B at 0.8, the walk
        // yields A with gain 0.5, and the new cable from A to B gets 0.4.
        for (const CableSpec& c : cables_)
            if (!c.to_param && c.to == instance_ && c.to_port == s.port)
                walk({c.from, c.from_port, c.from_input, s.gain * c.amount}, found);
    }

    const std::vector<CableSpec>& cables_;
    const CompositeDef& def_;
    std::uint32_t instance_;
    const std::unordered_map<std::uint32_t, std::uint32_t>& ids_;
    std::vector<std::uint64_t> visited_;
};

// The name with its trailing ASCII digits removed.
std::string_view stem(std::string_view name) {
    while (!name.empty() && name.back() >= '0' && name.back() <= '9')
        name.remove_suffix(1);
    return name;
}

} // namespace

std::optional<std::vector<std::uint32_t>> Patch::take_apart(std::uint32_t id) {
    auto at = std::find_if(modules.begin(), modules.end(), [&](const ModuleInst& m) {
        return m.id == id && composite::is_composite(m);
    });
    if (at == modules.end())
        return std::nullopt;
    const CompositeDef* found = composite::find(composites, at->kind);
    if (found == nullptr)
        return std::nullopt;
    const std::size_t position = static_cast<std::size_t>(at - modules.begin());
    const ModuleInst inst = *at;

    // 1, 2. The inner modules with every value present and the instance's
    // values on the knobs and modes it shows.
    CompositeDef def = *found;
    // Filling comes before the copying below, which skips a knob or mode whose index lies beyond
    // the module's list. Nested kinds are looked up in the definition's own list.
    for (ModuleInst& m : def.modules)
        composite::fill(m, composite::spec_in(def.composites, m));
    auto inner = [&](std::uint32_t module) -> ModuleInst* {
        for (ModuleInst& m : def.modules)
            if (m.id == module)
                return &m;
        return nullptr;
    };
    // If export 2 names index 3 of inner module 5, the instance's value 2 lands in params[3] of
    // that module. Both lengths bound the loop, so a shorter list on either side is harmless.
    for (std::size_t p = 0; p < def.params.size() && p < inst.params.size(); ++p)
        if (ModuleInst* m = inner(def.params[p].module);
            m && def.params[p].index < m->params.size())
            m->params[def.params[p].index] = inst.params[p];
    for (std::size_t p = 0; p < def.modes.size() && p < inst.modes.size(); ++p)
        if (ModuleInst* m = inner(def.modes[p].module); m && def.modes[p].index < m->modes.size())
            m->modes[def.modes[p].index] = inst.modes[p];

    // 3. New ids.
    std::unordered_set<std::uint32_t> used;
    // The instance is still in modules, so its own id counts as used and is not given to an inner
    // module.
    for (const ModuleInst& m : modules)
        used.insert(m.id);
    std::unordered_map<std::uint32_t, std::uint32_t> ids;
    std::vector<std::uint32_t> new_ids;
    const std::uint32_t start = inst.area == Area::fx ? 257 : 1;
    for (const ModuleInst& m : def.modules) {
        std::uint32_t n = start;
        while (n < std::numeric_limits<std::uint32_t>::max() && used.contains(n))
            ++n;
        used.insert(n);
        ids.emplace(m.id, n);
        new_ids.push_back(n);
    }

    // 4. Nested definitions move to the patch's list.
    for (ModuleInst& m : def.modules)
        if (const CompositeDef* nested = composite::find(def.composites, m.kind);
            nested != nullptr && !m.type_id)
            m.kind = adopt(*nested);

    // 5, 6. Places: the instance's place is the top left; columns that hold
    // no module close up.
    const std::uint32_t base = inst.unit();
    const std::uint32_t base_row = inst.row();
    std::map<std::uint32_t, std::uint32_t> columns;
    for (const ModuleInst& m : def.modules)
        if (m.pos)
            columns.emplace(m.unit(), 0);
    {
        // The first column keeps its unit; each later one keeps its distance to the one before,
        // cut to units_per_column. With U for that width, units 0, U and 4U become 0, U and 2U.
        bool first = true;
        std::uint32_t old_prev = 0;
        std::uint32_t new_prev = 0;
        for (auto& [old_unit, new_unit] : columns) {
            new_unit =
                first ? old_unit
                      : new_prev + std::min<std::uint32_t>(old_unit - old_prev, units_per_column);
            first = false;
            old_prev = old_unit;
            new_prev = new_unit;
        }
    }

    // 7. The new modules.
    std::unordered_set<std::string> names; // of the patch's modules
    for (const ModuleInst& m : modules)
        names.insert(m.name);
    std::unordered_set<std::string> taken = names; // and of the new ones
    std::vector<ModuleInst> made;
    made.reserve(def.modules.size());
    for (std::size_t i = 0; i < def.modules.size(); ++i) {
        ModuleInst m = def.modules[i];
        m.id = new_ids[i];
        m.area = inst.area;
        std::uint32_t unit = m.pos ? m.unit() : 0;
        if (auto c = columns.find(unit); c != columns.end())
            unit = c->second;
        std::uint32_t row = (m.pos ? m.row() : 0) + base_row;
        // The sums are cut to the limits in 32 bits, since the narrowing casts would wrap a larger
        // value round to a small one.
        m.set_place(static_cast<std::uint16_t>(std::min<std::uint32_t>(unit + base, max_unit)),
                    static_cast<std::uint8_t>(std::min<std::uint32_t>(row, max_row)));
        // Only a clash with a name already in the patch forces a change. If the patch has Osc1 and
        // Osc2, an inner Osc2 becomes Osc3.
        if (!m.name.empty() && names.contains(m.name)) {
            const std::string s(stem(m.name));
            for (std::uint64_t n = 1;; ++n) {
                std::string candidate = s + std::to_string(n);
                if (!taken.contains(candidate)) {
                    m.name = std::move(candidate);
                    break;
                }
            }
        }
        taken.insert(m.name);
        made.push_back(std::move(m));
    }

    // 8. Cables: the inner ones, then the patch's, led through the exports.
    auto mapped = [&](std::uint32_t module) -> std::optional<std::uint32_t> {
        auto it = ids.find(module);
        return it == ids.end() ? std::nullopt : std::optional(it->second);
    };
    std::vector<CableSpec> rewired;
    for (const CableSpec& c : def.cables) {
        auto from = mapped(c.from);
        auto to = mapped(c.to);
        if (!from || !to)
            continue;
        CableSpec n = c;
        n.from = *from;
        n.to = *to;
        rewired.push_back(n);
    }
    Walk walk(cables, def, id, ids);
    struct Destination {
        std::uint32_t module;
        std::uint64_t index;
        bool knob;
    };
    for (const CableSpec& c : cables) {
        if (c.from != id && c.to != id) {
            rewired.push_back(c);
            continue;
        }
        std::vector<Source> sources = walk.sources(c);
        std::vector<Destination> destinations;
        if (c.to != id) {
            destinations.push_back(c.to_param ? Destination{c.to, *c.to_param, true}
                                              : Destination{c.to, c.to_port, false});
        } else if (c.to_param) {
            if (*c.to_param < def.params.size())
                if (auto m = mapped(def.params[*c.to_param].module))
                    destinations.push_back({*m, def.params[*c.to_param].index, true});
        } else if (c.to_port < def.inputs.size()) {
            for (const Jack& j : def.inputs[c.to_port].to)
                if (auto m = mapped(j.module))
                    destinations.push_back({*m, j.port, false});
        }
        // Two sources and three inner jacks make six cables. If either list is empty, the cable is
        // dropped.
        for (const Source& s : sources)
            for (const Destination& d : destinations) {
                CableSpec n;
                n.from = s.module;
                n.from_port = s.port;
                n.from_input = s.from_input;
                n.to = d.module;
                n.to_port = d.knob ? knob_port : d.index;
                if (d.knob)
                    n.to_param = d.index;
                // Limited only here, so a large product along the way can still be brought down by
                // a later small amount.
                n.amount = limit(c.amount * s.gain);
                n.color = c.color;
                rewired.push_back(n);
            }
    }

    // 9. Knob references on the instance move to the inner knobs.
    composite::repoint_knobs(*this, [&](std::uint32_t& module, std::uint64_t& param) {
        if (module != id)
            return false;
        if (param >= def.params.size())
            return true;
        auto m = mapped(def.params[param].module);
        if (!m)
            return true;
        param = def.params[param].index;
        module = *m;
        return false;
    });

    // 10 - 12.
    modules.erase(modules.begin() + static_cast<std::ptrdiff_t>(position));
    modules.insert(modules.begin() + static_cast<std::ptrdiff_t>(position),
                   std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    // walk refers to the old cables, so they are replaced after its last use.
    cables = std::move(rewired);
    prune_composites();
    return new_ids;
}

} // namespace rovivev::patch
