/*
 * Edits the performance side of a patch: morphs, macro names, controller assignments and
 * variations. The live list morphs belongs to the active variation and holds absolute end values,
 * while each Variation stores the same links as a relative range, with range = max - min.
 * select_variation turns a stored variation into live state by writing its values into the modules
 * and then rebuilding morphs from them. copy_variation goes the other way when it needs new slots,
 * and calls select_variation if it has overwritten the active one.
 */
#include "patch/text.hpp"

#include "rovivev/patch/patch.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace rovivev::patch {

namespace {

// Knob, module and parameter together identify a morph. The range is not part of the identity, so
// the same test serves MorphSpec and MorphRange.
bool same_morph(std::uint64_t knob, std::uint32_t module, std::uint64_t param, std::uint64_t k,
                std::uint32_t m, std::uint64_t p) {
    return knob == k && module == m && param == p;
}

} // namespace

// Links a knob to a parameter in the live list and in every variation, replacing an existing link.
// With a base of 0.25 and a range of 0.5, the live morph runs from 0.25 to 0.75 and each variation
// stores 0.5.
bool Patch::add_morph(std::uint32_t module, std::uint64_t param, std::uint64_t knob, float range) {
    if (!std::isfinite(range))
        return false;
    // The knob's value in the active variation, as it plays; none without
    // such a module or knob.
    const std::optional<float> base = this->param(active_variation, module, param);
    // Two finite floats can still add up to infinity, for example 3e38 + 3e38, so the sum is
    // tested as well. Nothing has been changed up to this point.
    if (!base || !std::isfinite(*base + range))
        return false;
    // Clears the old link everywhere first, so the pushes below cannot create a duplicate.
    remove_morph(module, param, knob);
    morphs.push_back(MorphSpec{knob, module, param, *base, *base + range});
    for (Variation& v : variations)
        v.morphs.push_back(MorphRange{knob, module, param, range});
    return true;
}

// Counts removals from the live list and all variations together, so a link found only in an
// inactive variation also returns true.
bool Patch::remove_morph(std::uint32_t module, std::uint64_t param, std::uint64_t knob) {
    std::size_t removed = std::erase_if(morphs, [&](const MorphSpec& s) {
        return same_morph(s.knob, s.module, s.param, knob, module, param);
    });
    for (Variation& v : variations)
        removed += std::erase_if(v.morphs, [&](const MorphRange& r) {
            return same_morph(r.knob, r.module, r.param, knob, module, param);
        });
    return removed > 0;
}

// Changes existing links only and never adds one. True means a link matched, even if its range was
// already the same.
bool Patch::set_morph_range(std::uint64_t variation, std::uint32_t module, std::uint64_t param,
                            std::uint64_t knob, float range) {
    if (!std::isfinite(range))
        return false;
    bool matched = false;
    if (variation < variations.size())
        for (MorphRange& r : variations[variation].morphs)
            if (same_morph(r.knob, r.module, r.param, knob, module, param)) {
                r.range = range;
                matched = true;
            }
    // Without stored variations the live list is the only copy, so any index reaches it. The base
    // in min stays fixed: with min 0.5, a range of -0.25 gives max 0.25.
    if (variation == active_variation || variations.empty())
        for (MorphSpec& s : morphs)
            if (same_morph(s.knob, s.module, s.param, knob, module, param)) {
                s.max = s.min + range;
                matched = true;
            }
    return matched;
}

std::vector<KnobSpan> Patch::morphs_of(std::uint64_t variation, std::uint32_t module,
                                       std::uint64_t param) const {
    std::vector<KnobSpan> out;
    // An index past the end also reads the live list, so the caller gets the current morphs and
    // not an empty result.
    if (variation == active_variation || variation >= variations.size()) {
        for (const MorphSpec& s : morphs)
            if (s.module == module && s.param == param)
                out.push_back({s.knob, s.max - s.min});
    } else {
        for (const MorphRange& r : variations[variation].morphs)
            if (r.module == module && r.param == param)
                out.push_back({r.knob, r.range});
    }
    return out;
}

// The reverse lookup of morphs_of: from one knob to the parameters it moves, with the same choice
// between live and stored lists.
std::vector<MacroTarget> Patch::macro_targets(std::uint64_t variation, std::uint64_t knob) const {
    std::vector<MacroTarget> out;
    if (variation == active_variation || variation >= variations.size()) {
        for (const MorphSpec& s : morphs)
            if (s.knob == knob)
                out.push_back({s.module, s.param, s.max - s.min});
    } else {
        for (const MorphRange& r : variations[variation].morphs)
            if (r.knob == knob)
                out.push_back({r.module, r.param, r.range});
    }
    return out;
}

// Replaces the knob's label, or removes it when the trimmed name is empty. Returns whether the
// first name changed, not whether a label was rewritten.
bool Patch::set_macro_name(std::uint64_t knob, std::string_view name) {
    if (knob > 247) // the label's number, knob + 8, must fit 8 bits
        return false;
    std::string_view trimmed = text::trim(name);
    ParamRef target = ParamRef::setting(1, static_cast<std::uint8_t>(knob + 8));
    std::optional<std::string> old;
    auto first = std::find_if(labels.begin(), labels.end(),
                              [&](const ParamLabel& l) { return l.target == target; });
    if (first != labels.end() && !first->names.empty() && !first->names[0].empty())
        old = first->names[0];
    // Must come after old has been copied, because erasing invalidates the iterator first. It
    // removes every label for this target, so duplicates shrink to one at most.
    std::erase_if(labels, [&](const ParamLabel& l) { return l.target == target; });
    if (!trimmed.empty())
        labels.push_back(ParamLabel{target, {std::string(trimmed)}});
    if (!old)
        return !trimmed.empty();
    return trimmed.empty() || trimmed != *old;
}

// Keeps the assignment one to one. If cc 7 drives A and cc 10 drives B, learning 7 for B removes
// both entries and adds the single pair 7 and B.
bool Patch::learn(std::uint8_t cc, const ParamRef& target) {
    bool found = false;
    bool others = false;
    for (const CtrlAssign& a : controllers) {
        if (a.cc == cc && a.target == target)
            found = true;
        else if (a.cc == cc || a.target == target)
            others = true;
    }
    // The pair exists and nothing competes with either side, so there is nothing to change.
    if (found && !others)
        return false;
    std::erase_if(controllers,
                  [&](const CtrlAssign& a) { return a.cc == cc || a.target == target; });
    controllers.push_back(CtrlAssign{cc, target});
    return true;
}

bool Patch::forget(const ParamRef& target) {
    return std::erase_if(controllers, [&](const CtrlAssign& a) { return a.target == target; }) > 0;
}

std::optional<std::uint8_t> Patch::controller_of(const ParamRef& target) const {
    for (const CtrlAssign& a : controllers)
        if (a.target == target)
            return a.cc;
    return std::nullopt;
}

// Loads a stored variation into the modules and the live morphs; an index past the end changes
// nothing.
void Patch::select_variation(std::uint64_t variation) {
    if (variation >= variations.size())
        return;
    std::unordered_map<std::uint32_t, std::size_t> at;
    for (std::size_t i = 0; i < modules.size(); ++i)
        at[modules[i].id] = i;
    // Gives null for an unknown module or a parameter it does not store, so such entries in a
    // variation are skipped instead of written out of bounds.
    auto stored = [&](std::uint32_t id, std::uint64_t param) -> float* {
        auto it = at.find(id);
        if (it == at.end() || !modules[it->second].stores(param))
            return nullptr;
        return &modules[it->second].params[param];
    };
    const Variation& v = variations[variation];
    // Values go in before the morphs are rebuilt, because each morph below takes its min from the
    // value now in the module.
    for (const ParamValue& p : v.params)
        if (float* value = stored(p.module, p.param))
            *value = p.value;
    morphs.clear();
    for (const MorphRange& r : v.morphs)
        if (float* value = stored(r.module, r.param))
            morphs.push_back(MorphSpec{r.knob, r.module, r.param, *value, *value + r.range});
    active_variation = variation;
}

// Missing slots up to the larger index are filled with snapshots of the current state. With two
// variations, copying 0 to 4 appends slots 2, 3 and 4, then overwrites slot 4 with slot 0.
bool Patch::copy_variation(std::uint64_t from, std::uint64_t to) {
    if (from == to)
        return false;
    std::uint64_t last = std::max(from, to);
    while (variations.size() <= last) {
        Variation snap;
        for (const ModuleInst& m : modules)
            for (std::size_t j = 0; j < m.params.size(); ++j)
                snap.params.push_back({m.id, j, m.params[j]});
        for (const MorphSpec& s : morphs)
            snap.morphs.push_back({s.knob, s.module, s.param, s.max - s.min});
        // Dials and settings are not held in the modules, so a snapshot borrows them from the
        // active variation, or keeps the defaults when that slot does not exist.
        if (active_variation < variations.size()) {
            snap.dials = variations[active_variation].dials;
            snap.settings = variations[active_variation].settings;
        }
        variations.push_back(std::move(snap));
    }
    variations[to] = variations[from];
    // Reloads the overwritten variation, as the modules and morphs would otherwise still show its
    // former content.
    if (to == active_variation)
        select_variation(to);
    return true;
}

} // namespace rovivev::patch
