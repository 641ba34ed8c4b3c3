// The pictures of the wavetable and sample players as controls: a click
// selects the module and opens the chooser under the picture, and the tip
// says what can be chosen and what is wrong with the chosen samples.

#include "special.hpp"
#include "tables.hpp"

#include "kelplugin/opener.hpp"
#include "rovivev/modules/kel/wavetables.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

namespace wavetables = rovivev::modules::kel::wavetables;

void table_pictures(PanelControls& c) {
    const rovivev::patch::ModuleInst& m = *c.panel.module;
    const bool wave = c.spec.kind == "kel/Wavetable";
    const gui::Rect rect = picture_rect(c.panel.rect, c.f.zoom).intersect(c.ui.clip_rect());
    const gui::Response r =
        c.ui.interact(rect, gui::Id(wave ? "wave" : "sample").with(m.id), gui::Sense::click_only());
    c.control_hover = c.control_hover || r.hovered;
    if (r.hovered)
        c.ui.ctx().set_cursor(gui::CursorIcon::pointing_hand);

    patch::PatchView& view = c.f.view;
    if (r.clicked) {
        view.focused = m.id;
        view.selection = {m.id};
        view.selected_cable.reset();
        if (wave)
            view.canvas_state.user_tables = wavetables::user_tables();
        else
            view.canvas_state.samples = samples::list();
    }
    if (wave)
        r.on_hover_text("Choose its table: a built-in one or a file of yours");
    else if (r.hovered)
        r.on_hover_text(sample_tip(m.file, m.file ? sample_state(*m.file) : SampleState{}));

    const float width = std::max(rect.width(), wave ? table_chooser_width : sample_chooser_width);
    r.popup_below(gui::Id(wave ? "tables" : "banks").with(m.id), r.clicked, width,
                  [&](gui::Ui& menu) {
                      if (wave)
                          table_chooser(menu, m, c.f.patch, view.shown_variation,
                                        view.canvas_state.user_tables, c.f.edits, c.f.actions);
                      else
                          sample_chooser(menu, m, view.canvas_state.samples, c.f.actions,
                                         settings::show_folder);
                  });
}

} // namespace kelplugin::editor::canvas
