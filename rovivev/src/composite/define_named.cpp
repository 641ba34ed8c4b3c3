/*
 * Builds a CompositeDef out of selected modules of a patch and the endpoints picked to be its
 * inputs, outputs, knobs and modes. Patch::define_named copies the modules with their values in
 * force, shifts their places, turns the picks into named entries, and then copies the inner cables
 * and the definitions in use. Names come from the pick, or else from default_name and title_of,
 * and unique then tells equal ones apart. The name lists run parallel to the lists in the
 * definition, so both have to keep the same order until the names are moved in.
 */
#include "rovivev/composite/editing.hpp"
#include "rovivev/composite/lookup.hpp"
#include "rovivev/patch/patch.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace rovivev::composite {

// Extends short value lists with the spec's defaults and leaves the values already there alone. A
// module with 2 params under a spec with 5 gets defaults 2, 3 and 4. Longer lists are not cut, and
// a null spec changes nothing.
void fill(patch::ModuleInst& module, const spec::Spec* spec) {
    if (spec == nullptr)
        return;
    while (module.params.size() < spec->params.size())
        module.params.push_back(spec->params[module.params.size()].default_);
    while (module.modes.size() < spec->modes.size())
        module.modes.push_back(spec->modes[module.modes.size()].default_);
}

// Returns one name per entry, in the same order. Names given by the user pass through unchanged;
// the others give way, first by taking the module's title in front and then by taking a number.
// Two inputs "In" on modules "Osc" and "Mix" become "Osc In" and "Mix In"; two on modules both
// titled "Mix" become "Mix In" and "Mix In 2".
std::vector<std::string> unique(const std::vector<NameEntry>& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const NameEntry& e : entries) {
        if (e.user_named) {
            names.push_back(e.name);
            continue;
        }
        // Counts over the original entries, this one and user-named ones included, so 1 means the
        // name is unshared.
        auto same = std::count_if(entries.begin(), entries.end(),
                                  [&](const NameEntry& o) { return o.name == e.name; });
        names.push_back(same == 1 ? e.name : e.title + " " + e.name);
    }
    auto taken = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].user_named)
            continue;
        bool clash = false;
        // An entry yields to earlier entries and to user-named ones at any position. A later
        // default name is not counted here, because it will yield in its own turn, so the first
        // holder keeps the plain name.
        for (std::size_t j = 0; j < entries.size() && !clash; ++j)
            clash = j != i && (j < i || entries[j].user_named) && names[j] == names[i];
        if (!clash)
            continue;
        // The count starts at 2 because the other holder of the name stands for the first.
        // Candidates are checked against the whole list, later names included, so a new name
        // cannot cause a fresh clash.
        for (std::uint64_t n = 2;; ++n) {
            std::string candidate = names[i] + " " + std::to_string(n);
            if (!taken(candidate)) {
                names[i] = std::move(candidate);
                break;
            }
        }
    }
    return names;
}

} // namespace rovivev::composite

namespace rovivev::patch {

namespace {

using composite::Endpoint;
using composite::Jack;

// The module's name, else the last part of its kind; empty without a module.
std::string title_of(const Patch& p, std::uint32_t id) {
    const ModuleInst* m = p.find(id);
    if (m == nullptr)
        return {};
    if (!m->name.empty())
        return m->name;
    // A kind "a/b" gives "b"; a kind without a slash is used whole.
    std::size_t slash = m->kind.rfind('/');
    return slash == std::string::npos ? m->kind : m->kind.substr(slash + 1);
}

// True for an empty string too, since all_of holds over nothing.
bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

// The name of an item in the module's spec, else its number counted from 1.
std::string default_name(const Patch& p, const Endpoint& e) {
    const ModuleInst* m = p.find(e.module);
    const spec::Spec* s = m != nullptr ? p.spec_of(*m) : nullptr;
    // Without a spec, or with an index past the end of its list, control reaches the number below:
    // index 0 gives "1".
    if (s != nullptr) {
        switch (e.kind) {
        case Endpoint::Kind::Input:
            if (e.index < s->inputs.size())
                return std::string(s->inputs[e.index].name);
            break;
        case Endpoint::Kind::Output:
            if (e.index < s->outputs.size())
                return std::string(s->outputs[e.index].name);
            break;
        case Endpoint::Kind::Knob:
            if (e.index < s->params.size())
                return std::string(s->params[e.index].name);
            break;
        case Endpoint::Kind::Mode:
            if (e.index < s->modes.size())
                return std::string(s->modes[e.index].name);
            break;
        }
    }
    return std::to_string(e.index + 1);
}

// The single outside cable feeding an input, as what makes two picked inputs
// one: (source, port, taken at an input, amount).
struct MergeKey {
    std::uint32_t from;
    std::uint64_t port;
    bool from_input;
    // Compared exactly, so the same source at two different amounts stays two inputs.
    float amount;
    bool operator==(const MergeKey&) const = default;
};

struct InputEntry {
    composite::NameEntry entry;
    // The inner jacks that this one composite input feeds; more than one after a merge.
    std::vector<Jack> to;
    // Empty unless exactly one outside cable feeds the input, and then the entry takes no part in
    // merging.
    std::optional<MergeKey> key;
};

} // namespace

composite::CompositeDef Patch::define_named(std::string_view name, std::string_view category,
                                            std::span<const std::uint32_t> selection,
                                            std::span<const composite::Pick> picks,
                                            std::uint64_t variation) const {
    const std::unordered_set<std::uint32_t> chosen(selection.begin(), selection.end());
    auto inside = [&](std::uint32_t id) { return chosen.contains(id); };
    // The variation's values by (module, knob); the first entry counts.
    std::unordered_map<Jack, float, composite::JackHash> values;
    // A variation number past the end leaves the map empty, and the modules keep their own values.
    if (variation < variations.size())
        for (const ParamValue& p : variations[variation].params)
            if (inside(p.module))
                values.emplace(Jack{p.module, p.param}, p.value);

    composite::CompositeDef def;
    def.name = std::string(name);
    def.category = std::string(category);

    // 1. The modules, every knob at the value in force.
    for (const ModuleInst& m : modules) {
        if (!inside(m.id))
            continue;
        ModuleInst copy = m;
        // Filling comes first but only adds at the end, so each index into m.params below is also
        // valid in copy.params.
        composite::fill(copy, spec_of(m));
        // Only a knob the module holds a value for takes the variation's.
        if (!values.empty())
            for (std::size_t j = 0; j < m.params.size(); ++j)
                if (auto v = values.find(Jack{m.id, j}); v != values.end())
                    copy.params[j] = v->second;
        def.modules.push_back(std::move(copy));
    }

    // 2. Places, moved to the top left.
    std::optional<std::uint16_t> left;
    std::optional<std::uint8_t> top;
    // Both minimums must be known before a place is changed, hence two loops. Units 4 and 10
    // become 0 and 6. Modules without a place are skipped; where one has a place, left and top are
    // set, so reading them below is valid.
    for (const ModuleInst& m : def.modules)
        if (m.pos) {
            left = std::min(left.value_or(m.unit()), m.unit());
            top = std::min(top.value_or(m.row()), m.row());
        }
    for (ModuleInst& m : def.modules)
        if (m.pos)
            m.set_place(static_cast<std::uint16_t>(m.unit() - *left),
                        static_cast<std::uint8_t>(m.row() - *top));

    // 3. The picks.
    std::vector<InputEntry> ins;
    std::vector<composite::NameEntry> outs;
    std::vector<composite::NameEntry> knobs_and_modes;
    std::size_t knob_count = 0;
    for (const composite::Pick& pick : picks) {
        const Endpoint& e = pick.endpoint;
        // A name of nothing but white space counts as no name.
        const bool named = pick.name && !blank(*pick.name);
        composite::NameEntry entry{named ? *pick.name : default_name(*this, e),
                                   title_of(*this, e.module), named};
        switch (e.kind) {
        case Endpoint::Kind::Input: {
            std::optional<MergeKey> key;
            std::size_t feeding = 0;
            // Cables from inside the selection are copied with the definition later, so they do
            // not count as outside feeds. The key holds the last match, which is why it is dropped
            // unless there was exactly one.
            for (const CableSpec& c : cables)
                if (!c.to_param && c.to == e.module && c.to_port == e.index && !inside(c.from)) {
                    ++feeding;
                    key = MergeKey{c.from, c.from_port, c.from_input, c.amount};
                }
            if (feeding != 1)
                key.reset();
            // Without the test on key, two inputs with empty keys would compare equal and be
            // merged, though they share no source.
            auto same = key ? std::find_if(ins.begin(), ins.end(),
                                           [&](const InputEntry& i) { return i.key == key; })
                            : ins.end();
            if (same != ins.end()) {
                same->to.push_back(Jack{e.module, e.index});
                // The first name given by the user stays; a later one replaces just a default
                // name.
                if (!same->entry.user_named && named) {
                    same->entry.name = entry.name;
                    same->entry.user_named = true;
                }
            } else {
                ins.push_back({std::move(entry), {Jack{e.module, e.index}}, key});
            }
            break;
        }
        case Endpoint::Kind::Output:
            outs.push_back(std::move(entry));
            // The name stays empty until step 4, which matches outs and def.outputs by position.
            def.outputs.push_back({{}, Jack{e.module, e.index}});
            break;
        case Endpoint::Kind::Knob:
            // Knobs go in before the modes so that both share one naming pass and can still be
            // split. Picks of knob A, mode M and knob B give A, B, M with knob_count 2, so the
            // first mode reads name 2.
            knobs_and_modes.insert(knobs_and_modes.begin() +
                                       static_cast<std::ptrdiff_t>(knob_count),
                                   std::move(entry));
            def.params.push_back({{}, e.module, e.index});
            ++knob_count;
            break;
        case Endpoint::Kind::Mode:
            knobs_and_modes.push_back(std::move(entry));
            def.modes.push_back({{}, e.module, e.index});
            break;
        }
    }

    // 4. Distinct names within each group.
    std::vector<composite::NameEntry> in_entries;
    for (InputEntry& i : ins)
        in_entries.push_back(i.entry);
    std::vector<std::string> in_names = composite::unique(in_entries);
    for (std::size_t i = 0; i < ins.size(); ++i)
        def.inputs.push_back({std::move(in_names[i]), std::move(ins[i].to)});
    std::vector<std::string> out_names = composite::unique(outs);
    for (std::size_t i = 0; i < def.outputs.size(); ++i)
        def.outputs[i].name = std::move(out_names[i]);
    std::vector<std::string> control_names = composite::unique(knobs_and_modes);
    for (std::size_t i = 0; i < def.params.size(); ++i)
        def.params[i].name = std::move(control_names[i]);
    for (std::size_t i = 0; i < def.modes.size(); ++i)
        def.modes[i].name = std::move(control_names[knob_count + i]);

    // 5. The cables within the selection.
    for (const CableSpec& c : cables)
        if (inside(c.from) && inside(c.to))
            def.cables.push_back(c);

    // 6. The definitions the modules use.
    for (const composite::CompositeDef& d : composites) {
        // Modules refer to a definition by its kind string, and those with a type_id are not
        // matched. The whole definition is copied, its own nested ones with it.
        const std::string kind = d.kind();
        if (std::any_of(def.modules.begin(), def.modules.end(),
                        [&](const ModuleInst& m) { return !m.type_id && m.kind == kind; }))
            def.composites.push_back(d);
    }
    return def;
}

} // namespace rovivev::patch
