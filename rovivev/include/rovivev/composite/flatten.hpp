#pragma once

// Turning the composite instances of a patch into the plain modules and cables
// of their definitions, before the engine builds its graphs.

#include "rovivev/composite/composite.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace rovivev::composite {

// The most modules one area may expand to (composite instances opened on the
// way counted as well); an instance that would go beyond is skipped.
inline constexpr std::uint64_t max_area_modules = 4096;

// Instances nested deeper than this are skipped.
inline constexpr unsigned max_nesting = 15;

struct Flat {
    // The patch without composite instances and without definitions.
    patch::Patch patch;
    // (instance id, exported knob position) -> (flattened module id, knob index).
    std::unordered_map<Jack, Jack, JackHash> knob_map;
    // (instance id, exported input position) -> the inner inputs it feeds.
    std::unordered_map<Jack, std::vector<Jack>, JackHash> input_map;
    // (instance id, exported output position) -> the inner output it gives.
    std::unordered_map<Jack, Jack, JackHash> output_map;
};

// True when a module of the patch is a composite instance.
bool has_instances(const patch::Patch& patch);

// A copy of the patch with every composite instance replaced, recursively, by
// the modules and cables of its definition under fresh ids, and every cable and
// knob reference that reached an instance led to the inner modules. What cannot
// be expanded is left out with a sentence appended to `warnings`. `depth` is 0
// for the patch the engine builds from.
Flat flatten_in(const patch::Patch& patch, std::vector<std::string>& warnings, unsigned depth);

} // namespace rovivev::composite
