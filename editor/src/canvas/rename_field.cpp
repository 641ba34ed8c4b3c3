// Renaming a module: a text field over its title until the user confirms or
// cancels.

#include "controls_pass.hpp"

#include "kelplugin/editor/panels.hpp"

#include "rovivev/g2types.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

namespace {

struct TitleText {
    gui::Vec2 origin;
    float size = 0.0f;
};

// Where the title's text starts and its size, as the panel painting draws it.
TitleText title_text(const rovivev::patch::ModuleInst& m, gui::Rect r, float z) {
    // Three layouts share one result: a label's text is centred by height and starts at the left
    // edge, a type with its own panel gets smaller text near the corner, and everything else,
    // including a module without a type, falls through to the last return.
    if (m.type_id) {
        const auto type = rovivev::g2types::g2_type(*m.type_id);
        if (type && type->row.is_label())
            return {{r.min.x, (r.min.y + r.max.y) / 2.0f - 6.0f * z}, 10.0f * z};
        if (panels::panel(*m.type_id) != nullptr)
            return {r.min + gui::Vec2{3.0f, 1.0f} * z, 9.0f * z};
    }
    return {r.min + gui::Vec2{6.0f, 2.5f} * z, 10.0f * z};
}

} // namespace

// Runs each frame while a rename is pending. A vanished module drops the rename, but a module in
// another area or without a placed panel only skips the frame, so the pending text survives.
void rename_field(Frame& f, gui::Ui& ui, bool& hover) {
    std::optional<State::Rename>& rename = f.state().rename;
    if (!rename)
        return;
    const rovivev::patch::ModuleInst* m = f.patch.find(rename->module);
    if (m == nullptr) {
        rename.reset();
        return;
    }
    const PlacedPanel* panel = panel_of(f.panels, m->id);
    if (m->area != f.area || panel == nullptr)
        return;
    const float z = f.zoom;
    const TitleText t = title_text(*m, panel->rect, z);
    const gui::Vec2 min = t.origin - gui::Vec2{3.0f * z, z};
    // Cut to the part of the panel in view.
    gui::Ui on_panel = ui.child(panel->rect);
    // At zoom 1 with 10-point text the field is 104 wide and 15 tall, unless it would come closer
    // than 16 to the panel's right edge.
    const gui::Rect rect = gui::Rect{
        min,
        {std::min(min.x + 9.6f * t.size + 8.0f * z, panel->rect.max.x - 16.0f * z),
         min.y + t.size +
             5.0f * z}}.intersect(on_panel.clip_rect());
    const bool fresh = rename->fresh;
    gui::Ui::TextEditOptions options;
    options.font = gui::FontId::proportional(t.size);
    options.focus = fresh;
    options.select_all = true;
    const gui::Response r = on_panel.text_edit(rect, gui::Id("rename").with(std::uint64_t{m->id}),
                                               rename->text, options);
    hover |= r.hovered;
    // The frame that asks for the focus stops here, since a focus not yet reported would otherwise
    // pass for the end of the edit.
    if (fresh) {
        rename->fresh = false;
        return;
    }
    if (r.has_focus)
        return;
    // Losing the focus by any means but Escape confirms. The text goes into the action before the
    // reset destroys it.
    if (!ui.input().key_pressed(gui::Key::Escape))
        f.actions.push_back(patch::Action::Rename{m->id, rename->text});
    rename.reset();
}

} // namespace kelplugin::editor::canvas
