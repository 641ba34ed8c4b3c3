// The controls of a planned panel: one cell per entry of the kind's control
// list, a common caption size, and the value of the knob under the pointer in
// a box where its caption was.

#include "controls_pass.hpp"
#include "steps.hpp"

#include "kelplugin/editor/patch/buttons.hpp"
#include "kelplugin/editor/patch/knob.hpp"
#include "kelplugin/editor/patch/knob_menu.hpp"
#include "kelplugin/editor/values.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <optional>

namespace kelplugin::editor::canvas {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;
using patch::PanelControl;

// Places and runs the controls of a planned panel, pairing each entry of the kind's control list
// with the cell of the same position. A first pass over the list finds one caption size that suits
// the names; the second draws each mode button, step button or knob and queues clicks as actions
// or edits for the caller to apply. The value of a hovered knob is kept aside and drawn after the
// loop, so that controls painted later don't cover it.
std::string_view name_of(const rovivev::spec::Spec& spec, const PanelControl& c) {
    if (c.kind == PanelControl::Mode)
        return c.index < spec.modes.size() ? spec.modes[c.index].name : std::string_view();
    return c.index < spec.params.size() ? spec.params[c.index].name : std::string_view();
}

// The cell is in panel units; hover_box turns it into screen positions.
struct HoverBox {
    std::string text;
    patch::Rect cell;
};

void hover_box(PanelControls& c, const HoverBox& box) {
    const float z = c.f.zoom;
    // Below the zoom at which labels appear, the value isn't shown either.
    if (z < patch::label_zoom)
        return;
    const gui::FontId font = gui::FontId::proportional(8.5f * z);
    const float half_w = c.ui.ctx().text_size(box.text, font).x / 2.0f + 2.0f * z;
    const float half_h = 5.5f * z;
    const gui::Rect panel = c.panel.rect;
    float x = panel.min.x + (box.cell.left + box.cell.right) / 2.0f * z;
    const float lo = panel.min.x + 3.0f * z + half_w;
    const float hi = panel.max.x - 3.0f * z - half_w;
    // std::clamp needs lo <= hi, so a box wider than the panel is centred instead. With a panel
    // from 0 to 100 at zoom 1 and a half width of 20, x stays between 23 and 77.
    x = lo <= hi ? std::clamp(x, lo, hi) : panel.center().x;
    // The box is centred 7 units above the bottom of the cell, and at 11 units high it covers from
    // 12.5 to 1.5 above it.
    const float y = panel.min.y + box.cell.bottom * z - 7.0f * z;
    const gui::Rect r{{x - half_w, y - half_h}, {x + half_w, y + half_h}};
    const gui::Painter painter = c.ui.painter();
    painter.rect_filled(r, 2.0f, color(Role::button_hover));
    painter.text(r.center(), gui::Align2::center_center(), box.text, font, color(Role::value));
}

} // namespace

patch::Rect control_cell(const patch::Cells& cells, std::size_t k) {
    patch::Rect r = cells.cell(k);
    // Cells beyond the placed ones are cut to one row's pitch; placed cells keep the height they
    // were given.
    if (k >= cells.placed.size())
        r.bottom = r.top + cells.pitch();
    return r;
}

void plan_controls(PanelControls& c) {
    // The panel must have a plan; it is dereferenced without a check.
    const patch::Plan& plan = *c.panel.ports.plan;
    const patch::Cells& cells = plan.cells;
    const std::vector<PanelControl> list = patch::controls(c.spec);
    const float z = c.f.zoom;
    const std::uint32_t module = c.panel.module->id;
    const bool shift = c.ui.input().modifiers.shift;

    float size = 8.5f * z;
    for (std::size_t k = 0; k < list.size(); ++k) {
        // Each name is fitted on its own and the smallest result is used for all captions, so one
        // long name in a narrow cell shrinks the others with it.
        const float room = (control_cell(cells, k).width() - 1.0f) * z;
        size = std::min(
            size, kelvane_ui::widgets::fitting(c.ui, name_of(c.spec, list[k]), 8.5f * z, room, 0.7f)
                      .size);
    }

    const gui::Painter painter = c.ui.painter();
    std::optional<HoverBox> box;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const PanelControl& control = list[k];
        const patch::Rect cell = control_cell(cells, k);
        const std::string_view name = name_of(c.spec, control);
        // In a one-row plan the caption is held to the top 14.5 units and the button starts at
        // 11.5. Otherwise the caption gets the whole cell and the button starts at 4.
        const patch::Rect caption_cell =
            cells.one_row ? patch::Rect{cell.left, cell.top, cell.right, cell.top + 14.5f} : cell;
        const gui::Rect caption_rect = on_screen(c.panel, caption_cell, z);
        const float line_top = cells.one_row ? 11.5f : 4.0f;
        const patch::Rect line{cell.left + 3.0f, cell.top + line_top, cell.right - 3.0f,
                               cell.top + line_top + 15.0f};

        if (control.kind == PanelControl::Mode) {
            // A list entry that points past the kind's modes is skipped, leaving its cell empty.
            if (control.index >= c.spec.modes.size())
                continue;
            // At least 1, so an entry without a count still has one valid value.
            const std::size_t count = std::max<std::size_t>(control.count, 1);
            const std::size_t value = mode_value(c.panel.module->modes, c.spec.modes[control.index],
                                                 control.index, count);
            // Built from the module and the index, so the button keeps its identity when the panel
            // moves. The parameter buttons use another prefix, so that mode 0 and parameter 0 of a
            // module don't collide.
            const gui::Id id =
                gui::Id("module-mode").with(std::uint64_t{module}).with(control.index);
            // Values count from 0 but are shown from 1.
            const gui::Response r =
                patch::button_widget(c.ui, on_screen(c.panel, line, z), id, false, c.control_hover,
                                     std::to_string(value + 1), z);
            if (r.clicked)
                c.f.actions.push_back(patch::Action::SetMode{
                    module, control.index,
                    static_cast<std::uint8_t>(stepped(value, count, shift))});
            caption(c.ui, painter, caption_rect, name, r.hovered, z, size);
            continue;
        }

        if (control.index >= c.spec.params.size())
            continue;
        const rovivev::spec::ParamSpec& param = c.spec.params[control.index];
        const float value = param_value(c.f, module, c.spec, control.index);

        if (control.kind == PanelControl::Steps) {
            const std::size_t count = std::max<std::size_t>(control.count, 1);
            // Held to the last step, and to 255 for longer lists. count is at least 1, so the
            // subtraction can't wrap.
            const std::size_t i =
                std::min<std::size_t>({position(param, value, positions(param)), count - 1, 255});
            const StepFace face = step_face(param, i, count);
            const gui::Id id =
                gui::Id("module-param").with(std::uint64_t{module}).with(control.index);
            const gui::Response r =
                patch::button_widget(c.ui, on_screen(c.panel, line, z), id, face.selected,
                                     c.control_hover, face.label, z);
            // The edit carries the parameter's value, not the step: with a minimum of 1, step 2 is
            // sent as 3.
            if (r.clicked)
                c.f.edits.push_back({control.index, module,
                                     param.min + static_cast<float>(stepped(i, count, shift))});
            caption(c.ui, painter, caption_rect, name, r.hovered, z, size);
            continue;
        }

        const float mid = (cell.left + cell.right) / 2.0f;
        // A 20-unit square centred across the cell, 2 units below its top: a cell from 0 to 30
        // puts the knob from 5 to 25.
        const patch::Rect square{mid - 10.0f, cell.top + 2.0f, mid + 10.0f, cell.top + 22.0f};
        patch::KnobBinding binding{.module = module,
                                   .index = control.index,
                                   .param = &param,
                                   .patch = &c.f.patch,
                                   .variation = c.f.variation,
                                   .look = {z, false},
                                   .lights = c.f.view.lights.get(),
                                   .macro_range = c.f.view.macro_being_set};
        const gui::Response r = patch::param_knob(c.ui, on_screen(c.panel, square, z), binding,
                                                  c.f.edits, c.f.actions, c.control_hover);
        patch::macro_menu(r, module, control.index, param, c.f.patch, c.f.variation, c.f.actions);
        // The pressed state counts as well, because the pointer can leave the knob during a drag
        // and its value should stay in view. The box replaces the caption; if two knobs qualify,
        // the later one in the list is shown.
        if (r.hovered || r.pressed)
            box = HoverBox{values::value_text(*c.panel.module, c.f.patch, c.f.variation,
                                              control.index, param, value),
                           cell};
        else
            caption(c.ui, painter, caption_rect, name, false, z, size);
    }
    if (box)
        hover_box(c, *box);
}

} // namespace kelplugin::editor::canvas
