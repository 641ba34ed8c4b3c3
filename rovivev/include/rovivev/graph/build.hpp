#pragma once

// Building the graph of one area of a patch. Runs off the audio thread.

#include "rovivev/graph/graph.hpp"
#include "rovivev/patch/patch.hpp"

#include <string>
#include <vector>

namespace rovivev::graph {

// Makes every module of the area, configures it from the patch, resolves the
// cables and prepares the graph. Never fails: what cannot be made or placed
// is left out and described by one sentence appended to `warnings`.
Graph build_area(const patch::Patch& patch, patch::Area area, std::vector<std::string>& warnings,
                 float rate);

} // namespace rovivev::graph
