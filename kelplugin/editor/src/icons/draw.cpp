/*
 * Paints an icon in one of three ways, chosen by its kind: 0 is an open ring with a bar, kinds
 * with a wave formula become a line of 25 points, and the rest show the first character of their
 * name. Sizes follow the rectangle's shorter side, except a wave's width.
 */
#include "kelplugin/editor/icons.hpp"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace kelplugin::editor::icons {

namespace {

namespace gui = kelvane_ui::gui;

// One cycle of a wave at phase 0..1, -1..1; none for icons that are no wave.
std::optional<float> wave(std::uint8_t kind, float x) {
    switch (kind) {
    case 1:
        return std::sin(2.0f * std::numbers::pi_v<float> * x);
    case 2:
        // A triangle starting at zero: 1 at x = 0.25, 0 at 0.5, -1 at 0.75 and back to 0 at 1.
        return x < 0.25f ? 4.0f * x : x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f;
    case 3:
        return 1.0f - 2.0f * x;
    case 4:
        return x < 0.5f ? 1.0f : -1.0f;
    case 5:
        return x < 0.25f ? 1.0f : -1.0f;
    case 6:
        return x < 0.1f ? 1.0f : -1.0f;
    default:
        return std::nullopt;
    }
}

} // namespace

void draw(const gui::Painter& painter, gui::Rect rect, std::uint8_t kind,
          kelvane_ui::Color32 color) {
    const float size = std::min(rect.width(), rect.height());
    const gui::Vec2 c = rect.center();
    const gui::Stroke stroke{std::max(size * 0.09f, 1.0f), color};
    const float r = size * 0.32f;
    if (kind == 0) {
        std::vector<gui::Vec2> ring;
        for (int i = 0; i <= 16; ++i) {
            // The arc starts 0.6 radians past the top and spans 5.08, leaving a gap of about 1.2
            // centred on the top, where the bar goes.
            const float a =
                -std::numbers::pi_v<float> / 2.0f + 0.6f + 5.08f * static_cast<float>(i) / 16.0f;
            ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
        painter.polyline(ring, stroke);
        painter.line_segment({c.x, c.y - r * 1.2f}, {c.x, c.y}, stroke);
        return;
    }
    // Any phase would do here: whether there is a value depends on the kind alone.
    if (wave(kind, 0.0f)) {
        std::vector<gui::Vec2> points;
        const float w = rect.width() * 0.7f;
        for (int i = 0; i <= 24; ++i) {
            const float x = static_cast<float>(i) / 24.0f;
            // Subtracted because y grows downwards, so positive values rise above the centre.
            points.push_back({c.x - w / 2.0f + x * w, c.y - *wave(kind, x) * r});
        }
        painter.polyline(points, stroke);
        return;
    }
    const Face face = Face::icon(kind);
    const std::string_view name = face.name();
    if (name.empty())
        return;
    painter.text(c, gui::Align2::center_center(), name.substr(0, 1),
                 gui::FontId::proportional(std::max(size * 0.6f, 4.0f)), color);
}

} // namespace kelplugin::editor::icons
