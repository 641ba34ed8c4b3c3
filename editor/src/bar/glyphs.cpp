/*
 * Draws small icons out of lines and filled shapes, and puts them on buttons. A glyph gets a
 * painter, a colour and a centre point and keeps no state, so a button helper can take one as a
 * parameter. Both helpers first make a button with an empty label, then pick the colour from its
 * response and paint the glyph at its centre. That order is needed, because the hover state comes
 * from the response and the glyph must lie over the button.
 */
#include "kelplugin/editor/bar.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <cmath>
#include <numbers>

namespace kelplugin::editor {

using kelvane_ui::Color32;
using kelvane_ui::theme::Role;

namespace glyphs {

namespace {

constexpr float outline = 1.3f;
constexpr float inner = 1.0f;

void outline_rect(const gui::Painter& p, Color32 c, gui::Rect r) {
    p.rect_stroke(r, 1, {outline, c});
}

} // namespace

// Eight teeth, 45 degrees apart, with four points each, fill the 32 places of the array; another
// number of teeth needs another size. The points run in order of angle, so the closed outline
// doesn't cross itself.
void gear(const gui::Painter& p, Color32 c, gui::Vec2 at) {
    std::array<gui::Vec2, 32> points;
    const auto point = [&](float r, float t) {
        return gui::Vec2{at.x + r * std::cos(t), at.y + r * std::sin(t)};
    };
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 4;
        // A tooth is 0.34 radians to either side of its middle at the root but 0.2 at the tip, so
        // it tapers outwards.
        points[4 * k] = point(5.4f, a - 0.34f);
        points[4 * k + 1] = point(7.5f, a - 0.2f);
        points[4 * k + 2] = point(7.5f, a + 0.2f);
        points[4 * k + 3] = point(5.4f, a + 0.34f);
    }
    p.polyline(points, {outline, c}, true);
    p.circle_stroke(at, 2.2f, {outline, c});
}

void tray(const gui::Painter& p, Color32 c, gui::Vec2 at) {
    const gui::Vec2 points[] = {
        {at.x - 7, at.y + 1}, {at.x - 7, at.y + 6}, {at.x + 7, at.y + 6}, {at.x + 7, at.y + 1}};
    p.polyline(points, {outline, c});
}

void load(const gui::Painter& p, Color32 c, gui::Vec2 at) {
    p.line_segment({at.x, at.y - 7}, {at.x, at.y + 2}, {outline, c});
    const gui::Vec2 head[] = {
        {at.x - 3.5f, at.y - 3.5f}, {at.x, at.y - 7}, {at.x + 3.5f, at.y - 3.5f}};
    p.polyline(head, {outline, c});
    tray(p, c, at);
}

// Shares its shaft and tray with load. Only the head differs: here its tip is at the lower end, as
// y grows downwards.
void save(const gui::Painter& p, Color32 c, gui::Vec2 at) {
    p.line_segment({at.x, at.y - 7}, {at.x, at.y + 2}, {outline, c});
    const gui::Vec2 head[] = {
        {at.x - 3.5f, at.y - 1.5f}, {at.x, at.y + 2}, {at.x + 3.5f, at.y - 1.5f}};
    p.polyline(head, {outline, c});
    tray(p, c, at);
}

void notes(const gui::Painter& p, Color32 c, gui::Vec2 at) {
    outline_rect(p, c, {{at.x - 5.5f, at.y - 7}, {at.x + 5.5f, at.y + 7}});
    p.line_segment({at.x - 3.5f, at.y - 3}, {at.x + 3.5f, at.y - 3}, {inner, c});
    p.line_segment({at.x - 3.5f, at.y}, {at.x + 3.5f, at.y}, {inner, c});
    p.line_segment({at.x - 3.5f, at.y + 3}, {at.x + 1, at.y + 3}, {inner, c});
}

void keyboard(const gui::Painter& p, Color32 c, gui::Vec2 at) {
    outline_rect(p, c, {{at.x - 8, at.y - 5.5f}, {at.x + 8, at.y + 5.5f}});
    // The two lines split the 16-wide outline into thirds, which makes three white keys; a black
    // key 3.2 wide sits on each line.
    for (const float d : {at.x - 8 + 16.0f / 3, at.x - 8 + 32.0f / 3}) {
        p.line_segment({d, at.y - 5.5f}, {d, at.y + 5.5f}, {inner, c});
        p.rect_filled({{d - 1.6f, at.y - 5.5f}, {d + 1.6f, at.y + 0.5f}}, 0, c);
    }
}

} // namespace glyphs

gui::Response icon_button(gui::Ui& ui, gui::Rect rect, bool selected, std::string_view id,
                          Glyph glyph) {
    const gui::Response r = kelvane_ui::widgets::button(
        ui, rect, "", kelvane_ui::widgets::ButtonKind::Plain, selected, id);
    // Selection wins over hovering, so a selected button keeps its accent under the pointer.
    const Role role = selected ? Role::accent : r.hovered ? Role::text : Role::text_button;
    glyph(ui.painter(), kelvane_ui::theme::color(role), rect.center());
    return r;
}

gui::Response bar_icon(gui::Ui& ui, gui::Rect rect, std::string_view id, Glyph glyph) {
    const gui::Response r =
        kelvane_ui::widgets::button(ui, rect, "", kelvane_ui::widgets::ButtonKind::Bar, false, id);
    glyph(ui.painter(), kelvane_ui::theme::color(r.hovered ? Role::text : Role::text_button),
          rect.center());
    return r;
}

} // namespace kelplugin::editor
