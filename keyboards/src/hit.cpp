/*
 * Tells whether a point lies in a key's shape, and gives the box around that shape. A rect holds
 * its left and top edges but not its right and bottom ones, so two rects that share an edge do not
 * both claim it.
 */
#include "keyboards/hit.hpp"

#include <algorithm>

namespace keyboards {

namespace {

// Even-odd rule: a ray toward larger x flips the answer at each edge it crosses, so an odd count
// means inside.
bool holds_polygon(const std::vector<Point>& c, float px, float py) {
    bool inside = false;
    const std::size_t n = c.size();
    // j trails i by one and starts at the last corner, which brings in the closing edge.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point a = c[i];
        const Point b = c[j];
        // The first test excludes horizontal edges, so the division is safe.
        if ((py < a.y) != (py < b.y) && px < (py - a.y) * (b.x - a.x) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

} // namespace

bool holds(const Shape& shape, float x, float y) {
    if (const auto* r = std::get_if<Rect>(&shape))
        return r->x <= x && x < r->x + r->width && r->y <= y && y < r->y + r->height;
    const auto& corners = std::get<Polygon>(shape).corners;
    return !corners.empty() && holds_polygon(corners, x, y);
}

Rect extent(const Shape& shape) {
    if (const auto* r = std::get_if<Rect>(&shape))
        return *r;
    const auto& c = std::get<Polygon>(shape).corners;
    if (c.empty())
        return {};
    Rect box{c[0].x, c[0].y, 0.0f, 0.0f};
    float right = c[0].x;
    float bottom = c[0].y;
    for (const Point& p : c) {
        box.x = std::min(box.x, p.x);
        box.y = std::min(box.y, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    box.width = right - box.x;
    box.height = bottom - box.y;
    return box;
}

} // namespace keyboards
