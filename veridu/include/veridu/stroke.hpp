#pragma once

// Strokes as unions of small polygons added to a cover with one orientation,
// filled afterwards with the non-zero rule.

#include "veridu/raster.hpp"
#include "veridu/style.hpp"

#include <span>

namespace veridu {

// `points` are in user units without consecutive duplicates; each polygon is
// mapped through `t` when it is added, paid from the budget when there is one.
void stroke(Cover& cover, std::span<const Point> points, bool closed, const Style& style,
            const Affine& t, Budget* budget = nullptr);

} // namespace veridu
