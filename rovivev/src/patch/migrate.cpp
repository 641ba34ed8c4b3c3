#include "patch/migrate_rules.hpp"

#include "rovivev/patch/patch.hpp"

namespace rovivev::patch {

namespace {

rules::Scope patch_scope(Patch& p) {
    rules::Scope s;
    s.defs = p.composites;
    s.active =
        p.active_variation < p.variations.size() ? &p.variations[p.active_variation] : nullptr;
    s.variations = &p.variations;
    return s;
}

} // namespace

void Patch::rename_compiled() {
    for (composite::CompositeDef& d : composites)
        d.rename_compiled();
    rules::rename_compiled(modules);
}

void Patch::retire_inputs() {
    for (composite::CompositeDef& d : composites)
        d.retire_inputs();
    rules::retire_inputs(modules, cables, patch_scope(*this));
}

void Patch::retire_depths() {
    for (composite::CompositeDef& d : composites)
        d.retire_depths();
    rules::retire_depths(modules, cables, patch_scope(*this));
}

} // namespace rovivev::patch

namespace rovivev::composite {

namespace {

// Runs one rewrite over the nested definitions and then over the definition's
// own modules and cables; a definition that changes (itself or through a
// nested one) forgets its kept spec. Answers whether anything changed.
template <class Own> bool migrate(CompositeDef& d, Own&& own) {
    bool changed = false;
    for (CompositeDef& n : d.composites)
        changed |= migrate(n, own);
    std::vector<patch::ModuleInst> modules = d.modules;
    std::vector<patch::CableSpec> cables = d.cables;
    own(d);
    changed |= d.modules != modules || d.cables != cables;
    if (changed)
        d.changed();
    return changed;
}

} // namespace

void CompositeDef::rename_compiled() {
    migrate(*this, [](CompositeDef& d) { patch::rules::rename_compiled(d.modules); });
}

void CompositeDef::retire_inputs() {
    migrate(*this, [](CompositeDef& d) {
        patch::rules::Scope s;
        s.defs = d.composites;
        patch::rules::retire_inputs(d.modules, d.cables, s);
    });
}

void CompositeDef::retire_depths() {
    migrate(*this, [](CompositeDef& d) {
        patch::rules::Scope s;
        s.defs = d.composites;
        s.exported = d.inputs;
        patch::rules::retire_depths(d.modules, d.cables, s);
    });
}

} // namespace rovivev::composite
