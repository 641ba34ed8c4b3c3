#pragma once

// Points, rectangles and anchors in GUI points (x to the right, y downwards).

#include <algorithm>
#include <cmath>

namespace kelvane_ui::gui {

struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::hypot(x, y); }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
};

// A rectangle by its minimum (left, top) and maximum (right, bottom) corner.
struct Rect {
    Vec2 min;
    Vec2 max;

    static constexpr Rect from_min_size(Vec2 min, Vec2 size) { return {min, min + size}; }
    static constexpr Rect from_center_size(Vec2 c, Vec2 size) {
        return {c - size / 2, c + size / 2};
    }
    // Everything: the clip rectangle that clips nothing.
    static constexpr Rect everything() { return {{-1e30f, -1e30f}, {1e30f, 1e30f}}; }

    constexpr float width() const { return max.x - min.x; }
    constexpr float height() const { return max.y - min.y; }
    constexpr Vec2 size() const { return max - min; }
    constexpr Vec2 center() const { return (min + max) / 2; }
    constexpr float left() const { return min.x; }
    constexpr float top() const { return min.y; }
    constexpr float right() const { return max.x; }
    constexpr float bottom() const { return max.y; }
    constexpr bool operator==(const Rect&) const = default;

    // Whether the rectangle has no area (also when a side is reversed or not a number).
    constexpr bool is_empty() const { return !(max.x > min.x && max.y > min.y); }
    bool is_finite() const { return min.is_finite() && max.is_finite(); }
    constexpr bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    constexpr Rect shrink(float d) const {
        return {{min.x + d, min.y + d}, {max.x - d, max.y - d}};
    }
    constexpr Rect expand(float d) const { return shrink(-d); }
    constexpr Rect translate(Vec2 d) const { return {min + d, max + d}; }
    constexpr Rect intersect(Rect o) const {
        return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
                {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
    }
};

// Where a shape sits relative to its anchor point, on each axis 0 (the anchor
// is its left or top), 0.5 (its centre) or 1 (its right or bottom).
struct Align2 {
    float x = 0;
    float y = 0;

    static constexpr Align2 left_top() { return {0, 0}; }
    static constexpr Align2 left_center() { return {0, 0.5f}; }
    static constexpr Align2 left_bottom() { return {0, 1}; }
    static constexpr Align2 center_top() { return {0.5f, 0}; }
    static constexpr Align2 center_center() { return {0.5f, 0.5f}; }
    static constexpr Align2 center_bottom() { return {0.5f, 1}; }
    static constexpr Align2 right_top() { return {1, 0}; }
    static constexpr Align2 right_center() { return {1, 0.5f}; }
    static constexpr Align2 right_bottom() { return {1, 1}; }

    // The rectangle of `size` placed at `anchor`.
    constexpr Rect place(Vec2 anchor, Vec2 size) const {
        Vec2 min{anchor.x - size.x * x, anchor.y - size.y * y};
        return {min, min + size};
    }
};

} // namespace kelvane_ui::gui
