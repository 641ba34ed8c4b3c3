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

void CompositeDef::rename_compiled() {
    for (CompositeDef& d : composites)
        d.rename_compiled();
    patch::rules::rename_compiled(modules);
}

void CompositeDef::retire_inputs() {
    for (CompositeDef& d : composites)
        d.retire_inputs();
    patch::rules::Scope s;
    s.defs = composites;
    patch::rules::retire_inputs(modules, cables, s);
}

void CompositeDef::retire_depths() {
    for (CompositeDef& d : composites)
        d.retire_depths();
    patch::rules::Scope s;
    s.defs = composites;
    s.exported = inputs;
    patch::rules::retire_depths(modules, cables, s);
}

} // namespace rovivev::composite
