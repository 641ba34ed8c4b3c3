/*
 * Turns an outline of lines and cubic curves into a list of points under a transform. Points are
 * transformed before curves are split, so the tolerance is measured in output units. The budget is
 * charged before points are made; on refusal the points gathered so far are returned.
 */
#include "veridu/outline.hpp"

#include <cmath>

namespace veridu {
namespace {

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool same(Point a, Point b) {
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f;
}

float norm(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Drops points that are not finite and points that repeat the one before, so neighbours in the
// list differ.
void add(std::vector<Point>& out, Point p) {
    if (!finite(p))
        return;
    if (!out.empty() && same(out.back(), p))
        return;
    out.push_back(p);
}

} // namespace

std::vector<Point> flattened(const Outline& outline, const Affine& t, float tolerance,
                             Budget* budget) {
    std::vector<Point> out;
    if (!take_points(budget, outline.segments.size() + 1))
        return out;
    Point last = t.apply(outline.start);
    add(out, last);
    for (const Segment& s : outline.segments) {
        if (const Line* l = std::get_if<Line>(&s)) {
            last = t.apply(l->to);
            add(out, last);
            continue;
        }
        const Cubic& c = std::get<Cubic>(s);
        Point p0 = last, p1 = t.apply(c.c1), p2 = t.apply(c.c2), p3 = t.apply(c.to);
        // The larger second difference of the control points measures how far the curve bends; a
        // straight, evenly spaced one gives 0.
        float dd = std::max(norm(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                            norm(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
        // The error shrinks with the square of the piece count. With dd = 12 and a tolerance of
        // 0.25, the root of 36 gives 6 pieces.
        float pieces = tolerance > 0 ? std::ceil(std::sqrt(0.75f * dd / tolerance)) : 400;
        // Not finite, or too many: the cap bounds the work for any input.
        int n = !(pieces >= 1) ? 1 : pieces > 400 ? 400 : static_cast<int>(pieces);
        if (!std::isfinite(dd))
            n = 1;
        // The segment's own point is paid for already.
        if (!take_points(budget, static_cast<std::uint64_t>(n - 1)))
            return out;
        for (int i = 1; i <= n; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(n), v = 1 - u;
            float b0 = v * v * v, b1 = 3 * v * v * u, b2 = 3 * v * u * u, b3 = u * u * u;
            // The last point is the exact end, free of rounding from the weights.
            add(out, i == n ? p3
                            : Point{b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                                    b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y});
        }
        // Set even if add dropped the point, since the next curve starts here.
        last = p3;
    }
    if (outline.closed && out.size() >= 2 && same(out.back(), out.front()))
        out.pop_back();
    return out;
}

} // namespace veridu
