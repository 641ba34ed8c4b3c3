/*
 * Fills the screen with the window colour first, then runs contents on the same Ui, over that
 * background.
 */
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelvane_ui::widgets {

void central_panel(gui::Context& ctx, const std::function<void(gui::Ui&)>& contents) {
    gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
    ui.painter().rect_filled(ctx.screen_rect(), 0, theme::color(theme::Role::window));
    contents(ui);
}

} // namespace kelvane_ui::widgets
