#include "kelplugin/editor/patch/canvas_frame.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelplugin::editor::patch {

namespace {

// The smaller of two zooms; a NaN gives way to the other.
float smaller(float a, float b) {
    return std::fmin(a, b);
}

} // namespace

Split split(kelvane_ui::gui::Rect body, float voice_share) {
    const float l = body.left(), t = body.top(), r = body.right(), b = body.bottom();
    Split s;
    s.avail = b - t - divider_height;
    const float lo = std::min(0.5f * s.avail, 60.0f);
    const float hi = s.avail - lo;
    // lo ≤ hi always holds, even for a body lower than the divider.
    s.voice_height = std::clamp(voice_share * s.avail, lo, hi);
    if (std::isnan(s.voice_height))
        s.voice_height = lo;
    const float vb = t + s.voice_height;
    s.voice = {{l, t}, {r, vb}};
    s.divider = {{l, vb}, {r, vb + divider_height}};
    s.fx = {{l, vb + divider_height}, {r, b}};
    return s;
}

std::optional<float> area_fit(kelvane_ui::gui::Vec2 area, std::span<const Placed> panels) {
    if (panels.empty())
        return std::nullopt;
    float right = -std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
    for (const Placed& p : panels) {
        right = std::fmax(right, p.rect.right);
        bottom = std::fmax(bottom, p.rect.bottom);
    }
    return smaller((area.x - fit_margin) / right, (area.y - fit_margin) / bottom);
}

std::optional<float> fitted_zoom(std::span<const std::optional<float>> zooms, bool at_start) {
    std::optional<float> z;
    for (const std::optional<float>& a : zooms)
        if (a)
            z = z ? smaller(*z, *a) : *a;
    if (!z)
        return std::nullopt;
    const float lo = at_start ? 0.75f : 0.3f;
    const float hi = std::max(lo, 1.5f);
    // A zoom that is not a number (no sizes to go by) takes the lower bound.
    return std::min(hi, std::max(lo, *z));
}

} // namespace kelplugin::editor::patch
