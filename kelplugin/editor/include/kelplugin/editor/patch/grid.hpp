#pragma once

// Placing modules in an area's grid: sizes, pushing overlapping modules down,
// finding room for a pasted block and moving modules together.

#include "kelplugin/editor/patch/action.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <span>

namespace kelplugin::editor::patch {

// Grid sizes at zoom 1.
inline constexpr float column_pixels = 258.0f;
inline constexpr float unit_pixels = column_pixels / 17.0f;
inline constexpr float row_pixels = 15.0f;
inline constexpr float module_pixels = 255.0f; // a module without a panel of its own

// A module's height in rows: a known legacy type's panel height (at least 1),
// else 3.
std::uint8_t rows_of(const rovivev::patch::ModuleInst& m);

// A module's width in pixels at zoom 1.
float width_of(const rovivev::patch::ModuleInst& m);

// The module's right edge in pixels at zoom 1.
float right_edge(const rovivev::patch::ModuleInst& m);

// Puts the module at the place in its area and moves the modules of that column
// that it overlaps further down. False when no module has the id.
bool insert(rovivev::patch::Patch& patch, std::uint32_t id, Cell place);

// The first row at or below `place.row` where the clip's modules, keeping
// their places relative to each other, overlap no module of the area; the
// wanted row when none is free.
std::uint8_t free_block(const rovivev::patch::Patch& patch, const rovivev::patch::Patch& clip,
                        Area area, Cell place);

// Moves the modules together so that their top-left corner lands on the place;
// whether any module moved.
bool move_group(rovivev::patch::Patch& patch, std::span<const std::uint32_t> ids, Cell place);

} // namespace kelplugin::editor::patch
