/*
 * Makes the spec of a composite definition, so that an instance can be described like a built-in
 * module. The rows are copied from the specs of the inner modules that its inputs, outputs and
 * controls point at, then renamed. Finished specs are shared through a locked table keyed by the
 * definition's compact JSON, so equal definitions get the same pointer.
 */
#include "rovivev/composite/composite.hpp"
#include "rovivev/composite/lookup.hpp"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace rovivev::composite {

namespace {

// Specs made for definitions, by compact text; only grows, never freed.
struct TextHash {
    using is_transparent = void;
    // Being transparent, it allows lookups by string_view without building a string.
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct Specs {
    std::mutex lock;
    std::unordered_map<std::string, const spec::Spec*, TextHash, std::equal_to<>> by_text;
};

Specs& specs() {
    // Allocated and left alive on purpose, so no destructor runs at exit while specs may still be
    // in use.
    static Specs* s = new Specs;
    return *s;
}

// The rows of a made spec, before they are kept.
struct Rows {
    std::vector<spec::PortSpec> inputs;
    std::vector<spec::PortSpec> outputs;
    std::vector<spec::ParamSpec> params;
    std::vector<spec::ModeSpec> modes;
};

const patch::ModuleInst* inner(const CompositeDef& def, std::uint32_t id) {
    for (const patch::ModuleInst& m : def.modules)
        if (m.id == id)
            return &m;
    return nullptr;
}

// The inner module with this id and its spec, or nulls.
std::pair<const patch::ModuleInst*, const spec::Spec*> resolve(const CompositeDef& def,
                                                               std::uint32_t id) {
    const patch::ModuleInst* m = inner(def, id);
    if (m == nullptr)
        return {nullptr, nullptr};
    return {m, spec_in(def.composites, *m)};
}

// Returns false as soon as something exported can't be resolved; the rows may then be half filled
// and must be dropped.
bool build(const CompositeDef& def, Rows& rows) {
    auto& [inputs, outputs, params, modes] = rows;
    for (const Input& in : def.inputs) {
        if (in.to.empty())
            return false;
        // An input may lead to several jacks, but the first alone decides its port description.
        auto [m, s] = resolve(def, in.to[0].module);
        if (s == nullptr || in.to[0].port >= s->inputs.size())
            return false;
        spec::PortSpec p = s->inputs[in.to[0].port];
        p.name = in.name;
        p.retired.reset();
        p.depth.reset();
        p.hidden = false;
        if (p.knob) {
            std::optional<std::uint8_t> exported;
            // The port's knob is an index on the inner module and has to become a position among
            // the exported ones. If the second export is module 5, index 2, a port there with knob
            // 2 gets knob 1. Positions stop at 255 to fit the 8-bit field.
            for (std::size_t j = 0; j < def.params.size() && j < 256; ++j)
                if (def.params[j].module == m->id && def.params[j].index == *p.knob) {
                    exported = static_cast<std::uint8_t>(j);
                    break;
                }
            p.knob = exported;
            // With its knob not exported, the port has nothing left to add to.
            if (!exported)
                p.adds.reset();
        }
        inputs.push_back(p);
    }
    for (const Output& out : def.outputs) {
        auto [m, s] = resolve(def, out.from.module);
        if (s == nullptr || out.from.port >= s->outputs.size())
            return false;
        spec::PortSpec p = s->outputs[out.from.port];
        p.name = out.name;
        outputs.push_back(p);
    }
    for (const Control& c : def.params) {
        auto [m, s] = resolve(def, c.module);
        if (s == nullptr || c.index >= s->params.size())
            return false;
        spec::ParamSpec p = s->params[c.index];
        p.name = c.name;
        // The value stored in the definition becomes the default; without one the inner spec's
        // default stays.
        if (c.index < m->params.size())
            p.default_ = m->params[c.index];
        params.push_back(p);
    }
    for (const Control& c : def.modes) {
        auto [m, s] = resolve(def, c.module);
        if (s == nullptr || c.index >= s->modes.size())
            return false;
        spec::ModeSpec p = s->modes[c.index];
        p.name = c.name;
        if (c.index < m->modes.size())
            p.default_ = p.limit(m->modes[c.index]);
        modes.push_back(p);
    }
    return true;
}

} // namespace

const spec::Spec* CompositeDef::make_spec(const CompositeDef& def) {
    Rows rows;
    if (!build(def, rows))
        return nullptr;
    std::string text = def.to_compact_json();
    if (text.empty())
        return nullptr;
    Specs& table = specs();
    // Taken only after the rows and text are made, so it covers just the lookup and the insertion,
    // which must be one step to keep a single spec per text.
    std::lock_guard guard(table.lock);
    if (auto it = table.by_text.find(text); it != table.by_text.end())
        return it->second;
    std::string kind = def.kind();
    spec::Spec s;
    s.kind = kind;
    s.category = def.category;
    s.inputs = rows.inputs;
    s.outputs = rows.outputs;
    s.params = rows.params;
    s.modes = rows.modes;
    s.legacy = false;
    s.legacy_type = 0;
    const spec::Spec* made = &spec::keep_forever(s);
    table.by_text.emplace(std::move(text), made);
    return made;
}

bool CompositeDef::same_as(const CompositeDef& other) const {
    return to_compact_json() == other.to_compact_json();
}

bool CompositeDef::same_but_panel(const CompositeDef& other) const {
    // With no panel on either side there is nothing to strip, which saves copying both
    // definitions.
    if (!panel && !other.panel)
        return same_as(other);
    CompositeDef a = *this;
    CompositeDef b = other;
    a.panel.reset();
    b.panel.reset();
    return a.same_as(b);
}

} // namespace rovivev::composite
