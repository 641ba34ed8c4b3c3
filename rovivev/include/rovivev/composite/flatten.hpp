#pragma once

// Turning the composite instances of a patch into the plain modules and cables
// of their definitions, before the engine builds its graphs.

#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace rovivev::composite {

// An exported knob: knob `knob` of composite instance `outer` is knob
// `inner_knob` of the plain module `inner` in the flattened patch.
struct Alias {
    std::uint32_t outer = 0;
    std::uint64_t knob = 0;
    std::uint32_t inner = 0;
    std::uint64_t inner_knob = 0;
};

struct Flat {
    patch::Patch patch;
    std::vector<Alias> aliases;
};

// True when a module of the patch is a composite instance (a module without a
// legacy type whose kind begins "composite/").
bool has_instances(const patch::Patch& patch);

// The patch with every composite instance replaced by the modules of its
// definition, and the aliases of the exported knobs. What cannot be flattened
// is left out, with one warning appended to `warnings` per instance.
Flat flatten_in(const patch::Patch& patch, std::vector<std::string>& warnings, unsigned depth);

} // namespace rovivev::composite
