/*
 * Draws the panel's small buttons and reports clicks on them. face_button() picks what a button
 * shows and hands text to button_widget(); both rely on button_body() for the interaction, the
 * fill and the hover border, so the content is painted on top of the body.
 */
#include "kelplugin/editor/patch/buttons.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <string>

namespace kelplugin::editor::patch {

namespace {
using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;
} // namespace

gui::Response button_body(gui::Ui& ui, gui::Rect rect, gui::Id id, bool selected, bool& hover) {
    gui::Response r = ui.interact(rect, id, gui::Sense::click_only());
    if (r.hovered)
        hover = true;
    const gui::Painter p = ui.painter();
    p.rect_filled(rect, 2.0f, color(selected ? Role::selected : Role::button));
    if (r.hovered)
        p.rect_stroke(rect, 2.0f,
                      {1.0f, selected ? kelvane_ui::theme::accent_alpha(85)
                                      : color(Role::button_hover_border)});
    return r;
}

gui::Response button_widget(gui::Ui& ui, gui::Rect rect, gui::Id id, bool selected, bool& hover,
                            std::string_view label, float zoom) {
    gui::Response r = button_body(ui, rect, id, selected, hover);
    const gui::Painter p = ui.painter();
    const kelvane_ui::Color32 ink = color(selected ? Role::accent : Role::secondary);
    if (label.empty()) {
        // Without a label a dot is drawn: radius 2 at height 10, but 1.5 at height 5, where a
        // fifth would be only 1.
        p.circle_filled(rect.center(), std::max(0.2f * rect.height(), 1.5f),
                        color(selected ? Role::accent : Role::ring));
        return r;
    }
    // Too small to read: the button stays clickable but shows no text.
    if (zoom < label_zoom)
        return r;
    // Follows the zoom until the height limits it: at zoom 1 and height 10 the size is 7.2, not
    // 7.5.
    const float size = std::min(7.5f * zoom, 0.72f * rect.height());
    const auto fitted =
        kelvane_ui::widgets::fitting(ui, label, size, rect.width() - 2.0f * zoom, 0.7f);
    p.text(rect.center(), gui::Align2::center_center(), fitted.text,
           gui::FontId::proportional(fitted.size), ink);
    return r;
}

// Shows the number only when there is no face; a face that isn't an icon shows its label.
gui::Response face_button(gui::Ui& ui, gui::Rect rect, gui::Id id, bool selected, bool& hover,
                          std::optional<icons::Face> face, unsigned number, float zoom) {
    if (!face)
        return button_widget(ui, rect, id, selected, hover, std::to_string(number), zoom);
    if (!face->is_icon())
        return button_widget(ui, rect, id, selected, hover, face->label(), zoom);
    gui::Response r = button_body(ui, rect, id, selected, hover);
    icons::draw(ui.painter(), rect, face->kind(), color(selected ? Role::accent : Role::secondary));
    return r;
}

} // namespace kelplugin::editor::patch
