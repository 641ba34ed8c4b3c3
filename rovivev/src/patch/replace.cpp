/*
 * Turns a module into another kind in place, keeping its id and as much of its wiring and values
 * as the new spec can hold. It first builds maps from old jacks and knobs to new ones, mainly by
 * name. Those maps then drive the rewriting of cables, the module's own values, variations, live
 * morphs, and knob, controller and label references. Whatever has no counterpart is dropped. The
 * maps and new values must be worked out from the old state before the module's fields are
 * overwritten.
 */
#include "rovivev/patch/patch.hpp"

#include <algorithm>

namespace rovivev::patch {

namespace {

// Ignores case for the letters A to Z only, so "Cutoff" equals "CUTOFF"; other bytes must match
// exactly, whatever the locale.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool converts(const spec::ParamSpec& p) {
    return p.mapping.kind != spec::Mapping::Kind::direct;
}

// Limits a value to the new knob's range when its mapping is not direct: 1.5 becomes 1 for a range
// of 0 to 1. Direct values pass unchanged.
float carried(const spec::ParamSpec& p, float v) {
    return converts(p) ? std::clamp(v, p.min, p.max) : v;
}

// Old jack index -> new jack index for one direction.
std::vector<std::optional<std::uint64_t>> jack_map(std::uint64_t old_count,
                                                   std::span<const spec::PortSpec> old_ports,
                                                   bool have_old,
                                                   std::span<const spec::PortSpec> new_ports) {
    // An empty entry means the old jack has no new place. With old jacks In, Mod and new jacks
    // Mod, Aux, Mod maps to 0 by name; In then finds position 0 taken and stays unmapped.
    std::vector<std::optional<std::uint64_t>> map(old_count);
    std::vector<bool> free(new_ports.size());
    // Retired and hidden jacks never count as free, so neither pass below can choose them.
    for (std::size_t j = 0; j < new_ports.size(); ++j)
        free[j] = !new_ports[j].retired && !new_ports[j].hidden;
    if (have_old)
        for (std::size_t i = 0; i < old_ports.size() && i < old_count; ++i) {
            auto it =
                std::find_if(new_ports.begin(), new_ports.end(), [&](const spec::PortSpec& p) {
                    return same_name(p.name, old_ports[i].name);
                });
            if (it == new_ports.end())
                continue;
            auto j = static_cast<std::size_t>(it - new_ports.begin());
            if (free[j]) {
                map[i] = j;
                free[j] = false;
            }
        }
    // Second pass: a jack without a name match keeps its own index if that is still free. Running
    // it after all names are matched stops a position from taking a jack that a name needs.
    for (std::size_t i = 0; i < old_count && i < new_ports.size(); ++i)
        if (!map[i] && free[i]) {
            map[i] = i;
            free[i] = false;
        }
    return map;
}

std::optional<std::uint64_t> through(const std::vector<std::optional<std::uint64_t>>& map,
                                     std::uint64_t port) {
    return port < map.size() ? map[port] : std::nullopt;
}

} // namespace

// Returns the number of cables lost, or nothing when the id is unknown. A base, if given, also
// renames the module.
std::optional<std::uint64_t> Patch::replace_module(std::uint32_t id, const spec::Spec& spec,
                                                   std::optional<std::string_view> base) {
    ModuleInst* module = find(id);
    if (module == nullptr)
        return std::nullopt;
    const spec::Spec* old = spec_of(*module);
    auto [in_count, out_count] = port_counts(*module);

    // counterpart[j]: the old knob whose value new knob j takes over.
    std::vector<std::optional<std::uint64_t>> counterpart(spec.params.size());
    // Knob names are compared only between two legacy or two non-legacy specs. Otherwise every new
    // knob gets its default, and cables and references to the old knobs are dropped.
    if (old != nullptr && old->legacy == spec.legacy)
        for (std::size_t j = 0; j < spec.params.size(); ++j)
            for (std::size_t i = 0; i < old->params.size(); ++i)
                if (same_name(old->params[i].name, spec.params[j].name)) {
                    counterpart[j] = i;
                    break;
                }
    // Searches counterpart backwards, from old knob to new. If two new knobs share one old knob,
    // references go to the first.
    auto new_knob = [&](std::uint64_t old_knob) -> std::optional<std::uint64_t> {
        for (std::size_t j = 0; j < counterpart.size(); ++j)
            if (counterpart[j] == old_knob)
                return j;
        return std::nullopt;
    };

    std::span<const spec::PortSpec> none;
    // Without an old spec jack_map has no names to compare and matches by position alone.
    auto inputs = jack_map(in_count, old ? old->inputs : none, old != nullptr, spec.inputs);
    auto outputs = jack_map(out_count, old ? old->outputs : none, old != nullptr, spec.outputs);

    std::uint64_t dropped = 0;
    std::vector<CableSpec> kept;
    for (CableSpec c : cables) {
        bool ok = true;
        if (c.from == id) {
            // A cable may start at an input jack, so from_input decides which map applies.
            auto p = through(c.from_input ? inputs : outputs, c.from_port);
            ok = p.has_value();
            if (p)
                c.from_port = *p;
        }
        // Not an else branch: a cable from the module to itself needs both ends remapped.
        if (ok && c.to == id) {
            if (c.to_param) {
                auto k = new_knob(*c.to_param);
                ok = k.has_value();
                if (k)
                    c.to_param = *k;
            } else {
                auto p = through(inputs, c.to_port);
                ok = p.has_value();
                if (p)
                    c.to_port = *p;
            }
        }
        if (!ok) {
            ++dropped;
            continue;
        }
        // Cables with the same ends are merged and the first is kept, whatever their color or
        // amount. A merged cable does not count as dropped. For knob cables to_port is ignored,
        // since to_param names the target.
        bool twin = std::any_of(kept.begin(), kept.end(), [&](const CableSpec& o) {
            return o.from == c.from && o.from_port == c.from_port && o.from_input == c.from_input &&
                   o.to == c.to && o.to_param == c.to_param &&
                   (c.to_param || o.to_port == c.to_port);
        });
        if (!twin)
            kept.push_back(c);
    }
    cables = std::move(kept);

    std::optional<std::string> name;
    if (base)
        name = numbered_name(*base, id);

    module = find(id);
    std::vector<float> params;
    for (std::size_t j = 0; j < spec.params.size(); ++j) {
        const spec::ParamSpec& p = spec.params[j];
        // The second test covers a module that stores fewer values than its old spec lists; the
        // missing ones take the new default.
        if (counterpart[j] && *counterpart[j] < module->params.size())
            params.push_back(carried(p, module->params[*counterpart[j]]));
        else
            params.push_back(p.default_);
    }
    std::vector<std::uint8_t> modes;
    for (const spec::ModeSpec& sel : spec.modes) {
        // Modes are matched by name even between legacy and non-legacy specs, unlike knobs.
        std::optional<std::size_t> match;
        if (old != nullptr)
            for (std::size_t i = 0; i < old->modes.size(); ++i)
                if (same_name(old->modes[i].name, sel.name)) {
                    match = i;
                    break;
                }
        if (match && *match < module->modes.size())
            modes.push_back(sel.limit(module->modes[*match]));
        else
            modes.push_back(sel.default_);
    }
    // The file survives a change between these two kinds, while text is kept only when the kind
    // stays the same.
    auto sample_kind = [](std::string_view k) { return k == "kel/Sampler" || k == "kel/Grains"; };
    bool same_kind = old != nullptr && old->kind == spec.kind;
    if (!(same_kind || (old != nullptr && sample_kind(old->kind) && sample_kind(spec.kind))))
        module->file.reset();
    if (!same_kind)
        module->text.reset();
    module->kind = std::string(spec.kind);
    module->type_id = spec.legacy ? std::optional<std::uint8_t>(spec.legacy_type) : std::nullopt;
    module->params = std::move(params);
    module->modes = std::move(modes);
    if (name)
        module->name = std::move(*name);

    for (Variation& v : variations) {
        // The predicate does two jobs: it returns true for entries to erase, and renumbers and
        // limits those it keeps.
        std::erase_if(v.params, [&](ParamValue& p) {
            if (p.module != id)
                return false;
            auto k = new_knob(p.param);
            if (!k)
                return true;
            p.param = *k;
            p.value = carried(spec.params[*k], p.value);
            return false;
        });
        // Only the knob index changes here; the range is carried over as it is.
        std::erase_if(v.morphs, [&](MorphRange& r) {
            if (r.module != id)
                return false;
            auto k = new_knob(r.param);
            if (k)
                r.param = *k;
            return !k;
        });
    }
    std::erase_if(morphs, [&](MorphSpec& s) {
        if (s.module != id)
            return false;
        auto k = new_knob(s.param);
        if (k)
            s.param = *k;
        return !k;
    });
    // Returns true when the reference must be erased. Targets elsewhere stay untouched, and a
    // surviving one is rebuilt with the new knob index.
    auto remap = [&](ParamRef& target) {
        if (!target.on_module(id))
            return false;
        auto k = new_knob(target.as_module()->param);
        if (k)
            target = ParamRef::module(id, *k);
        return !k;
    };
    std::erase_if(knobs, [&](KnobAssign& a) { return remap(a.target); });
    std::erase_if(controllers, [&](CtrlAssign& a) { return remap(a.target); });
    std::erase_if(labels, [&](ParamLabel& l) { return remap(l.target); });
    prune_composites();
    return dropped;
}

} // namespace rovivev::patch
