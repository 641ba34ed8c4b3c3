/*
 * Edits the modules of a patch and answers questions about them, with modules addressed by id.
 * Adding a module fills it from its spec; removing one also clears the cables, morphs, variation
 * entries, assignments and labels that refer to it. A knob value can live in the module and in
 * variations: param reads the variation's entry first, and set_param writes to the places that
 * param will read. Where a module stores fewer values than its spec has, the missing ones play the
 * spec's defaults until an edit stores them.
 */
#include "patch/text.hpp"

#include "rovivev/composite/lookup.hpp"
#include "rovivev/g2types.hpp"
#include "rovivev/patch/patch.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace rovivev::patch {

// The first module with the id wins. The pointer goes into the modules vector, so adding or
// removing a module can leave it dangling.
ModuleInst* Patch::find(std::uint32_t id) {
    for (ModuleInst& m : modules)
        if (m.id == id)
            return &m;
    return nullptr;
}

const ModuleInst* Patch::find(std::uint32_t id) const {
    for (const ModuleInst& m : modules)
        if (m.id == id)
            return &m;
    return nullptr;
}

const spec::Spec* Patch::spec_of(const ModuleInst& module) const {
    return composite::spec_in(composites, module);
}

// Takes the lowest free number from 1: with "Osc1" and "Osc3" present, base "Osc" gives "Osc2".
// The module in leave_out doesn't block its own name.
std::string Patch::numbered_name(std::string_view base,
                                 std::optional<std::uint32_t> leave_out) const {
    std::unordered_set<std::string_view> taken;
    for (const ModuleInst& m : modules)
        if (!leave_out || m.id != *leave_out)
            taken.insert(m.name);
    for (std::uint64_t n = 1;; ++n) {
        std::string candidate = std::string(base) + std::to_string(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

namespace {

// The smallest id at or above the area's first id that no module has.
std::uint32_t free_id(const std::vector<ModuleInst>& modules, Area area) {
    std::unordered_set<std::uint32_t> used;
    for (const ModuleInst& m : modules)
        used.insert(m.id);
    // Area value 1 starts at 257; if 257 and 258 are taken the answer is 259. The search doesn't
    // stop at the next area's first id. The 64-bit counter lets the loop end past UINT32_MAX
    // instead of wrapping to 0.
    std::uint64_t id = static_cast<std::uint64_t>(area) * 256 + 1;
    while (id <= UINT32_MAX && used.contains(static_cast<std::uint32_t>(id)))
        ++id;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(id, UINT32_MAX));
}

} // namespace

std::uint32_t Patch::add_module(const spec::Spec& spec, Area area, std::uint16_t unit,
                                std::uint8_t row, std::string_view base) {
    ModuleInst m;
    m.kind = std::string(spec.kind);
    // The id and the name are worked out from the list before the new module joins it.
    m.id = free_id(modules, area);
    // type_id makes port_counts and module_format treat the module as legacy, and keeps
    // prune_composites from counting its kind.
    if (spec.legacy)
        m.type_id = spec.legacy_type;
    m.area = area;
    m.name = numbered_name(base);
    m.set_place(unit, row);
    // Values are stored by position, so params and modes must follow the order of the spec.
    for (const spec::ParamSpec& p : spec.params)
        m.params.push_back(p.default_);
    for (const spec::ModeSpec& s : spec.modes)
        m.modes.push_back(s.default_);
    modules.push_back(std::move(m));
    return modules.back().id;
}

// Blank text falls back to a numbered name. The result is false both when there is no such module
// and when the name stays the same.
bool Patch::rename_module(std::uint32_t id, std::string_view text, std::string_view base) {
    std::string_view t = text::trim(text);
    std::string name = t.empty() ? numbered_name(base, id) : std::string(t);
    ModuleInst* m = find(id);
    if (m == nullptr)
        return false;
    bool changed = m->name != name;
    m->name = std::move(name);
    return changed;
}

// An empty optional removes the file. As in set_text, the comparison comes before the move, and
// false means either no such module or no change.
bool Patch::set_file(std::uint32_t id, std::optional<std::string> file) {
    ModuleInst* m = find(id);
    if (m == nullptr)
        return false;
    bool changed = m->file != file;
    m->file = std::move(file);
    return changed;
}

bool Patch::set_text(std::uint32_t id, std::optional<std::string> text) {
    ModuleInst* m = find(id);
    if (m == nullptr)
        return false;
    bool changed = m->text != text;
    m->text = std::move(text);
    return changed;
}

// Unlike set_file, this answers true even when the mode already had the value.
bool Patch::set_mode(std::uint32_t id, std::uint64_t index, std::uint8_t value) {
    ModuleInst* m = find(id);
    if (m == nullptr)
        return false;
    const spec::Spec* s = spec_of(*m);
    if (s == nullptr || index >= s->modes.size())
        return false;
    // Fills the gap with defaults up to index; index was checked against the spec, so each default
    // exists.
    while (m->modes.size() <= index)
        m->modes.push_back(s->modes[m->modes.size()].default_);
    const spec::ModeSpec& sel = s->modes[index];
    // Values too high take the last choice: with a count of 4, 9 becomes 3. A count of 0 is
    // handled apart because 0 - 1 would turn into 255.
    m->modes[index] = sel.count == 0 ? 0 : std::min<std::uint8_t>(value, sel.count - 1);
    return true;
}

std::optional<float> Patch::param(std::uint64_t variation, std::uint32_t id,
                                  std::uint64_t knob) const {
    const ModuleInst* m = find(id);
    if (m == nullptr)
        return std::nullopt;
    if (!m->stores(knob)) {
        // Every variation plays the kind's default here, whatever it holds.
        const spec::Spec* s = spec_of(*m);
        if (s == nullptr || knob >= s->params.size())
            return std::nullopt;
        return s->params[knob].default_;
    }
    // A variation number past the end, or a variation without an entry for the knob, falls through
    // to the module's own value.
    if (variation < variations.size())
        for (const ParamValue& p : variations[variation].params)
            if (p.module == id && p.param == knob)
                return p.value;
    return m->params[knob];
}

// For the active variation the value goes into both its entry and the module, and morph ranges
// move along; for another one only the entry changes. The value isn't limited to the knob's range
// here.
bool Patch::set_param(std::uint64_t variation, std::uint32_t id, std::uint64_t knob, float value) {
    // A value without a JSON form would make the patch text unreadable.
    if (!std::isfinite(value))
        return false;
    // A value here also proves that the module exists, which is why the result of find is used
    // below without a check. It must be read before anything is written, as the morph shift needs
    // it.
    std::optional<float> old = param(variation, id, knob);
    if (!old)
        return false;
    // With no variations at all, whatever number is passed counts as active and the module takes
    // the value.
    const bool active = variations.empty() || variation == active_variation;
    if (!active && variation >= variations.size())
        return false; // no such variation: nothing would take the value
    ModuleInst* m = find(id);
    if (!m->stores(knob)) {
        // The module takes the knob, and those before it, at the defaults
        // they played in every variation, so that this variation's value
        // counts. An entry a variation held for one of them was skipped until
        // now; it goes, so that what plays stays as it was.
        const std::size_t first = m->params.size();
        const spec::Spec* s = spec_of(*m);
        while (m->params.size() <= knob) {
            std::size_t j = m->params.size();
            m->params.push_back(s != nullptr && j < s->params.size() ? s->params[j].default_
                                                                     : 0.0f);
        }
        for (Variation& v : variations)
            std::erase_if(v.params, [&](const ParamValue& p) {
                return p.module == id && p.param >= first && p.param <= knob;
            });
    }
    if (variation < variations.size()) {
        bool found = false;
        for (ParamValue& p : variations[variation].params)
            if (p.module == id && p.param == knob) {
                // The loop goes on after a match, so duplicate entries for one knob stay equal.
                p.value = value;
                found = true;
            }
        if (!found)
            variations[variation].params.push_back({id, knob, value});
        if (!active)
            return true;
    }
    m->params[knob] = value;
    // Morph ranges keep their distance from the knob: going from 0.25 to 0.5 moves a range of
    // 0.25..0.75 to 0.5..1.
    float shift = value - *old;
    for (MorphSpec& morph : morphs)
        if (morph.module == id && morph.param == knob) {
            morph.min += shift;
            morph.max += shift;
        }
    return true;
}

bool Patch::remove_module(std::uint32_t id) {
    auto it = std::find_if(modules.begin(), modules.end(),
                           [&](const ModuleInst& m) { return m.id == id; });
    if (it == modules.end())
        return false;
    modules.erase(it);
    std::erase_if(cables, [&](const CableSpec& c) { return c.from == id || c.to == id; });
    std::erase_if(morphs, [&](const MorphSpec& m) { return m.module == id; });
    for (Variation& v : variations) {
        std::erase_if(v.params, [&](const ParamValue& p) { return p.module == id; });
        std::erase_if(v.morphs, [&](const MorphRange& m) { return m.module == id; });
    }
    std::erase_if(knobs, [&](const KnobAssign& a) { return a.target.on_module(id); });
    std::erase_if(controllers, [&](const CtrlAssign& a) { return a.target.on_module(id); });
    std::erase_if(labels, [&](const ParamLabel& l) { return l.target.on_module(id); });
    // Comes after the erase, since it looks at the modules that remain to decide which definitions
    // are still used.
    prune_composites();
    return true;
}

// The spec decides if there is one; otherwise the G2 type table is asked, and a module known to
// neither counts as having no ports.
std::pair<std::uint64_t, std::uint64_t> Patch::port_counts(const ModuleInst& module) const {
    if (const spec::Spec* s = spec_of(module))
        return {s->inputs.size(), s->outputs.size()};
    if (module.type_id)
        if (auto row = g2types::g2_type(*module.type_id))
            return {row->row.inputs, row->row.outputs};
    return {0, 0};
}

namespace {

// Only ever sets the two flags, so one pair collects the findings from all levels. A composite
// sets neither itself; its inner modules do, with nested names looked up in the definition's own
// list. Modules are visited down to depth 16, the patch being 0.
void visit_format(const std::vector<ModuleInst>& modules,
                  const std::vector<composite::CompositeDef>& defs, unsigned depth, bool& legacy,
                  bool& modern) {
    for (const ModuleInst& m : modules) {
        if (m.type_id) {
            auto row = g2types::g2_type(*m.type_id);
            // A table type without ports, params or modes has no say in the format. A type missing
            // from the table does count as legacy.
            bool empty = row && row->row.inputs == 0 && row->row.outputs == 0 &&
                         row->row.params == 0 && row->row.modes == 0;
            if (!empty)
                legacy = true;
        } else if (composite::is_composite_kind(m.kind)) {
            std::string_view name = std::string_view(m.kind).substr(composite::kind_prefix.size());
            auto def =
                std::find_if(defs.begin(), defs.end(),
                             [&](const composite::CompositeDef& d) { return d.name == name; });
            if (def != defs.end() && depth <= 15)
                visit_format(def->modules, def->composites, depth + 1, legacy, modern);
        } else {
            modern = true;
        }
    }
}

} // namespace

Format Patch::module_format() const {
    bool legacy = false;
    bool modern = false;
    visit_format(modules, composites, 0, legacy, modern);
    if (legacy && modern)
        return Format::mixed;
    // With neither flag set, as in a patch without modules, the answer is modern.
    return legacy ? Format::legacy : Format::modern;
}

} // namespace rovivev::patch
