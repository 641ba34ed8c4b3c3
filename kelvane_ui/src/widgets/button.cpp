/*
 * Draws a button and reports how the pointer acts on it. The first overload does the work, and the
 * others differ in how they form the id and in what they fill in for label, style and selection.
 * Colours follow the response obtained in the same call, so no state is kept here.
 */
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelvane_ui::widgets {

using theme::Role;

gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view label, int style, bool selected,
                     gui::Id id) {
    gui::Response r = ui.interact(rect, id, gui::Sense::click_only());
    Color32 fill = theme::color(style == 1 ? Role::button_bar : Role::button);
    Color32 outline = style == 2 ? theme::accent_alpha(128) : theme::color(Role::button_border);
    if (r.hovered) {
        fill = theme::color(Role::button_hover);
        if (style != 2)
            outline = theme::color(Role::button_hover_border);
    }
    // Tested after hovering so that pressed or selected wins over the hover outline, for style 2
    // as well.
    if (r.pressed || selected)
        outline = theme::color(Role::accent);
    const gui::Painter p = ui.painter();
    p.rect_filled(rect, 4, fill);
    p.rect_stroke(rect, 4, {1, outline});
    if (!label.empty()) {
        p.text(rect.center(), gui::Align2::center_center(), label,
               gui::FontId::proportional(button_text()),
               theme::color(style == 2 ? Role::accent_soft : Role::text_button));
    }
    return r;
}

gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view label, int style, bool selected,
                     std::string_view id) {
    return button(ui, rect, label, style, selected, gui::Id(id));
}

gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view id, std::uint64_t n) {
    return button(ui, rect, {}, 0, false, gui::Id(id).with(n));
}

gui::Response button(gui::Ui& ui, gui::Rect rect, std::string_view id, std::string_view label,
                     int style, bool selected) {
    // The label is part of the id, so a changed label gives the button a new identity.
    return button(ui, rect, label, style, selected, gui::Id(id).with(label));
}

} // namespace kelvane_ui::widgets
