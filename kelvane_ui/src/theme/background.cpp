/*
 * Works out which part of the clip area a background picture fills and the texture coordinates at
 * its corners. The two axes are solved separately, and nothing is shown if either comes out empty.
 * It also turns a relative image path into one under a given folder.
 */
#include "kelvane_ui/theme/background.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane_ui::theme {

namespace {

// max and min where a NaN bound gives way to the other one.
float max_of(float a, float b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
}
float min_of(float a, float b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}

struct Span {
    float lo;
    float hi;
    float uv_lo;
    float uv_hi;
};

// A picture from 100 to 300 in a clip from 0 to 200 gives 100 to 200 with uv 0 to 0.5. When
// repeating, the whole clip is filled and uv runs from -0.5 to 0.5, leaving the tiling to the
// texture's wrap mode.
std::optional<Span> visible(float p_min, float p_max, float c_min, float c_max, bool repeat) {
    float lo = c_min;
    float hi = c_max;
    if (!repeat) {
        lo = max_of(c_min, p_min);
        hi = min_of(c_max, p_max);
    }
    float size = p_max - p_min;
    // The negated tests reject NaN as well as empty extents, and keep the division below from a
    // zero size.
    if (!(size > 0) || !(lo < hi))
        return std::nullopt;
    return Span{lo, hi, (lo - p_min) / size, (hi - p_min) / size};
}

} // namespace

void Background::resolve_in(const std::filesystem::path& folder) {
    std::filesystem::path p(image);
    if (p.is_relative())
        image = (folder / p).string();
}

std::optional<Shown> Background::shown(Rect picture, Rect clip) const {
    auto x = visible(picture.min_x, picture.max_x, clip.min_x, clip.max_x, repeat_x);
    if (!x)
        return std::nullopt;
    auto y = visible(picture.min_y, picture.max_y, clip.min_y, clip.max_y, repeat_y);
    if (!y)
        return std::nullopt;
    return Shown{{x->lo, y->lo, x->hi, y->hi}, {x->uv_lo, y->uv_lo, x->uv_hi, y->uv_hi}};
}

} // namespace kelvane_ui::theme
