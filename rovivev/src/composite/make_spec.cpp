#include "rovivev/composite/composite.hpp"
#include "rovivev/composite/lookup.hpp"
#include "rovivev/json/writer.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace rovivev::composite {

namespace {

std::string compact_text(const CompositeDef& def) {
    json::Writer out(json::Layout::compact);
    def.write(out);
    return out.take();
}

// Specs made for definitions, by compact text; never freed.
struct Specs {
    std::mutex lock;
    std::map<std::string, const spec::Spec*, std::less<>> by_text;
};

Specs& specs() {
    static Specs* s = new Specs;
    return *s;
}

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

const spec::Spec* build(const CompositeDef& def) {
    std::vector<spec::PortSpec> inputs;
    std::vector<spec::PortSpec> outputs;
    std::vector<spec::ParamSpec> params;
    std::vector<spec::ModeSpec> modes;
    for (const Input& in : def.inputs) {
        if (in.to.empty())
            return nullptr;
        auto [m, s] = resolve(def, in.to[0].module);
        if (s == nullptr || in.to[0].port >= s->inputs.size())
            return nullptr;
        spec::PortSpec p = s->inputs[in.to[0].port];
        p.name = in.name;
        p.retired.reset();
        p.depth.reset();
        if (p.knob) {
            std::optional<std::uint8_t> exported;
            for (std::size_t j = 0; j < def.params.size() && j < 256; ++j)
                if (def.params[j].module == m->id && def.params[j].index == *p.knob) {
                    exported = static_cast<std::uint8_t>(j);
                    break;
                }
            p.knob = exported;
            if (!exported)
                p.adds.reset();
        }
        inputs.push_back(p);
    }
    for (const Output& out : def.outputs) {
        auto [m, s] = resolve(def, out.from.module);
        if (s == nullptr || out.from.port >= s->outputs.size())
            return nullptr;
        spec::PortSpec p = s->outputs[out.from.port];
        p.name = out.name;
        outputs.push_back(p);
    }
    for (const Control& c : def.params) {
        auto [m, s] = resolve(def, c.module);
        if (s == nullptr || c.index >= s->params.size())
            return nullptr;
        spec::ParamSpec p = s->params[c.index];
        p.name = c.name;
        if (c.index < m->params.size())
            p.default_ = m->params[c.index];
        params.push_back(p);
    }
    for (const Control& c : def.modes) {
        auto [m, s] = resolve(def, c.module);
        if (s == nullptr || c.index >= s->modes.size())
            return nullptr;
        spec::ModeSpec p = s->modes[c.index];
        p.name = c.name;
        if (c.index < m->modes.size())
            p.default_ = p.limit(m->modes[c.index]);
        modes.push_back(p);
    }
    std::string kind = def.kind();
    spec::Spec s;
    s.kind = kind;
    s.category = def.category;
    s.inputs = inputs;
    s.outputs = outputs;
    s.params = params;
    s.modes = modes;
    s.legacy = false;
    return &spec::keep_forever(s);
}

} // namespace

const spec::Spec* CompositeDef::make_spec(const CompositeDef& def) {
    std::string text = compact_text(def);
    Specs& table = specs();
    {
        std::lock_guard guard(table.lock);
        auto it = table.by_text.find(text);
        if (it != table.by_text.end())
            return it->second;
    }
    // Built without the lock: nested definitions make their own specs.
    const spec::Spec* made = build(def);
    if (made == nullptr)
        return nullptr;
    std::lock_guard guard(table.lock);
    return table.by_text.emplace(std::move(text), made).first->second;
}

bool CompositeDef::same_as(const CompositeDef& other) const {
    return compact_text(*this) == compact_text(other);
}

} // namespace rovivev::composite
