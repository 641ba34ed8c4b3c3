/*
 * Finds the spec for a module kind and builds modules by kind. In lookups a registered factory
 * wins over the built-in table, which wins over the native fallbacks. Instantiation follows the
 * same precedence and pairs the new module with the spec that belongs to its source.
 */
#include "rovivev/manifest.hpp"

#include "rovivev/modules/create.hpp"
#include "rovivev/spec/table.hpp"

#include <algorithm>

namespace rovivev::manifest {

const spec::Spec* built_in(std::string_view kind) {
    for (const spec::Spec* s : spec::built_in_table())
        if (s->kind == kind)
            return s;
    for (const spec::Spec& s : native_fallbacks())
        if (s.kind == kind)
            return &s;
    return nullptr;
}

const spec::Spec* spec(std::string_view kind) {
    if (auto factory = external::get(kind))
        return &factory->spec();
    return built_in(kind);
}

std::vector<const spec::Spec*> all() {
    // This one snapshot serves both the filter and the tail of the list, so a kind registered
    // meanwhile cannot appear twice.
    std::vector<const spec::Spec*> registered = external::specs();
    auto is_registered = [&](std::string_view kind) {
        return std::any_of(registered.begin(), registered.end(),
                           [&](const spec::Spec* s) { return s->kind == kind; });
    };
    std::vector<const spec::Spec*> out;
    // An upper bound: replaced kinds are skipped below.
    out.reserve(spec::built_in_table().size() + native_fallbacks().size() + registered.size());
    for (const spec::Spec* s : spec::built_in_table())
        if (!is_registered(s->kind))
            out.push_back(s);
    for (const spec::Spec& s : native_fallbacks())
        if (!is_registered(s.kind))
            out.push_back(&s);
    out.insert(out.end(), registered.begin(), registered.end());
    return out;
}

} // namespace rovivev::manifest

namespace rovivev::registry {

// Drops the error text of try_instantiate().
std::optional<Instance> instantiate(std::string_view kind, const Context& ctx) {
    auto made = try_instantiate(kind, ctx);
    if (!made)
        return std::nullopt;
    return std::move(*made);
}

Result<Instance, std::string> try_instantiate(std::string_view kind, const Context& ctx) {
    // A registered factory that fails ends the attempt; the built-in module is not tried in its
    // place.
    if (auto factory = external::get(kind)) {
        auto made = factory->try_create(ctx);
        if (!made)
            return fail(made.error());
        return Instance{std::move(*made), &factory->spec()};
    }
    module::Box m = modules::create(kind, ctx);
    // Uses built_in(), not spec(), because a factory registered meanwhile would describe a
    // different module.
    const spec::Spec* s = m ? manifest::built_in(kind) : nullptr;
    if (s == nullptr)
        return fail(std::string());
    return Instance{std::move(m), s};
}

} // namespace rovivev::registry
