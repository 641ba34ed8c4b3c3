#pragma once

// A bounding box grown point by point; empty until the first point.

#include "veridu/geometry.hpp"

#include <algorithm>
#include <limits>

namespace veridu {

struct Box {
    float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
    float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();
    bool any = false;

    void add(Point p) {
        any = true;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Wider and taller than nothing.
    bool counts() const { return any && x1 > x0 && y1 > y0; }
    Point centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

} // namespace veridu
