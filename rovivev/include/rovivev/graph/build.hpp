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
Graph build_area(const patch::Patch& patch, patch::Area area, std::vector<std::string>& warnings,
                 float rate, const std::unordered_set<std::uint32_t>& left_out = {});

} // namespace rovivev::graph
