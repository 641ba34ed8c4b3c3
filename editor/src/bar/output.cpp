/*
 * Shows the two output levels as bars and lays the output parameter's handle over them. Levels and
 * handle go through the same parameter range, so a level and a setting of equal decibels share one
 * horizontal position. Pointer input becomes begin, set and end calls on the gestures: a click
 * makes all three in one frame, a drag spreads them from its first frame to its release.
 */
#include "kelplugin/editor/bar.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor {

using kelvane_ui::theme::Role;
namespace theme = kelvane_ui::theme;

float meter_position(float level) {
    const ParamDesc& desc = param_descs()[p_output];
    // A level of 1.0 is 0 dB and 0.5 about -6 dB. The floor of 0.000001, which is -120 dB, keeps
    // silence from reaching the logarithm as zero.
    const double db = 20.0 * std::log10(std::max(static_cast<double>(level), 0.000001));
    return static_cast<float>(std::clamp(desc.normalize(db), 0.0, 1.0));
}

void output(gui::Ui& ui, gui::Rect rect, KelParams& params, host::Gestures& gestures,
            std::array<float, 2> levels) {
    const ParamDesc& desc = param_descs()[p_output];
    const gui::Response r = ui.interact(rect, gui::Id("output"), gui::Sense::click_and_drag());
    const gui::Painter p = ui.painter();
    p.rect(rect, 4, theme::color(Role::well), {1, theme::color(Role::list_border)});
    const float l = rect.left() + 5;
    const float w = rect.width() - 10;
    // The 10 is 4 above, 2 between the bars and 4 below: a height of 22 gives bars 6 high, at 4 to
    // 10 and 12 to 18.
    const float h = (rect.height() - 10) / 2;
    for (std::size_t side = 0; side < 2; ++side) {
        const float x = levels[side];
        // 0.5011872 is -6 dB as a linear level, so the warning colour covers the last 6 dB before
        // full scale.
        const kelvane_ui::Color32 colour = x >= 1.0f         ? theme::color(Role::error)
                                           : x >= 0.5011872f ? theme::color(Role::warning)
                                                             : theme::accent_alpha(176);
        const float top = side == 0 ? rect.top() + 4 : rect.top() + 6 + h;
        const float reach = meter_position(x) * w;
        if (reach > 0)
            p.rect_filled({{l, top}, {l + reach, top + h}}, 1, colour);
    }
    const float zero = l + static_cast<float>(std::clamp(desc.normalize(0.0), 0.0, 1.0)) * w;
    p.line_segment({zero, rect.top() + 2}, {zero, rect.bottom() - 2},
                   {1, theme::color(Role::faint)});

    // A double click resets; a click or a drag puts the handle at the pointer.
    if (r.clicked && r.double_clicked) {
        gestures.begin(desc.id);
        gestures.set(desc.id, desc.normalize(desc.def));
        gestures.end(desc.id);
    } else {
        if (r.drag_started || r.clicked)
            gestures.begin(desc.id);
        const auto pos = ui.input().pointer.pos;
        // Clamped, so a drag that leaves the box holds the handle at the end.
        if (pos && (r.dragged || r.clicked))
            gestures.set(desc.id, std::clamp((pos->x - l) / w, 0.0f, 1.0f));
        if (r.drag_stopped || r.clicked)
            gestures.end(desc.id);
    }

    const double value = params.plain(p_output);
    const float at = l + static_cast<float>(std::clamp(desc.normalize(value), 0.0, 1.0)) * w;
    const bool active = r.hovered || r.pressed || r.dragged;
    p.rect_filled({{at - 2, rect.top() + 1}, {at + 2, rect.bottom() - 1}}, 2,
                  theme::color(active ? Role::accent : Role::value));
    if (active)
        ui.ctx().set_cursor(gui::CursorIcon::resize_horizontal);
    r.on_hover_text("Output " + host::text(desc, true, value));
}

} // namespace kelplugin::editor
