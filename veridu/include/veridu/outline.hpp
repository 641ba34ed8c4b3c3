#pragma once

// Shapes as outlines of straight and cubic segments, and their flattening.

#include "veridu/geometry.hpp"
#include "veridu/limits.hpp"
#include "veridu/style.hpp"

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace veridu {

struct Line {
    Point to;
};
struct Cubic {
    Point c1, c2, to;
};
using Segment = std::variant<Line, Cubic>;

struct Outline {
    std::vector<Segment> segments;
    Point start;
    bool closed = false;
};

// The outlines of a shape element, or none when the element is no shape (its
// children are drawn instead). A shape may have no outlines at all.
std::optional<std::vector<Outline>> outlines(std::string_view name, const Declarations& list,
                                             float view_width, float view_height, float font_size);
// The outlines of path data.
std::vector<Outline> path_outlines(std::string_view data);
Outline ellipse(float cx, float cy, float rx, float ry);
// The outline as points under `t`, within `tolerance` of the curves. Points that
// are not finite are left out, so the result may be empty. Each point is paid
// from the budget before it is made; once it refuses, the points so far are
// given.
std::vector<Point> flattened(const Outline& outline, const Affine& t, float tolerance,
                             Budget* budget = nullptr);

// Fill tolerance in device pixels.
inline constexpr float fill_tolerance = 0.025f;

} // namespace veridu
