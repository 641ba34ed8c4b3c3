#pragma once

// Building the graph of one area of a patch. Runs off the audio thread.

#include "rovivev/graph/graph.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace rovivev::graph {

// Makes every module of the area, configures it from the patch, resolves the
// cables and prepares the graph. Never fails: what cannot be made or placed
// is left out and described by one sentence appended to `warnings`. The
// modules of `left_out` (ids) aren't made, their cables are dropped, and the
// caller says why.
// How the patch's notes name a module: "FX area: " before one of the
// effects area, then its name, or its kind when it has none.
std::string noted_name(const patch::ModuleInst& inst);

Graph build_area(const patch::Patch& patch, patch::Area area, std::vector<std::string>& warnings,
                 float rate, const std::unordered_set<std::uint32_t>& left_out = {});

} // namespace rovivev::graph
