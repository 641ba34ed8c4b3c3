#pragma once

// The load-time migrations on one list of modules and its cables, shared by
// the patch and by composite definitions.

#include "rovivev/composite/composite.hpp"
#include "rovivev/patch/records.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace rovivev::patch::rules {

// What the list belongs to: the definitions its composite kinds come from, the
// variation whose values count (none inside a definition), every variation to
// reset depth knobs in, and the inner inputs a definition exports.
struct Scope {
    std::span<const composite::CompositeDef> defs;
    const Variation* active = nullptr;
    std::vector<Variation>* variations = nullptr;
    std::span<const composite::Input> exported;
};

void rename_compiled(std::vector<ModuleInst>& modules);
void retire_inputs(std::vector<ModuleInst>& modules, std::vector<CableSpec>& cables,
                   const Scope& scope);
void retire_depths(std::vector<ModuleInst>& modules, std::vector<CableSpec>& cables,
                   const Scope& scope);

// Limits a cable amount to -4..4; not-a-number becomes 0.
float limit_amount(float a);

} // namespace rovivev::patch::rules
