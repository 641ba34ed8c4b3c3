#include "composite/refs.hpp"

#include "rovivev/composite/editing.hpp"
#include "rovivev/json/reader.hpp"
#include "rovivev/patch/patch.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace rovivev::patch {

namespace {

using composite::CompositeDef;
using composite::Jack;

// How deep arrays and objects nest in a definition's JSON text, its own
// object counted as 1.
std::size_t text_depth(const CompositeDef& d) {
    std::size_t deepest = 2; // its lists
    if (!d.cables.empty() || !d.params.empty() || !d.modes.empty())
        deepest = 3; // their objects
    if (!d.modules.empty() || !d.outputs.empty())
        deepest = 4; // the lists and pairs inside module and output objects
    for (const composite::Input& in : d.inputs)
        deepest = std::max<std::size_t>(deepest, in.to.empty() ? 4 : 5);
    if (d.panel) {
        const composite::Layout& l = *d.panel;
        bool spots =
            !l.params.empty() || !l.modes.empty() || !l.inputs.empty() || !l.outputs.empty();
        deepest = std::max<std::size_t>(deepest, spots ? 4 : 2);
    }
    for (const CompositeDef& n : d.composites)
        deepest = std::max(deepest, 2 + text_depth(n));
    return deepest;
}

// Inside a patch text a definition's object stands within the patch object
// and its "composites" list.
constexpr std::size_t patch_levels = 2;

std::size_t position_of(const std::vector<composite::Control>& controls, Jack j) {
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].module == j.module && controls[i].index == j.port)
            return i;
    return controls.size();
}

struct CableKey {
    std::uint32_t from;
    std::uint64_t from_port;
    bool from_input;
    std::uint32_t to;
    bool knob;
    std::uint64_t index;
    bool operator==(const CableKey&) const = default;
};

struct CableKeyHash {
    std::size_t operator()(const CableKey& k) const {
        std::uint64_t h = k.from_port * 0x9E3779B97F4A7C15ull ^ k.from;
        h = (h ^ (k.index + 0x632BE59BD9B4E019ull)) * 0x9E3779B97F4A7C15ull;
        h ^= (std::uint64_t{k.to} << 2) ^ (k.knob ? 1u : 0u) ^ (k.from_input ? 2u : 0u);
        return std::hash<std::uint64_t>()(h);
    }
};

struct Fed {
    Jack from;
    float amount;
};

// The feeders of an input jack in Patch::feeders' order, each with the amount
// a cable taken at that jack with amount `tap` carries from it: the amounts
// along the way multiplied in, as the engine does.
std::vector<Fed> feeders_of(const std::vector<CableSpec>& cables, Jack jack, float tap) {
    std::vector<Fed> stack{{jack, tap}};
    std::vector<Jack> visited;
    std::vector<Fed> found;
    while (!stack.empty()) {
        Fed f = stack.back();
        stack.pop_back();
        if (std::find(visited.begin(), visited.end(), f.from) != visited.end())
            continue;
        visited.push_back(f.from);
        for (const CableSpec& c : cables) {
            if (c.to_param || c.to != f.from.module || c.to_port != f.from.port)
                continue;
            const float amount = std::clamp(c.amount * f.amount, -4.0f, 4.0f);
            const Jack source{c.from, c.from_port};
            if (c.from_input)
                stack.push_back({source, amount});
            else if (std::none_of(found.begin(), found.end(),
                                  [&](const Fed& x) { return x.from == source; }))
                found.push_back({source, amount});
        }
    }
    return found;
}

} // namespace

Result<std::uint32_t, std::string> Patch::group(CompositeDef def,
                                                std::span<const std::uint32_t> selection) {
    const std::unordered_set<std::uint32_t> chosen(selection.begin(), selection.end());
    auto inside = [&](std::uint32_t id) { return chosen.contains(id); };

    // 1, 2. The selected modules, all of one area.
    std::vector<const ModuleInst*> selected;
    std::size_t first_at = 0;
    for (std::size_t i = 0; i < modules.size(); ++i)
        if (inside(modules[i].id)) {
            if (selected.empty())
                first_at = i;
            selected.push_back(&modules[i]);
        }
    if (selected.empty())
        return fail(std::string(composite::no_modules));
    const Area area = selected.front()->area;
    for (const ModuleInst* m : selected)
        if (m->area != area)
            return fail(std::string(composite::mixed_areas));

    // 3. Everything that crosses the edge shows.
    const composite::Boundary edge = boundary(selection);
    for (const Jack& j : edge.inputs)
        if (std::none_of(def.inputs.begin(), def.inputs.end(), [&](const composite::Input& in) {
                return std::find(in.to.begin(), in.to.end(), j) != in.to.end();
            }))
            return fail(std::string(composite::jack_hidden));
    for (const Jack& j : edge.outputs)
        if (std::none_of(def.outputs.begin(), def.outputs.end(),
                         [&](const composite::Output& o) { return o.from == j; }))
            return fail(std::string(composite::jack_hidden));
    for (const Jack& j : edge.knobs)
        if (position_of(def.params, j) == def.params.size())
            return fail(std::string(composite::knob_hidden));
    // A patch whose text nests deeper than the reader takes could not be read back.
    if (patch_levels + text_depth(def) > json::max_depth)
        return fail(std::string(composite::nests_too_deep));

    // 4. The place of the leftmost module, the upper one first.
    const ModuleInst* leftmost = nullptr;
    for (const ModuleInst* m : selected)
        if (m->pos && (leftmost == nullptr || m->unit() < leftmost->unit() ||
                       (m->unit() == leftmost->unit() && m->row() < leftmost->row())))
            leftmost = m;

    // 5, 6. Mode and knob values of the instance.
    std::vector<std::uint8_t> mode_values;
    for (const composite::Control& c : def.modes) {
        std::uint8_t v = 0;
        if (const ModuleInst* m = find(c.module)) {
            const spec::Spec* s = spec_of(*m);
            if (c.index < m->modes.size())
                v = m->modes[c.index];
            else if (s != nullptr && c.index < s->modes.size())
                v = s->modes[c.index].default_;
        }
        mode_values.push_back(v);
    }
    // Each knob at the value it plays in the active variation.
    std::vector<float> knob_values;
    for (const composite::Control& c : def.params)
        knob_values.push_back(param(active_variation, c.module, c.index).value_or(0.0f));

    // 7. The instance's id.
    std::unordered_set<std::uint32_t> used;
    for (const ModuleInst& m : modules)
        used.insert(m.id);
    std::uint32_t id = area == Area::fx ? 257 : 1;
    while (id < std::numeric_limits<std::uint32_t>::max() && used.contains(id))
        ++id;

    // 8. Cables: those crossing the edge go to the instance.
    std::vector<CableSpec> rewired;
    std::unordered_set<CableKey, CableKeyHash> present;
    auto add = [&](CableSpec c) {
        CableKey k{c.from,
                   c.from_port,
                   c.from_input,
                   c.to,
                   c.to_param.has_value(),
                   c.to_param.value_or(c.to_port)};
        if (present.insert(k).second)
            rewired.push_back(c);
    };
    auto output_of = [&](Jack j) -> std::optional<std::uint64_t> {
        for (std::size_t k = 0; k < def.outputs.size(); ++k)
            if (def.outputs[k].from == j)
                return k;
        return std::nullopt;
    };
    for (const CableSpec& c : cables) {
        const bool from_in = inside(c.from);
        const bool to_in = inside(c.to);
        if (from_in == to_in) {
            if (!from_in)
                add(c);
            continue;
        }
        if (to_in) {
            CableSpec n = c;
            n.to = id;
            if (c.to_param) {
                std::size_t j = position_of(def.params, Jack{c.to, *c.to_param});
                if (j == def.params.size())
                    continue;
                n.to_param = j;
            } else {
                auto i = std::find_if(def.inputs.begin(), def.inputs.end(),
                                      [&](const composite::Input& in) {
                                          return std::find(in.to.begin(), in.to.end(),
                                                           Jack{c.to, c.to_port}) != in.to.end();
                                      });
                if (i == def.inputs.end())
                    continue;
                n.to_port = static_cast<std::uint64_t>(i - def.inputs.begin());
            }
            add(n);
        } else if (!c.from_input) {
            auto k = output_of(Jack{c.from, c.from_port});
            if (!k)
                continue;
            CableSpec n = c;
            n.from = id;
            n.from_port = *k;
            add(n);
        } else {
            // The tap's signal comes straight from what feeds the jack, with
            // the amounts of the feeding cables kept in.
            for (const Fed& f : feeders_of(cables, Jack{c.from, c.from_port}, c.amount)) {
                CableSpec n = c;
                n.from_input = false;
                n.amount = f.amount;
                if (inside(f.from.module)) {
                    auto k = output_of(f.from);
                    if (!k)
                        continue;
                    n.from = id;
                    n.from_port = *k;
                } else {
                    n.from = f.from.module;
                    n.from_port = f.from.port;
                }
                add(n);
            }
        }
    }

    // The changes begin: nothing below fails.
    ModuleInst inst;
    inst.id = id;
    inst.area = area;
    inst.params = std::move(knob_values);
    inst.modes = std::move(mode_values);
    if (leftmost != nullptr)
        inst.set_place(leftmost->unit(), leftmost->row());

    // 9. Knob references move to the instance's knobs.
    composite::repoint_knobs(*this, [&](std::uint32_t& module, std::uint64_t& param) {
        if (!inside(module))
            return false;
        std::size_t j = position_of(def.params, Jack{module, param});
        if (j == def.params.size())
            return true;
        module = id;
        param = j;
        return false;
    });

    // 10, 11. The title comes from the name given, the kind from where the
    // definition is kept.
    const std::string title = composite::instance_title(def.name);
    inst.kind = adopt(std::move(def));

    // 12, 13. The selected modules go; the instance is named after them.
    std::erase_if(modules, [&](const ModuleInst& m) { return inside(m.id); });
    cables = std::move(rewired);
    std::unordered_set<std::string_view> names;
    for (const ModuleInst& m : modules)
        names.insert(m.name);
    for (std::uint64_t n = 1;; ++n) {
        std::string candidate = title + std::to_string(n);
        if (!names.contains(candidate)) {
            inst.name = std::move(candidate);
            break;
        }
    }

    // 14 - 16.
    modules.insert(modules.begin() + static_cast<std::ptrdiff_t>(first_at), std::move(inst));
    prune_composites();
    return id;
}

} // namespace rovivev::patch
