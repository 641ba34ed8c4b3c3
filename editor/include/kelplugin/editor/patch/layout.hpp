#pragma once

// Panels on an area's grid: the rectangle of every module of an area, and
// putting a module at a grid cell with the modules below making room.
// Rectangles are pixels at zoom 1 from the area's top-left corner.

#include "kelplugin/editor/patch/rect.hpp"
#include "rovivev/patch/patch.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelplugin::editor::patch {

// Grid sizes at zoom 1: a column is 17 units wide.
inline constexpr float column_pixels = 258.0f;
inline constexpr float unit_pixels = column_pixels / 17.0f;
inline constexpr float row_pixels = 15.0f;
inline constexpr float module_pixels = 255.0f; // a panel without one of its own

struct Placed {
    std::uint32_t id = 0;
    Rect rect;
    bool operator==(const Placed&) const = default;
};

// The width of a kind's panel: its own panel's width, else 255.
float width_of(std::string_view kind);

// The number of rows a module's panel covers (1..127).
std::uint8_t span_of(const rovivev::patch::Patch& patch, const rovivev::patch::ModuleInst& module);

// The panels of an area by row, then x, then id; a panel that would overlap
// one laid out before it moves down below it.
std::vector<Placed> layout(const rovivev::patch::Patch& patch, rovivev::patch::Area area);

// Puts the module at the cell, below any panel of its columns that reaches
// into that row from above, and moves the panels at or below it down until
// nothing overlaps. Nothing happens for an unknown id.
void insert(rovivev::patch::Patch& patch, std::uint32_t id, std::uint16_t x, std::uint8_t row);

} // namespace kelplugin::editor::patch
