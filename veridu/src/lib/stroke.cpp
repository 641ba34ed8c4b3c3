/*
 * Paints the stroke of a run of points into a `Cover` as separate polygons: a quad for each piece,
 * then the joins, then the caps of an open line. `Stroker::run` works out the corners first,
 * because `body` and `join` must agree on where the inner edges meet. Offsets are computed before
 * the transform, so uneven scaling stretches the stroke's width too. `emit` applies the transform
 * and hands each polygon over.
 */
#include "veridu/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace veridu {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
Point operator*(float s, Point a) {
    return {s * a.x, s * a.y};
}
float len(Point a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

enum class Kind { None, Plain, Inner };

struct Corner {
    Kind kind = Kind::None;
    Point inner;
    // Side of the turn's outer edge: 1 along the normal (-u.y, u.x) of the incoming direction u,
    // -1 opposite it.
    float side = 1;
    Point outer_start, outer_end;
    float dot = 1;
    float c = 1;
    Point m;
    Point forward; // unit direction of the incoming piece
};

class Stroker {
public:
    Stroker(Cover& cover, const Style& style, const Affine& t, Budget* budget)
        : cover_(cover), t_(t), style_(style), hw_(style.stroke_width / 2), budget_(budget) {
        float r = std::sqrt(std::fabs(t.det())) * hw_;
        // Half the angle of a chord that strays 0.025 from a circle of radius r, so pi / step is
        // the count for a full circle. With r = 10 the step is about 0.0707, which gives 45
        // pieces.
        float step = std::acos(std::clamp(1 - 0.025f / std::max(r, 0.025f), -1.0f, 1.0f));
        // A huge radius gives a step of 0: the cap of 128 pieces holds.
        float n = step > 0 ? std::ceil(pi / step) : 128;
        pieces_ = n >= 8 ? (n <= 128 ? n : 128) : 8;
    }

    void run(std::span<const Point> p, bool closed) {
        if (p.empty() || !(hw_ > 0))
            return;
        if (p.size() == 1) {
            dot(p[0]);
            return;
        }
        std::size_t n = p.size();
        std::vector<Corner> corners(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The ends of an open line keep `Kind::None`: `join` skips them and `cap` finishes
            // them.
            if (!closed && (i == 0 || i == n - 1))
                continue;
            corners[i] = corner(p[(i + n - 1) % n], p[i], p[(i + 1) % n]);
        }
        std::size_t pieces = closed ? n : n - 1;
        for (std::size_t i = 0; i < pieces && !spent(); ++i)
            body(p, corners, i, (i + 1) % n);
        for (std::size_t i = 0; i < n && !spent(); ++i)
            join(p[i], corners[i]);
        if (!closed) {
            cap(p[0], p[0] - p[1]);
            cap(p[n - 1], p[n - 1] - p[n - 2]);
        }
    }

private:
    bool spent() const { return budget_ != nullptr && budget_->spent(); }

    void emit(std::vector<Point> poly) {
        double area = 0;
        for (auto& q : poly)
            q = t_.apply(q);
        for (std::size_t i = 0; i < poly.size(); ++i) {
            Point a = poly[i], b = poly[(i + 1) % poly.size()];
            area += double(a.x) * b.y - double(b.x) * a.y;
        }
        // Every polygon with an area leaves with the same winding, whichever way the corner turns
        // and even if the transform mirrors.
        if (area < 0 && poly.size() > 1)
            std::reverse(poly.begin(), poly.end());
        cover_.polygon(poly, budget_);
    }

    void arc_points(std::vector<Point>& out, Point centre, float start, float sweep) const {
        // Takes the sweep's share of the full circle: a quarter turn at 45 pieces gives 11.25, so
        // 12 chords and 13 points.
        float kf = std::ceil(std::fabs(sweep) * pieces_ / (2 * pi));
        int k = kf >= 1 ? static_cast<int>(std::min(kf, 1024.0f)) : 1;
        for (int i = 0; i <= k; ++i) {
            float th = start + sweep * static_cast<float>(i) / static_cast<float>(k);
            out.push_back({centre.x + hw_ * std::cos(th), centre.y + hw_ * std::sin(th)});
        }
    }

    void dot(Point p) {
        if (style_.line_cap == LineCap::Round) {
            std::vector<Point> circle;
            arc_points(circle, p, 0, 2 * pi);
            // The full sweep ends where it began, so the repeated point goes.
            circle.pop_back();
            emit(std::move(circle));
        } else if (style_.line_cap == LineCap::Square) {
            emit({{p.x - hw_, p.y - hw_},
                  {p.x + hw_, p.y - hw_},
                  {p.x + hw_, p.y + hw_},
                  {p.x - hw_, p.y + hw_}});
        }
    }

    Corner corner(Point a0, Point p, Point a1) const {
        Corner k;
        Point d0 = p - a0, d1 = a1 - p;
        float l0 = len(d0), l1 = len(d1);
        // A neighbour on the same spot gives no direction, so the corner stays `Kind::None`.
        if (!(l0 > 1e-9f) || !(l1 > 1e-9f))
            return k;
        Point u0 = (1 / l0) * d0, u1 = (1 / l1) * d1;
        k.forward = u0;
        Point w0{-u0.y, u0.x}, w1{-u1.y, u1.x};
        float cross = u0.x * u1.y - u0.y * u1.x;
        k.dot = u0.x * u1.x + u0.y * u1.y;
        // Going straight on leaves no gap to fill. A reversal has a tiny cross product too, but
        // its negative dot sends it on to get a join.
        if (k.dot > 0 && std::fabs(cross) < 1e-6f)
            return k;
        k.side = cross > 0 ? -1.0f : 1.0f;
        k.outer_start = p + (k.side * hw_) * w0;
        k.outer_end = p + (k.side * hw_) * w1;
        k.c = std::sqrt(std::max((1 + k.dot) / 2, 0.0f));
        // How far the inner corner eats into each piece: hw_ times the tangent of half the turn,
        // so a right angle takes hw_. Near a reversal it is made too large for any piece to hold.
        float reach = k.c > 0.001f ? hw_ * std::sqrt(std::max(1 - k.c * k.c, 0.0f)) / k.c
                                   : std::numeric_limits<float>::max();
        k.m = k.outer_start + k.outer_end - 2 * p;
        float ml = len(k.m);
        // Only half of the shorter piece may be used, as its other end may be cut back too;
        // otherwise the corner is `Kind::Plain` and the quads simply overlap.
        if (ml > 1e-9f && std::min(l0, l1) / 2 >= reach) {
            k.kind = Kind::Inner;
            k.inner = p - (hw_ / k.c / ml) * k.m;
        } else {
            k.kind = Kind::Plain;
        }
        return k;
    }

    void body(std::span<const Point> p, const std::vector<Corner>& corners, std::size_t i,
              std::size_t j) {
        Point d = p[j] - p[i];
        float l = len(d);
        if (!(l > 1e-9f))
            return;
        Point o = hw_ * Point{-d.y / l, d.x / l};
        Point L0 = p[i] + o, R0 = p[i] - o, L1 = p[j] + o, R1 = p[j] - o;
        // The inner edge is the one opposite `side`, and L lies on the positive normal, so a
        // positive side moves R.
        if (corners[i].kind == Kind::Inner)
            (corners[i].side > 0 ? R0 : L0) = corners[i].inner;
        if (corners[j].kind == Kind::Inner)
            (corners[j].side > 0 ? R1 : L1) = corners[j].inner;
        emit({L0, L1, R1, R0});
    }

    void join(Point p, const Corner& k) {
        if (k.kind == Kind::None)
            return;
        // Where the quads were cut back to the inner point, the join has to start there to fill
        // the wedge they left.
        Point centre = k.kind == Kind::Inner ? k.inner : p;
        if (style_.line_join == LineJoin::Round) {
            float a = std::atan2(k.outer_start.y - p.y, k.outer_start.x - p.x);
            float b = std::atan2(k.outer_end.y - p.y, k.outer_end.x - p.x);
            float delta = b - a;
            // Takes the shorter way round: from 170 to -170 degrees the raw -340 becomes 20.
            if (delta > pi)
                delta -= 2 * pi;
            else if (delta < -pi)
                delta += 2 * pi;
            // A reversal turns by half a circle either way; the round end
            // belongs outside, ahead of the incoming piece, not back over it.
            if (len(k.m) <= 1e-9f) {
                float mid = a + delta / 2;
                if (std::cos(mid) * k.forward.x + std::sin(mid) * k.forward.y < 0)
                    delta = -delta;
            }
            std::vector<Point> poly{centre};
            arc_points(poly, p, a, delta);
            emit(std::move(poly));
            return;
        }
        emit({centre, k.outer_start, k.outer_end});
        float ml = len(k.m);
        // 1 / c is the miter length over the stroke width, about 1.41 at a right angle. Above the
        // limit only the bevel triangle already emitted remains.
        if (style_.line_join == LineJoin::Miter && k.c > 1e-6f && style_.miter_limit >= 1 / k.c &&
            ml > 1e-9f)
            emit({k.outer_start, p + (hw_ / k.c / ml) * k.m, k.outer_end});
    }

    // Here d must point out of the line, away from its neighbouring point.
    void cap(Point p, Point d) {
        float l = len(d);
        if (!(l > 1e-9f) || style_.line_cap == LineCap::Butt)
            return;
        Point u = (1 / l) * d, o = hw_ * Point{-u.y, u.x};
        if (style_.line_cap == LineCap::Square) {
            emit({p + o, p + o + hw_ * u, p - o + hw_ * u, p - o});
        } else {
            std::vector<Point> poly;
            // Sweeping by -pi from +o passes through u, so the half circle bulges outwards.
            arc_points(poly, p, std::atan2(o.y, o.x), -pi);
            emit(std::move(poly));
        }
    }

    Cover& cover_;
    Affine t_;
    const Style& style_;
    float hw_;
    Budget* budget_;
    float pieces_ = 8;
};

} // namespace

void stroke(Cover& cover, std::span<const Point> points, bool closed, const Style& style,
            const Affine& t, Budget* budget) {
    Stroker(cover, style, t, budget).run(points, closed);
}

} // namespace veridu
