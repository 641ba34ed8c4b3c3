// Arranging the panel of a module made of modules: the working layout is shown
// live in the patch without undo, and finishing makes it one undoable edit.

#include "kelplugin/editor/patch/view.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/gui/ui.hpp"

namespace kelplugin::editor::patch {

namespace {

using rovivev::composite::Layout;

// Row pitch of controls laid out below each other.
constexpr float control_pitch = 36.0f;
constexpr float control_x = 3.0f;

// A starting layout for a definition without a panel of its own: its knobs,
// then its mode selectors, one below the other.
Layout laid_out(const rovivev::spec::Spec& spec) {
    Layout l;
    std::uint64_t k = 0;
    for (std::uint64_t i = 0; i < spec.params.size(); ++i, ++k)
        l.params.push_back({i, control_x, static_cast<float>(k) * control_pitch});
    for (std::uint64_t i = 0; i < spec.modes.size(); ++i, ++k)
        l.modes.push_back({i, control_x, static_cast<float>(k) * control_pitch});
    l.height = static_cast<float>(k) * control_pitch;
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
