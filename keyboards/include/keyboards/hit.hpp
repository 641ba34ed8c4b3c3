#pragma once

// Geometry of key shapes.

#include "keyboards/definition.hpp"

namespace keyboards {

// Left and top edges of a rectangle are inside, right and bottom edges outside;
// polygons follow the even-odd rule.
bool holds(const Shape& shape, float x, float y);

// The shape's bounding box: its top, width and height.
Rect extent(const Shape& shape);

} // namespace keyboards
