#pragma once

// Panel geometry in pixels at zoom 1, x to the right and y downwards from the
// panel's (or the area's) top-left corner.

namespace kelplugin::editor::patch {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point&) const = default;
};

struct Rect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    float width() const { return right - left; }
    float height() const { return bottom - top; }
    Point center() const { return {(left + right) / 2.0f, (top + bottom) / 2.0f}; }
    Rect moved(float dx, float dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const Rect&) const = default;
};

} // namespace kelplugin::editor::patch
