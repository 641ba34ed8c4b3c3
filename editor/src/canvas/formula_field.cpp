// The formula module's text field: the text being typed is kept apart from the
// module's formula, checked as it is typed, and handed over when the field is
// left.

#include "special.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"
#include "rovivev/modules/kel/expr.hpp"

#include <algorithm>
#include <string>

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;
namespace widgets = kelvane_ui::widgets;

namespace {

constexpr std::string_view default_formula = "x1 * k1";
constexpr std::string_view hint = "a formula: x1 * k1";
constexpr std::string_view tip =
    "The formula, worked out every sample: inputs x1–x4, knobs k1–k4 (0–1), y (its last "
    "output), t, sr, key, gate, vel; + − * / % ^, < > == && || !, and sin, tanh, exp, min, max, "
    "clip, if, fold, hz …";

} // namespace

void formula_field(PanelControls& c) {
    const rovivev::patch::ModuleInst& m = *c.panel.module;
    const float z = c.f.zoom;
    const gui::Id id = gui::Id("expr").with(std::uint64_t{m.id});
    gui::Memory& memory = c.ui.ctx().memory();
    const std::string formula = m.text.value_or(std::string(default_formula));

    // Anchored to the part of the panel in view, so a panel scrolled half out
    // keeps its field where it can be used.
    const gui::Rect seen = c.panel.rect.intersect(c.ui.clip_rect());
    const gui::Rect field =
        gui::Rect::from_min_size(seen.min + gui::Vec2{8.0f, 19.0f} * z,
                                 {std::max(0.0f, seen.width() - 16.0f * z), 16.0f * z});

    std::string text = memory.get_temp<std::string>(id).value_or(formula);
    gui::Ui inside = c.ui.child(field);
    const gui::Response r = inside.text_edit(
        field, id, text, {.hint = hint, .font = gui::FontId::proportional(10.0f * z)});
    r.on_hover_text(tip);
    c.control_hover |= r.hovered;
    if (r.changed)
        memory.insert_temp(id, text);
    if (r.lost_focus) {
        memory.remove<std::string>(id);
        if (c.ui.input().key_pressed(gui::Key::Escape))
            text = formula;
        else if (text != formula)
            c.f.actions.push_back(patch::Action::SetText{m.id, text});
    }

    const auto compiled = rovivev::modules::kel::expr::compile(text);
    if (compiled)
        return;
    const gui::FontId small = gui::FontId::proportional(8.5f * z);
    const std::string line = widgets::fit(c.ui, compiled.error(), small, field.width() - 3.0f * z);
    c.ui.painter().text({field.min.x + 3.0f * z, field.max.y + 1.5f * z}, gui::Align2::left_top(),
                        line, small, theme::color(theme::Role::error));
}

} // namespace kelplugin::editor::canvas
