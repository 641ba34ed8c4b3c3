// The texts, rules, boxes, lights and level bars of a legacy panel.

#include "kelplugin/editor/canvas/paint.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;
using theme::Role;

// Paints the items of a legacy panel in list order, so later items lie over earlier ones, and
// blends the colour of its lamps. Item positions are in panel units from the panel's top left
// corner and pass through one helper that adds the corner and the zoom. Lamps and level bars look
// up live values by module and number, and read as 0 when there are no lights.
Color32 light_color(float value) {
    const float v = std::clamp(value, 0.0f, 1.0f);
    const Color32 dark = theme::color(Role::ring);
    const Color32 lit = theme::color(Role::accent);
    // Blends one channel and rounds it: from 100 to 200 at v = 0.25 gives 125. The result is
    // opaque whatever the alpha of the theme colours.
    auto mix = [v](std::uint8_t a, std::uint8_t b) {
        const float c = std::round(a + (static_cast<float>(b) - a) * v);
        return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 255.0f));
    };
    return {mix(dark.r, lit.r), mix(dark.g, lit.g), mix(dark.b, lit.b), 255};
}

void paint_legacy(const gui::Painter& painter, const PlacedPanel& panel,
                  const panels::Panel& legacy, float z, const rovivev::Lights* lights) {
    const gui::Vec2 o = panel.rect.min;
    // Lines stop thinning at zoom 0.5, while their lengths keep following the zoom.
    const float t = std::max(z, 0.5f);
    auto at = [&](float x, float y) { return o + gui::Vec2{x, y} * z; };
    auto light = [&](std::uint8_t n) {
        return lights != nullptr ? lights->get(panel.module->id, n) : 0.0f;
    };
    for (const panels::Item& item : legacy.items) {
        if (const auto* text = std::get_if<panels::Text>(&item)) {
            // Texts are left out below zoom 0.55. The size is converted from the item's own scale:
            // 9 becomes 7.5 points at zoom 1.
            if (z >= 0.55f)
                painter.text(at(text->x, text->y), gui::Align2::left_top(), text->text,
                             gui::FontId::proportional(text->size / 9.0f * 7.5f * z),
                             theme::color(Role::label));
        } else if (const auto* line = std::get_if<panels::Line>(&item)) {
            const gui::Vec2 a = at(line->x, line->y);
            const gui::Vec2 b = line->vertical != 0 ? a + gui::Vec2{0.0f, line->length * z}
                                                    : a + gui::Vec2{line->length * z, 0.0f};
            painter.line_segment(a, b, {line->thick != 0 ? 2.0f * t : t, theme::color(Role::ring)});
        } else if (const auto* box = std::get_if<panels::Box>(&item)) {
            painter.rect_stroke({at(box->x, box->y), at(box->x + box->width, box->y + box->height)},
                                2.0f, {t, theme::color(Role::ring)});
        } else if (const auto* lamp = std::get_if<panels::Light>(&item)) {
            const Color32 c = light_color(light(lamp->number));
            // The position of a lamp is the corner of its box, not its centre, so the round form
            // adds 3.5 units each way before drawing its radius of 2.5.
            if (lamp->rectangular != 0)
                painter.rect_filled({at(lamp->x, lamp->y), at(lamp->x + 11.0f, lamp->y + 5.0f)},
                                    1.0f, c);
            else
                painter.circle_filled(at(lamp->x + 3.5f, lamp->y + 3.5f), 2.5f * z, c);
        } else if (const auto* bar = std::get_if<panels::LevelBar>(&item)) {
            const gui::Rect frame{at(bar->x, bar->y), at(bar->x + 5.0f, bar->y + 16.0f)};
            painter.rect_filled(frame, 1.0f, theme::color(Role::knob_well));
            // Clamped so that the fill can't leave the 5 by 16 frame.
            const float v = std::clamp(light(bar->number), 0.0f, 1.0f);
            // The fill rises from the bottom edge: 0.25 fills 4 of the 16 units. Above 0.9 the
            // whole fill changes colour, not just its top.
            if (v > 0.0f)
                painter.rect_filled({{frame.min.x, frame.max.y - frame.height() * v}, frame.max},
                                    1.0f, theme::color(v > 0.9f ? Role::warning : Role::accent));
        }
    }
}

} // namespace kelplugin::editor::canvas
