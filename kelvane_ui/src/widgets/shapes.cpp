/*
 * Draws the shapes the widgets share, from panels and headings to the brand line and arcs, and
 * turns wheel events into a distance in points. sheet, card and section all paint through panel
 * and return the rectangle left for their contents. The order of painting matters: shadow, fill,
 * outline, then heading, each over the one before.
 */
#include "kelvane_ui/widgets/widgets.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <cmath>
#include <vector>

namespace kelvane_ui::widgets {

using gui::Align2;
using gui::FontId;
using gui::Rect;
using gui::Vec2;
using theme::Role;

namespace {

constexpr float corner = 8;

// A soft shadow under the rectangle, the panel fill and its outline.
void panel(gui::Ui& ui, Rect rect, float shadow_drop, float shadow_blur) {
    const gui::Painter p = ui.painter();
    // section passes a blur of 0 and so lies flat, without a shadow.
    if (shadow_blur > 0) {
        p.blurred_rect(rect.translate({0, shadow_drop}), corner, theme::color(Role::shadow),
                       shadow_blur);
    }
    p.rect_filled(rect, corner, theme::color(Role::panel));
    p.rect_stroke(rect, corner, {1, theme::color(Role::panel_border)});
    ui.block(rect);
}

} // namespace

Rect sheet(gui::Ui& ui, Rect rect) {
    panel(ui, rect, 12, 40);
    return rect.shrink(12);
}

Rect card(gui::Ui& ui, Rect rect, std::string_view title) {
    panel(ui, rect, 20, 60);
    head(ui.painter(), title, rect.left() + 24, rect.top() + 20);
    // For a card whose top is at 100, the heading's bar spans 122 to 132 and the contents begin at
    // 146.
    return {{rect.left() + 24, rect.top() + 46}, {rect.right() - 24, rect.bottom() - 20}};
}

Rect section(gui::Ui& ui, Rect rect, std::string_view title) {
    panel(ui, rect, 0, 0);
    head(ui.painter(), title, rect.left() + 12, rect.top() + 10);
    return {{rect.left() + 12, rect.top() + section_head()},
            {rect.right() - 12, rect.bottom() - 10}};
}

void head(const gui::Painter& painter, std::string_view title, float x, float y) {
    painter.rect_filled({{x, y + 2}, {x + 3, y + 12}}, 1, theme::color(Role::accent));
    painter.text({x + 9, y + 7}, Align2::left_center(), to_upper(title), FontId::proportional(10),
                 theme::color(Role::secondary));
}

void group_title(const gui::Painter& painter, std::string_view text, Vec2 pos) {
    painter.text(pos, Align2::left_top(), to_upper(text), FontId::proportional(9),
                 theme::color(Role::muted));
}

gui::Response brand(gui::Ui& ui, Rect rect, std::string_view second_word) {
    gui::Response r = ui.interact(rect, gui::Id("brand"), gui::Sense::click_only());
    const gui::Painter p = ui.painter();
    if (r.hovered) {
        // The highlight reaches 6 points past rect on either side, but the pointer is tested
        // against rect itself.
        p.rect_filled({{rect.left() - 6, rect.top()}, {rect.right() + 6, rect.bottom()}}, 4,
                      theme::color(Role::brand_hover));
    }
    const float mid = rect.center().y;
    Rect first = p.text({rect.left(), mid}, Align2::left_center(), "KELVANE",
                        FontId::proportional(20), theme::color(Role::accent));
    // Placed from the rectangle the first word really took, so the gap stays 6 whatever the font's
    // widths.
    p.text({first.right() + 6, mid}, Align2::left_center(), second_word, FontId::proportional(20),
           theme::color(Role::brand_second));
    return r;
}

std::size_t arc_pieces(float angle, float radius, float scale) {
    // A chord over this angle strays from the circle by about radius * step * step / 8, here a
    // tenth of a pixel. A radius of 20 at scale 2 gives a step of 0.141, so a half circle takes 23
    // pieces.
    double step = std::sqrt(0.8 / std::max(static_cast<double>(radius) * scale, 1.0));
    double n = std::ceil(std::abs(static_cast<double>(angle)) / step);
    // NaN and both limits are dealt with before the cast, as converting NaN or an oversized double
    // to an integer is undefined.
    if (std::isnan(n) || n < 2)
        return 2;
    if (n > 256)
        return 256;
    return static_cast<std::size_t>(n);
}

void arc(const gui::Painter& painter, Color32 color, Vec2 center, float radius, float start,
         float end) {
    if (color.a == 0)
        return;
    const float sweep = end - start;
    const std::size_t n = arc_pieces(sweep, radius, painter.pixels_per_point());
    std::vector<Vec2> points;
    points.reserve(n + 1);
    // n pieces need n + 1 points, so the loop includes n and points is never empty.
    for (std::size_t i = 0; i <= n; ++i) {
        float a = start + sweep * static_cast<float>(i) / static_cast<float>(n);
        points.push_back(center + Vec2{std::cos(a), std::sin(a)} * radius);
    }
    painter.polyline(points, {4, color});
    // The radius of 2 is half the line's width of 4, which rounds off both ends.
    painter.circle_filled(points.front(), 2, color);
    painter.circle_filled(points.back(), 2, color);
}

Vec2 wheel(const gui::InputState& input) {
    Vec2 sum;
    for (const auto& e : input.events) {
        const auto* w = std::get_if<gui::event::Wheel>(&e);
        if (w == nullptr)
            continue;
        // A line counts as 40 points and the remaining unit as a screen height, so three lines
        // down of -1 each add up to -120.
        float scale = w->unit == gui::WheelUnit::point  ? 1.0f
                      : w->unit == gui::WheelUnit::line ? 40.0f
                                                        : input.screen_rect.height();
        sum += w->delta * scale;
    }
    return sum;
}

} // namespace kelvane_ui::widgets
