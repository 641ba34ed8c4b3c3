#pragma once

// Widget colours that a window host hands a context before the editor's own
// look is installed: the library's dark style with these colours put over it.
// Colours are the GUI's (premultiplied).

#include "kelvane_ui/theme/color.hpp"

namespace kelvane_ui::gui {

class Context;

struct WidgetVisuals {
    Color32 fg_stroke; // text, marks and outlines drawn on the widget
    float fg_stroke_width = 1;
    Color32 bg_fill;
    constexpr bool operator==(const WidgetVisuals&) const = default;
};

struct VisualSettings {
    Color32 text;                 // all text of the library's widgets
    WidgetVisuals noninteractive; // labels, separators, frames
    WidgetVisuals inactive;
    WidgetVisuals hovered;
    WidgetVisuals active; // pressed or dragged
    Color32 selection_stroke;
    float selection_stroke_width = 1;
    Color32 selection_fill;
    Color32 faint_bg;   // alternate rows
    Color32 extreme_bg; // text fields, scroll troughs
    Color32 window_fill;
    Color32 panel_fill;
    constexpr bool operator==(const VisualSettings&) const = default;
};

// The library's dark style with these colours over it; every size keeps the
// library's value.
void apply_visual_settings(Context& ctx, const VisualSettings& settings);
// The panel fill of the visuals the context has now (premultiplied): what a
// window clears to before it draws a frame.
Color32 panel_fill(Context& ctx);
// The window fill of the visuals the context has now (premultiplied): the
// background a look's visuals give the window (its `window` colour role).
Color32 window_fill(Context& ctx);

} // namespace kelvane_ui::gui
