/*
 * Finds the spec of a module: by its numeric type if it has one, else from the definitions at hand
 * for a composite kind, else from the current catalogue. The current catalogue is one atomic
 * pointer for the whole process, null meaning the default one.
 */
#include "rovivev/composite/lookup.hpp"

#include "rovivev/manifest.hpp"
#include "rovivev/spec/table.hpp"

#include <atomic>

namespace rovivev::composite {

namespace {

const Catalogue& default_catalogue() {
    static const Catalogue c;
    return c;
}

std::atomic<const Catalogue*>& current() {
    static std::atomic<const Catalogue*> c{nullptr};
    return c;
}

} // namespace

const spec::Spec* Catalogue::spec(std::string_view kind) const {
    return manifest::spec(kind);
}

const spec::Spec* Catalogue::legacy(std::uint8_t type) const {
    for (const spec::Spec* s : spec::built_in_table())
        if (s->legacy && s->legacy_type == type)
            return s;
    return nullptr;
}

std::optional<std::string_view> Catalogue::renamed(std::string_view kind) const {
    return external::renamed(kind);
}

const Catalogue& catalogue() {
    const Catalogue* c = current().load(std::memory_order_acquire);
    return c != nullptr ? *c : default_catalogue();
}

// Affects all threads, not just the caller's. The catalogue must outlive this object, and nested
// scopes must end in reverse order, because each puts back the pointer it found.
ScopedCatalogue::ScopedCatalogue(const Catalogue& c)
    : previous_(current().exchange(&c, std::memory_order_acq_rel)) {}

ScopedCatalogue::~ScopedCatalogue() {
    current().store(previous_, std::memory_order_release);
}

const spec::Spec* spec_in(std::span<const CompositeDef> defs, const patch::ModuleInst& module) {
    if (module.type_id)
        return catalogue().legacy(*module.type_id);
    if (is_composite_kind(module.kind)) {
        const CompositeDef* d = find(defs, module.kind);
        return d != nullptr ? d->spec() : nullptr;
    }
    return catalogue().spec(module.kind);
}

} // namespace rovivev::composite
