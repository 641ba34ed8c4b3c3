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

Result<Drawn> drawn(const Svg& svg, std::uint32_t width, std::uint32_t height, const ColorMap& map,
                    float scale_x, float scale_y);
Result<Picture> render_sized(std::string_view svg, std::uint32_t width, std::uint32_t height,
                             const ColorMap& map);
Result<std::optional<Rgba>> background(std::string_view svg);
Result<std::vector<Field>> fields(std::string_view svg);
Result<std::vector<Label>> labels(std::string_view svg);

} // namespace veridu
