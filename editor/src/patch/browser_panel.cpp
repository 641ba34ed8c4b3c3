#include "kelplugin/editor/canvas/offered.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "kelvane_ui/gui/context.hpp"

namespace kelplugin::editor::patch {

void PatchView::browser(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect,
                        std::vector<Action>& actions) {
    // The folder list is read at most every 2 seconds while the panel shows.
    const double now = ui.input().time;
    if (!folder_read || now - *folder_read >= 2.0) {
        folder = read_library();
        folder_read = now;
    }
    browser_panel.open = true;
    browser_panel.was_open = browser_shown;
    // What it adds goes where the canvas works now.
    browser_panel.spot = {current_area,
                          canvas_state.default_spot[static_cast<std::size_t>(current_area)]};
    const std::vector<rovivev::composite::CompositeDef> defs =
        offered(folder, patch ? &*patch : nullptr);
    module_browser(ui, rect, browser_panel, defs, folder, actions);
    // "Close" or a pick that closes the panel.
    if (!browser_panel.open)
        add_menu_open = false;
}

} // namespace kelplugin::editor::patch
