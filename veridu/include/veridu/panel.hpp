#pragma once

// What the editor asks of a module's panel art: a picture at a size, the colour
// of its background shape, its solid fields and its texts as labels.

#include "veridu/raster.hpp"
#include "veridu/render.hpp"
#include "veridu/svg.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veridu {

// One text of the art, which the editor draws itself.
struct Label {
    std::string text;
    float x = 0, y = 0;
    Rgba color;
    std::optional<Rgba> ground;
    float size = 0;
    float anchor = 0;
    bool bold = false;
};

struct Drawn {
    Picture picture;
    std::vector<Field> fields;
};

// The largest side that is drawn.
inline constexpr std::uint32_t max_side = 8192;
// Whether a picture of that size is drawn at all: no side above `max_side`,
// no more pixels than the bound.
bool drawable(std::uint32_t width, std::uint32_t height, const Limits& bounds = limits);

// Each entry point reads the art within the bounds (Limits) and refuses art
// past them with a text that names the bound; a drawing at w × h pixels takes
// at most `bounds.steps(w, h)` steps.
Result<Drawn> drawn(const Svg& svg, std::uint32_t width, std::uint32_t height, const ColorMap& map,
                    float scale_x, float scale_y, const Limits& bounds = limits);
Result<Picture> render_sized(std::string_view svg, std::uint32_t width, std::uint32_t height,
                             const ColorMap& map, const Limits& bounds = limits);
Result<std::optional<Rgba>> background(std::string_view svg, const Limits& bounds = limits);
Result<std::vector<Field>> fields(std::string_view svg, const Limits& bounds = limits);
Result<std::vector<Label>> labels(std::string_view svg, const Limits& bounds = limits);

// What a panel keeps of its art: the background, the fields and the labels,
// as the three entry points give them, from one reading of the text and one
// drawing at its own size. Fails with the first failure of the three.
struct Reading {
    std::optional<Rgba> background;
    std::vector<Field> fields;
    std::vector<Label> labels;
};
Result<Reading> reading(std::string_view svg, const Limits& bounds = limits);

} // namespace veridu
