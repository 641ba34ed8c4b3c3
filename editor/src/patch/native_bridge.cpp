// The patch view's side of native modules' screens and option menus: the
// keyboard for a screen, and the answers of the helper threads.

#include "kelplugin/editor/module_options/keys.hpp"
#include "kelplugin/editor/patch/view.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/gui/ui.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

namespace gui = kelvane_ui::gui;
namespace mo = module_options;

// Gives the keyboard to one module's screen at a time and keeps it there from frame to frame until
// something below takes it away.
void PatchView::screen_keys(gui::Ui& ui) {
    // The exchange empties the request, so it is acted on once. A newer request replaces the
    // module that had the keyboard.
    if (auto asked = std::exchange(screen_events.taken, std::nullopt))
        keyboard_module = asked;
    if (!keyboard_module)
        return;
    gui::Context& ctx = ui.ctx();
    const auto [module, view] = *keyboard_module;
    const gui::Id id = gui::Id("module-keys").with(std::uint64_t{module});
    // Escape is taken before the test, so it is used up here whichever reason ends the hold.
    const bool escape = ctx.take_key(gui::Key::Escape);
    const auto& pressed = ui.input().pointer.pressed;
    const bool clicked = std::any_of(pressed.begin(), pressed.end(), [](bool b) { return b; });
    const bool keep = patch && patch->find(module) != nullptr && !escape &&
                      native_host::takes_keys(view) && !clicked;
    if (!keep) {
        // Focus is given up only if this id still has it; otherwise another widget's focus would
        // be lost.
        if (ctx.has_focus(id)) {
            ctx.set_focus_lock(id, false);
            ctx.surrender_focus(id);
        }
        keyboard_module.reset();
        return;
    }
    const gui::Vec2 at = ui.max_rect().min;
    // The id needs a focusable widget in the frame before it can ask for focus, so a one-by-one
    // spot stands in for it.
    ui.interact(gui::Rect::from_min_size(at, {1, 1}), id, gui::Sense{.focusable = true});
    ctx.request_focus(id);
    ctx.set_focus_lock(id, true);
    std::vector<mo::ScreenInput> keys = mo::key_inputs(ui.input().events);
    // All keys of a frame go out as one event that both starts and finishes.
    if (!keys.empty())
        screen_events.post({.events = std::move(keys),
                            .view = view,
                            .module = module,
                            .start = true,
                            .finish = true});
}

void PatchView::native_results(FrameLists& lists) {
    std::vector<mo::Chosen> records = live_choices.drain();
    screen_events.drain();
    std::move(screen_events.chosen.begin(), screen_events.chosen.end(),
              std::back_inserter(records));
    // Moving the records out leaves emptied ones behind, which the next frame would handle again.
    screen_events.chosen.clear();
    for (mo::Chosen& c : records) {
        for (const auto& [knob, value] : c.params)
            lists.turns.push_back({knob, c.module, value});
        // Knob turns are passed on from each record, but the text only from a final one, and only
        // if it differs from what the module holds.
        if (patch && c.final && c.state) {
            const rovivev::patch::ModuleInst* m = patch->find(c.module);
            if (m != nullptr && (!m->text || *m->text != *c.state))
                lists.actions.push_back(Action::SetTextLive{c.module, *c.state});
        }
        // If no new menu can be had, the open one keeps its old entries.
        if (options && options->module == c.module && options->live())
            if (auto menu = mo::live_menu(options->views.front()))
                options->entries = std::move(*menu);
    }
}

} // namespace kelplugin::editor::patch
