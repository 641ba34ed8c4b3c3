// The controls of a panel that its module draws itself: each control place
// says where the control sits and what it is.

#include "controls_pass.hpp"
#include "steps.hpp"

#include "kelplugin/editor/patch/buttons.hpp"
#include "kelplugin/editor/patch/knob.hpp"
#include "kelplugin/editor/patch/knob_menu.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;
using own_panels::ControlKind;

// One control for the length of one pass. It holds references into the pass and a value read once
// at its start, so it must not be kept. Changes are not written to the patch here but go out as
// edits on the frame.
struct Own {
    PanelControls& c;
    const rovivev::spec::ParamSpec& param;
    std::uint64_t index;
    float value;

    std::uint32_t module() const { return c.panel.module->id; }
    // Made from the module and the parameter, not from the rectangle, so a control keeps its
    // identity when its panel moves or the zoom changes.
    gui::Id id() const { return gui::Id("module-param").with(std::uint64_t{module()}).with(index); }
    std::string tip() const {
        const std::size_t i = position(param, value, positions(param));
        return std::string(param.name) + ": " + position_label(param, i);
    }

    // The knob queues its own edits and actions through the lists it is handed. The macro menu
    // hangs on the same response, so it belongs to the same area of the screen.
    void knob(gui::Rect rect, bool slider) {
        patch::KnobBinding binding{.module = module(),
                                   .index = index,
                                   .param = &param,
                                   .patch = &c.f.patch,
                                   .variation = c.f.variation,
                                   .look = {c.f.zoom, slider},
                                   .lights = c.f.view.lights.get(),
                                   .macro_range = c.f.view.macro_being_set};
        const gui::Response r =
            patch::param_knob(c.ui, rect, binding, c.f.edits, c.f.actions, c.control_hover);
        patch::macro_menu(r, module(), index, param, c.f.patch, c.f.variation, c.f.actions);
    }

    // Draws one cell per position and fills the current one. A click anywhere steps on from the
    // current position; where in the selector it landed is not used.
    void selector(gui::Rect rect) {
        const gui::Response r = c.ui.interact(rect, id(), gui::Sense::click_only());
        c.control_hover |= r.hovered;
        const gui::Painter painter = c.ui.painter();
        painter.rect_filled(rect, 2.0f, color(Role::knob_well));
        painter.rect_stroke(rect, 2.0f,
                            {1.0f, color(r.hovered ? Role::button_hover_border : Role::ring)});
        const std::size_t n = positions(param);
        const std::size_t i = position(param, value, n);
        // A square runs upwards, position 0 at the bottom.
        const bool upright = rect.height() >= rect.width();
        const float f = static_cast<float>(n);
        gui::Rect cell = rect;
        // Screen y grows downwards, so cells are counted up from the lower edge. With a height of
        // 60, 3 positions and position 1, the cell runs from 20 to 40 pixels above the bottom.
        if (upright) {
            const float h = rect.height() / f;
            cell.max.y = rect.max.y - h * static_cast<float>(i);
            cell.min.y = cell.max.y - h;
        } else {
            const float w = rect.width() / f;
            cell.min.x = rect.min.x + w * static_cast<float>(i);
            cell.max.x = cell.min.x + w;
        }
        painter.rect_filled(cell.shrink(1.5f), 1.0f, color(Role::accent));
        r.on_hover_text(tip());
        if (r.clicked)
            c.f.edits.push_back(
                {index, module(),
                 position_value(param, stepped(i, n, c.ui.input().modifiers.shift))});
    }

    void button(gui::Rect rect, bool momentary) {
        // Anything above the minimum counts as on. In a range of 0 to 1 a value of 0.3 is shown
        // lit, and a click on a latching button sends 0.
        const bool on = value > param.min;
        const gui::Response r =
            patch::button_widget(c.ui, rect, id(), on, c.control_hover, "", c.f.zoom);
        r.on_hover_text(tip());
        float to = value;
        // A momentary button follows the press itself: the maximum while held, the minimum
        // otherwise. A latching one changes only on a click.
        if (momentary)
            to = r.pressed ? param.max : param.min;
        else if (r.clicked)
            to = on ? param.min : param.max;
        // This runs in every frame, so without the comparison a button held down or left alone
        // would queue the same edit again and again.
        if (to != value)
            c.f.edits.push_back({index, module(), to});
    }
};

// Keeps the centre and cuts the longer side: a rectangle of 30 by 20 becomes a square of 20, with
// 5 cut from the left and from the right.
gui::Rect centred_square(gui::Rect r) {
    const float side = std::min(r.width(), r.height());
    return gui::Rect::from_center_size(r.center(), {side, side});
}

} // namespace

// The panel must have a description of its own, as it is read without a test. Controls are drawn
// in the order given there.
void own_controls(PanelControls& c) {
    const std::uint32_t module = c.panel.module->id;
    for (const own_panels::Control& place : c.panel.ports.own->knobs) {
        // The parameter number comes from the panel's description, not from the spec, so one
        // beyond the spec's list is skipped before it is used as an index.
        if (place.param >= c.spec.params.size())
            continue;
        Own own{c, c.spec.params[place.param], place.param,
                param_value(c.f, module, c.spec, place.param)};
        const gui::Rect rect = on_screen(c.panel, place.rect, c.f.zoom);
        switch (place.kind) {
        case ControlKind::knob:
            own.knob(centred_square(rect), false);
            break;
        case ControlKind::slider:
            // Only a slider taller than it is wide is drawn as one. A square or wide place becomes
            // a round knob in its centre.
            if (rect.height() > rect.width())
                own.knob(rect, true);
            else
                own.knob(centred_square(rect), false);
            break;
        case ControlKind::selector:
        case ControlKind::stock_selector:
            own.selector(rect);
            break;
        case ControlKind::latching:
            own.button(rect, false);
            break;
        case ControlKind::momentary:
            own.button(rect, true);
            break;
        }
    }
}

} // namespace kelplugin::editor::canvas
