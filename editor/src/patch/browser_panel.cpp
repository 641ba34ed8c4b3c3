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
    const std::span<const rovivev::composite::CompositeDef> offered =
        patch ? std::span<const rovivev::composite::CompositeDef>(patch->composites)
              : std::span<const rovivev::composite::CompositeDef>();
    module_browser(ui, rect, browser_panel, offered, folder, actions);
    // "Close" or a pick that closes the panel.
    if (!browser_panel.open)
        add_menu_open = false;
}

} // namespace kelplugin::editor::patch
