/*
 * Copying and pasting go through a small Patch that holds the chosen modules and what refers to
 * them. extract keeps the original ids; paste gives each module a new id, records old to new in
 * new_id, and rewrites cables, morphs, variations and labels through that map. The modules must
 * therefore be added before anything that refers to them. The variations are filled next, because
 * the active one then supplies the pasted modules' own values and morphs.
 */
#include "rovivev/patch/patch.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace rovivev::patch {

Patch Patch::extract(std::span<const std::uint32_t> ids) const {
    std::unordered_set<std::uint32_t> chosen(ids.begin(), ids.end());
    auto in = [&](std::uint32_t id) { return chosen.contains(id); };
    Patch sub;
    // Composite kinds in use among the chosen modules, so that only their definitions travel
    // along. The views point into this patch's modules, which don't change here.
    std::unordered_set<std::string_view> kinds;
    for (const ModuleInst& m : modules)
        if (in(m.id)) {
            sub.modules.push_back(m);
            if (!m.type_id && composite::is_composite_kind(m.kind))
                kinds.insert(m.kind);
        }
    // A cable with just one end in the selection is dropped.
    for (const CableSpec& c : cables)
        if (in(c.from) && in(c.to))
            sub.cables.push_back(c);
    for (const MorphSpec& s : morphs)
        if (in(s.module))
            sub.morphs.push_back(s);
    for (const Variation& v : variations) {
        Variation part;
        for (const ParamValue& p : v.params)
            if (in(p.module))
                part.params.push_back(p);
        for (const MorphRange& r : v.morphs)
            if (in(r.module))
                part.morphs.push_back(r);
        // Added even when empty, so that positions, and with them active_variation, still mean the
        // same in the copy.
        sub.variations.push_back(std::move(part));
    }
    sub.active_variation = active_variation;
    // Labels on settings have no module and stay behind.
    for (const ParamLabel& l : labels)
        if (const ParamRef::Module* m = l.target.as_module(); m != nullptr && in(m->module))
            sub.labels.push_back(l);
    for (const composite::CompositeDef& d : composites)
        if (kinds.contains(d.kind()))
            sub.composites.push_back(d);
    return sub;
}

std::vector<std::uint32_t> Patch::paste(const Patch& sub, Area area, std::uint16_t unit,
                                        std::uint8_t row) {
    // Definitions first, under the kinds this patch knows them by.
    std::map<std::string, std::string, std::less<>> kind_of;
    for (const composite::CompositeDef& d : sub.composites)
        kind_of[d.kind()] = adopt(d);

    // The smallest unit and row of the placed modules, each found separately, form the corner that
    // lands on the paste point. Modules at units 5 and 8 pasted at unit 20 land at 20 and 23.
    std::uint32_t min_unit = 0;
    std::uint32_t min_row = 0;
    bool placed = false;
    for (const ModuleInst& m : sub.modules)
        if (m.pos) {
            min_unit = placed ? std::min<std::uint32_t>(min_unit, m.unit()) : m.unit();
            min_row = placed ? std::min<std::uint32_t>(min_row, m.row()) : m.row();
            placed = true;
        }

    std::unordered_set<std::uint32_t> used;
    for (const ModuleInst& m : modules)
        used.insert(m.id);
    std::unordered_map<std::uint32_t, std::uint32_t> new_id;
    std::unordered_set<std::uint32_t> pasted;
    std::vector<std::uint32_t> result;
    std::vector<ParamValue> prepared;
    for (const ModuleInst& src : sub.modules) {
        // Looks for the lowest free id from area * 256 + 1 up, so area value 1 starts at 257. The
        // 64-bit counter can't wrap, and the bound ends the search.
        std::uint64_t id = static_cast<std::uint64_t>(area) * 256 + 1;
        while (id < UINT32_MAX && used.contains(static_cast<std::uint32_t>(id)))
            ++id;
        ModuleInst m = src;
        m.id = static_cast<std::uint32_t>(id);
        m.area = area;
        if (auto k = kind_of.find(m.kind); k != kind_of.end())
            m.kind = k->second;
        // A module without a position goes to the paste point itself.
        std::uint32_t u = unit;
        std::uint32_t r = row;
        if (src.pos) {
            u = std::min<std::uint32_t>(src.unit() - min_unit + unit, 65535);
            r = std::min<std::uint32_t>(src.row() - min_row + row, 255);
        }
        m.set_place(static_cast<std::uint16_t>(std::min<std::uint32_t>(u, max_unit)),
                    static_cast<std::uint8_t>(std::min<std::uint32_t>(r, max_row)));
        // Values without a JSON form are not taken over: such a knob stands
        // at its default.
        const spec::Spec* s = spec_of(m);
        for (std::size_t j = 0; j < m.params.size(); ++j)
            if (!std::isfinite(m.params[j]))
                m.params[j] = s != nullptr && j < s->params.size() ? s->params[j].default_ : 0.0f;
        // Kept as variation entries for use when sub has no variation to offer. This comes after
        // the loop above, so the values are finite.
        for (std::size_t j = 0; j < m.params.size(); ++j)
            prepared.push_back({m.id, j, m.params[j]});
        // Marked as used at once, so the next pasted module can't get the same id.
        used.insert(m.id);
        pasted.insert(m.id);
        new_id[src.id] = m.id;
        result.push_back(m.id);
        modules.push_back(std::move(m));
    }
    auto mapped = [&](std::uint32_t old) -> std::optional<std::uint32_t> {
        auto it = new_id.find(old);
        return it == new_id.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
    };

    for (const CableSpec& c : sub.cables) {
        auto from = mapped(c.from);
        auto to = mapped(c.to);
        if (!from || !to || !std::isfinite(c.amount))
            continue;
        CableSpec n = c;
        n.from = *from;
        n.to = *to;
        cables.push_back(n);
    }

    // Variations store a morph as a distance from the knob's value, so max - min is kept: 20 to 50
    // becomes 30.
    std::vector<MorphRange> prepared_ranges;
    for (const MorphSpec& s : sub.morphs)
        if (auto m = mapped(s.module); m && std::isfinite(s.max - s.min))
            prepared_ranges.push_back({s.knob, *m, s.param, s.max - s.min});

    // Each variation of this patch takes the one at the same position in sub, else sub's active
    // one, else the prepared values. If sub has two with 1 active and this patch has four, they
    // take 0, 1, 1 and 1. Extra variations in sub are not used.
    for (std::size_t k = 0; k < variations.size(); ++k) {
        const Variation* source = nullptr;
        if (k < sub.variations.size())
            source = &sub.variations[k];
        else if (sub.active_variation < sub.variations.size())
            source = &sub.variations[sub.active_variation];
        Variation& v = variations[k];
        if (source == nullptr) {
            v.params.insert(v.params.end(), prepared.begin(), prepared.end());
            v.morphs.insert(v.morphs.end(), prepared_ranges.begin(), prepared_ranges.end());
            continue;
        }
        for (const ParamValue& p : source->params)
            if (auto m = mapped(p.module); m && std::isfinite(p.value))
                v.params.push_back({*m, p.param, p.value});
        for (const MorphRange& r : source->morphs)
            if (auto m = mapped(r.module); m && std::isfinite(r.range))
                v.morphs.push_back({r.knob, *m, r.param, r.range});
    }

    if (active_variation < variations.size()) {
        const std::uint64_t a = active_variation;
        // The active variation's values become the modules' own; an entry for
        // a knob a pasted module holds no value for is skipped, as everywhere.
        std::vector<ParamValue> values;
        // Collected in a separate list first, so set_param can change the variation without
        // disturbing this loop.
        for (const ParamValue& p : variations[a].params)
            if (const ModuleInst* m = pasted.contains(p.module) ? find(p.module) : nullptr;
                m != nullptr && m->stores(p.param))
                values.push_back(p);
        for (const ParamValue& p : values)
            set_param(a, p.module, p.param, p.value);
        std::vector<MorphRange> ranges;
        for (const MorphRange& r : variations[a].morphs)
            if (pasted.contains(r.module))
                ranges.push_back(r);
        // Runs after the values are set, since param supplies the base. A base of 40 with a range
        // of -15 gives a morph from 40 to 25.
        for (const MorphRange& r : ranges)
            if (auto base = param(a, r.module, r.param); base && std::isfinite(*base + r.range))
                morphs.push_back({r.knob, r.module, r.param, *base, *base + r.range});
    } else {
        // With no active variation to supply a base, the morphs keep their own end points.
        for (const MorphSpec& s : sub.morphs)
            if (auto m = mapped(s.module); m && std::isfinite(s.min) && std::isfinite(s.max))
                morphs.push_back({s.knob, *m, s.param, s.min, s.max});
    }

    for (const ParamLabel& l : sub.labels)
        if (const ParamRef::Module* t = l.target.as_module())
            if (auto m = mapped(t->module))
                labels.push_back(ParamLabel{ParamRef::module(*m, t->param), l.names});
    // The new ids, in the order of sub.modules.
    return result;
}

} // namespace rovivev::patch
