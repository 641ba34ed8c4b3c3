/*
 * Adds further forms of button, which turn a ButtonKind into the integer style and build the id,
 * and two widgets of their own. list_button draws an unlabelled button and then puts the text and
 * a triangle over it, while toggle does its own interaction and drawing and sends its change
 * through the gestures object.
 */
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <cmath>

namespace kelvane_ui::widgets {

using theme::Role;

gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view label, ButtonKind kind,
                     bool selected, std::string_view id) {
    return button(ui, rect, label, static_cast<int>(kind), selected,
                  gui::Id("kelvane-button").with(id));
}

gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view label, ButtonKind kind,
                     bool selected, std::string_view id_a, std::string_view id_b) {
    return button(ui, rect, label, static_cast<int>(kind), selected, gui::Id(id_a).with(id_b));
}

gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view id, std::uint64_t n,
                     std::string_view label, bool selected) {
    return button(ui, rect, label, 0, selected, gui::Id(id).with(n));
}

gui::Response list_button(gui::Ui& ui, gui::Rect rect, std::string_view label,
                          std::string_view id) {
    gui::Response r = button(ui, rect, {}, ButtonKind::Plain, false, id);
    const float s = button_text();
    const float tri_w = 0.6f * s;
    const float tri_h = 0.35f * s;
    const gui::FontId font = gui::FontId::proportional(s);
    // At a text size of 10 the triangle is 6 wide, so a button 120 wide leaves 120 - 16 - 6 - 6 =
    // 92 for the text.
    const float room = rect.width() - 16 - tri_w - 6;
    float w = ui.ctx().text_size(label, font).x;
    // A NaN width compares false with everything, so without its own test it would spread into
    // each position below.
    if (std::isnan(w) || w > room)
        w = room;
    const std::string shown = fit(ui, label, font, w);
    const gui::Vec2 c = rect.center();
    // Text, gap and triangle are centred as one group: a text 60 wide makes it 72 wide, starting
    // 36 left of the centre.
    const float left = c.x - (w + 6 + tri_w) / 2;
    const gui::Painter p = ui.painter();
    const Color32 colour = theme::color(Role::text_button);
    p.text({left, c.y}, gui::Align2::left_center(), shown, font, colour);
    const float tx = left + w + 6;
    const gui::Vec2 tri[3] = {
        {tx, c.y - tri_h / 2}, {tx + tri_w, c.y - tri_h / 2}, {tx + tri_w / 2, c.y + tri_h / 2}};
    p.convex_polygon(tri, colour);
    return r;
}

gui::Response toggle(gui::Ui& ui, gui::Rect rect, const ToggleParam& param,
                     ToggleGestures& gestures, std::string_view label) {
    gui::Response r =
        ui.interact(rect, gui::Id("kelvane-toggle").with(param.name()), gui::Sense::click_only());
    bool on = param.normalized() > 0.5000000298023224;
    if (r.clicked) {
        gestures.begin(param.id());
        // A click goes to the opposite end of the range, whatever the exact value: 0.7 becomes 0,
        // and 0.5, which counts as off, becomes 1.
        gestures.set(param.id(), on ? 0.0 : 1.0);
        gestures.end(param.id());
        // Flipped here so that the drawing below shows the new state at once, without reading
        // param again.
        on = !on;
        r.mark_changed();
    }
    const Color32 fill = theme::color(r.hovered ? Role::row_hover : Role::button);
    const Color32 border = on ? theme::accent_alpha(128) : theme::color(Role::button_border);
    const float rounding = std::clamp(rect.height() / 2, 0.0f, 255.0f);
    const gui::Painter p = ui.painter();
    p.rect_filled(rect, rounding, fill);
    p.rect_stroke(rect, rounding, {1, border});
    const float cy = rect.center().y;
    p.circle_filled({rect.left() + 14, cy}, 3.5f, theme::color(on ? Role::accent : Role::ring));
    p.text({rect.left() + 26, cy}, gui::Align2::left_center(), label, gui::FontId::proportional(10),
           theme::color(on ? Role::accent_soft : Role::secondary));
    return r;
}

} // namespace kelvane_ui::widgets
