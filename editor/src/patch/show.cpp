// One frame of the patch card. Widgets only append actions and knob turns;
// they are applied here, after the canvas, in one place that keeps undo, the
// saved state and the decision to rebuild.

#include "kelplugin/editor/animate.hpp"
#include "kelplugin/editor/patch/view.hpp"
#include "kelplugin/params.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/gui/ui.hpp"
#include "rovivev/lights.hpp"

namespace kelplugin::editor::patch {

namespace {

bool lit(const rovivev::Lights& l) {
    return l.lights.size() > 0 || l.outputs.size() > 0;
}

} // namespace

void PatchView::show(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect, KelParams& params,
                     Shared& shared) {
    tick(params, shared);
    kelvane_ui::gui::Context& ctx = ui.ctx();
    const kelvane_ui::gui::InputState& input = ui.input();
    if (lights && lit(*lights))
        animate(ctx);
    shown_variation = variation_shown(params.plain(p_variation));
    screen_keys(ui);
    arrangement_step(ui, shared, input.time);
    const bool typing = ctx.wants_keyboard_input();
    if (input.key_pressed(kelvane_ui::gui::Key::Escape) && macro_being_set && !typing)
        macro_being_set.reset();

    FrameLists lists;
    native_results(lists);
    pointer_spot.reset();
    if (canvas_override)
        canvas_override(*this, ui, rect, shown_variation, lists);
    else
        canvas(ui, rect, shown_variation, lists);
    if (!typing)
        shortcuts(ui, lists);
    turn_knobs(lists.turns, shared);
    for (Action& a : lists.actions)
        apply(std::move(a), shared, input.time);
    if (!input.pointer.any_down())
        end_knob_gesture(shared);
    start_rebuild(shared);
}

} // namespace kelplugin::editor::patch
