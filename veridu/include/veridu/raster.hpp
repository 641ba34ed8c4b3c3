#pragma once

// The pixel end: exact-area coverage, a premultiplied float canvas, the paints,
// and the read-out into an 8-bit picture.

#include "veridu/geometry.hpp"
#include "veridu/limits.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace veridu {

// An 8-bit straight RGBA picture, rows from the top.
struct Picture {
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0, height = 0;
};

// Half-open whole-pixel rectangle.
struct Clip {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Stop {
    float offset = 0;
    Rgba color;
};

struct Solid {
    Rgba color;
};
struct Linear {
    Affine matrix; // device pixels to gradient coordinates
    Point p1, p2;
    std::vector<Stop> stops;
};
struct Radial {
    float r = 0;
    Affine matrix;
    Point c;
    std::vector<Stop> stops;
};
// The rounded-box ramp of drawing lists: colour a inside, b outside.
struct Ramp {
    float r = 0, w = 0.001f;
    Affine matrix;
    float hx = 0, hy = 0;
    Rgba a, b;
};
using Ink = std::variant<Solid, Linear, Radial, Ramp>;

// Signed area per pixel cell; one extra cell per row takes what spills past
// the last column. The rows and cells touched since the last clear are kept,
// so that filling and clearing cost what the outlines cover, not the canvas.
struct Cover {
    std::vector<float> cells;
    std::uint32_t width = 0, height = 0;
    std::uint32_t first_row = 0, end_row = 0;
    // Left of the first cell touched nothing is covered; from the end cell on
    // the coverage stays what it was there (an outline right of the canvas
    // moves the end to the spill cell).
    std::uint32_t first_cell = 0, end_cell = 0;

    Cover(std::uint32_t width, std::uint32_t height);
    // Adds one implicitly closed polygon in device pixels. Polygons with a
    // point that is not finite are left out; so is the rest of the polygon
    // once the budget refuses the rows and cells of an edge.
    void polygon(std::span<const Point> points, Budget* budget = nullptr);
    void clear();
};

struct Canvas {
    std::vector<float> pixels; // premultiplied RGBA
    std::uint32_t width = 0, height = 0;

    Canvas(std::uint32_t width, std::uint32_t height);
    // Nothing is filled when the budget refuses the cells to scan.
    void fill(const Cover& cover, const Ink& ink, bool even_odd, std::optional<Clip> clip,
              float opacity, Budget* budget = nullptr);
    Picture picture() const;
};

// The stop colour at t (straight colours interpolated); the offsets of the
// stops never fall.
Rgba stop_color(const std::vector<Stop>& stops, float t);

} // namespace veridu
