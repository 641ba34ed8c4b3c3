#pragma once

// The composite definitions the add-module menu and the module browser offer.

#include "kelplugin/editor/patch/library.hpp"

#include "rovivev/patch/patch.hpp"

#include <span>
#include <vector>

namespace kelplugin::editor::patch {

// The folder's readable definitions in listing order, then the patch's own
// definitions whose names none of those has.
std::vector<rovivev::composite::CompositeDef> offered(std::span<const LibraryFile> folder,
                                                      const rovivev::patch::Patch* patch);

} // namespace kelplugin::editor::patch
