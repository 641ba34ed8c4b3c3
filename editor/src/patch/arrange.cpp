// Arranging the panel of a module made of modules: the working layout is shown
// live in the patch without undo, and finishing makes it one undoable edit.

#include "kelplugin/editor/patch/plan.hpp"
#include "kelplugin/editor/patch/view.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/gui/ui.hpp"

namespace kelplugin::editor::patch {

namespace {

using rovivev::composite::Layout;

// A starting layout for a definition without a panel of its own: every
// control where the module's regular panel plan puts it, and every shown jack
// at its planned place.
Layout laid_out(const rovivev::spec::Spec& spec) {
    const Plan p = plan(spec);
    Layout l;
    const std::vector<PanelControl> shown = controls(spec);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const Rect cell = p.cells.cell(k);
        auto& list = shown[k].kind == PanelControl::Mode ? l.modes : l.params;
        list.push_back({shown[k].index, cell.left, cell.top});
    }
    for (std::size_t i = 0; i < p.inputs.size(); ++i)
        if (const Place::At* at = p.inputs[i].at())
            l.inputs.push_back({i, at->x, at->y});
    for (std::size_t i = 0; i < p.outputs.size(); ++i)
        if (const Place::At* at = p.outputs[i].at())
            l.outputs.push_back({i, at->x, at->y});
    l.height = p.height;
    return l;
}

} // namespace

void PatchView::start_arranging(std::uint32_t module) {
    if (!patch)
        return;
    const rovivev::patch::ModuleInst* m = patch->find(module);
    if (m == nullptr || !rovivev::composite::is_composite(*m))
        return;
    const rovivev::spec::Spec* spec = patch->spec_of(*m);
    const rovivev::composite::CompositeDef* def =
        rovivev::composite::find(patch->composites, m->kind);
    if (spec == nullptr || def == nullptr)
        return;
    Arranging a;
    a.kind = m->kind;
    a.layout = def->panel ? *def->panel : laid_out(*spec);
    a.before = def->panel;
    a.module = module;
    arranging = std::move(a);
    selection = {module};
    focused = module;
    selected_cable.reset();
}

void PatchView::arrangement_step(kelvane_ui::gui::Ui& ui, Shared& shared, double now) {
    if (!arranging || !patch)
        return;
    const rovivev::patch::ModuleInst* m = patch->find(arranging->module);
    if (m == nullptr || m->kind != arranging->kind) {
        arranging.reset();
        return;
    }
    using kelvane_ui::gui::Key;
    const kelvane_ui::gui::InputState& input = ui.input();
    if (!ui.ctx().wants_keyboard_input()) {
        if (input.key_pressed_with(Key::Escape, {}))
            arranging->outcome = Arranging::Outcome::cancel;
        else if (input.key_pressed_with(Key::Enter, {}))
            arranging->outcome = Arranging::Outcome::finish;
    }
    if (arranging->outcome == Arranging::Outcome::arranging) {
        patch->set_composite_panel(arranging->kind, arranging->layout);
        return;
    }
    Arranging done = std::move(*arranging);
    arranging.reset();
    patch->set_composite_panel(done.kind, done.before);
    if (done.outcome == Arranging::Outcome::finish)
        apply(Action::CompositePanel{done.kind, std::move(done.layout)}, shared, now);
    else if (done.outcome == Arranging::Outcome::reset)
        apply(Action::CompositePanel{done.kind, std::nullopt}, shared, now);
}

} // namespace kelplugin::editor::patch
