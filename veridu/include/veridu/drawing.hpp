#pragma once

// The drawing lists that native modules return for their screens: flat lists
// of floats read into ops and rendered into a picture plus texts.

#include "veridu/panel.hpp"
#include "veridu/raster.hpp"
#include "veridu/render.hpp"
#include "veridu/svg.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace veridu {

// Clip rectangle in drawing units.
struct ListClip {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct ListPaint {
    bool ramp = false;
    Rgba a, b;
    Affine matrix;
    float hx = 0, hy = 0, r = 0, w = 0;
};

// A contour; `flag` marks a hole in a fill and a closed contour in a stroke.
struct Contour {
    std::vector<Point> points;
    bool flag = false;
};

namespace drawing {

struct Fill {
    std::optional<ListClip> clip;
    ListPaint paint;
    std::vector<Contour> contours;
};
struct Stroke {
    std::optional<ListClip> clip;
    ListPaint paint;
    float width = 0;
    std::uint8_t cap = 0, join = 0;
    float miter_limit = 4;
    std::vector<Contour> contours;
};
struct Text {
    std::optional<ListClip> clip;
    Rgba color;
    float size = 0;
    std::uint32_t alignment = 0;
    float x = 0, y = 0, angle = 0;
    bool flag0 = false, flag1 = false;
    std::string text;
};
struct Placed {
    std::optional<ListClip> clip;
    std::uint32_t picture = 0;
    float width = 0, height = 0;
    Affine placement;
};

using Op = std::variant<Fill, Stroke, Text, Placed>;

} // namespace drawing

struct Rendering {
    Picture picture;
    std::vector<drawing::Text> texts;
};

struct Drawing {
    std::vector<drawing::Op> ops;

    static Drawing read(std::span<const float> values);
    // The box of everything drawn, in drawing units, or none.
    std::optional<ListClip> bounds() const;
    // A drawing point p lands on pixel scale·(p − origin). `fields` and
    // `reference_height` are in drawing units; `pictures` are indexed by number.
    Rendering render(std::uint32_t width, std::uint32_t height, const std::vector<Field>& fields,
                     float reference_height, float origin_x, float origin_y, float scale,
                     std::span<const Svg> pictures, const ColorMap& map) const;
};

} // namespace veridu
