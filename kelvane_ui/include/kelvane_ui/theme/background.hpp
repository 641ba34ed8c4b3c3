#pragma once

// The background-picture settings of a look, as a theme file gives them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kelvane_ui::theme {

// A rectangle in GUI points by its minimum and maximum corner.
struct Rect {
    float min_x = 0;
    float min_y = 0;
    float max_x = 0;
    float max_y = 0;
    bool operator==(const Rect&) const = default;
};

// How the picture is sized in a patch area.
struct BackgroundSize {
    enum class Kind : std::uint8_t {
        cover,   // scaled by the larger of area ÷ picture on each axis
        contain, // by the smaller
        stretch, // to the area's size
        scale,   // the picture's own pixel size times `factor` ("original" is 1)
    };
    Kind kind = Kind::cover;
    float factor = 1; // only for scale

    static BackgroundSize scaled(float f) { return {Kind::scale, f}; }
    bool operator==(const BackgroundSize& o) const {
        return kind == o.kind && (kind != Kind::scale || factor == o.factor);
    }
};

// The part of a picture to draw and the texture coordinates of its corners
// (uv.min_x, uv.min_y at the rectangle's minimum corner; uv.max_x, uv.max_y at
// its maximum). Along a repeating axis they may fall outside 0 to 1.
struct Shown {
    Rect rect;
    Rect uv;
    bool operator==(const Shown&) const = default;
};

struct Background {
    // The picture's file name (PNG or JPEG), absolute or relative to the theme
    // file's folder; bytes as written.
    std::string image;
    BackgroundSize size;
    // 0 left or top, 0.5 centred, 1 right or bottom.
    float anchor_x = 0.5f;
    float anchor_y = 0.5f;
    float opacity = 1;
    bool repeat_x = false;
    bool repeat_y = false;
    bool fixed = true;  // stays put in the visible view
    bool smooth = true; // smooth filtering when scaled

    bool operator==(const Background&) const = default;

    // A relative picture path becomes the folder joined with it; an absolute
    // one is left alone.
    void resolve_in(const std::filesystem::path& folder);

    // The part of picture rectangle `picture` visible through clip rectangle
    // `clip`, or none. Along a repeating axis the picture is tiled over the
    // clip's whole span.
    std::optional<Shown> shown(Rect picture, Rect clip) const;
};

} // namespace kelvane_ui::theme
