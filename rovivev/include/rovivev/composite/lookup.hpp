#pragma once

// Finding a placed module's Spec: legacy modules by type number,
// "composite/" kinds by definition, every other kind by the module catalogue.

#include "rovivev/composite/composite.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rovivev::composite {

// Where the specs of kinds that are not composites come from. The default
// instance asks the module catalogue; tests put fixture specs in its place with
// ScopedCatalogue.
class Catalogue {
public:
    virtual ~Catalogue() = default;
    // A kind's Spec (run-time kinds first, then the built-in table).
    virtual const spec::Spec* spec(std::string_view kind) const;
    // The first built-in spec flagged legacy with this legacy type number.
    virtual const spec::Spec* legacy(std::uint8_t type) const;
    // The current replacement of a run-time kind gone out of use.
    virtual std::optional<std::string_view> renamed(std::string_view kind) const;
};

// The catalogue in force.
const Catalogue& catalogue();

// Puts another catalogue in force for its lifetime. Meant for tests; not for
// use while other threads look specs up.
class ScopedCatalogue {
public:
    explicit ScopedCatalogue(const Catalogue& c);
    ~ScopedCatalogue();
    ScopedCatalogue(const ScopedCatalogue&) = delete;
    ScopedCatalogue& operator=(const ScopedCatalogue&) = delete;

private:
    const Catalogue* previous_;
};

// `module`'s Spec among the definitions `defs` (a patch's composites, or a
// definition's own for its inner modules). Nested definitions are not searched.
const spec::Spec* spec_in(std::span<const CompositeDef> defs, const patch::ModuleInst& module);

} // namespace rovivev::composite
