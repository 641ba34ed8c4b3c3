#pragma once

// Placing modules in an area's grid: finding room for a pasted block and
// moving modules together.

#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/editor/patch/layout.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <span>

namespace kelplugin::editor::patch {

// A module's height in rows: a known legacy type's panel height (at least 1),
// else 3.
std::uint8_t rows_of(const rovivev::patch::ModuleInst& m);

// A module's width in pixels at zoom 1.
float width_of(const rovivev::patch::ModuleInst& m);

// The module's right edge in pixels at zoom 1.
float right_edge(const rovivev::patch::ModuleInst& m);

// The first row at or below `place.row` where the clip's modules, keeping
// their places relative to each other, overlap no module of the area; the
// wanted row when none is free.
std::uint8_t free_block(const rovivev::patch::Patch& patch, const rovivev::patch::Patch& clip,
                        Area area, Cell place);

// Moves the modules together so that their top-left corner lands on the place;
// whether any module moved.
bool move_group(rovivev::patch::Patch& patch, std::span<const std::uint32_t> ids, Cell place);

} // namespace kelplugin::editor::patch
