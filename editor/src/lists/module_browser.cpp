/*
 * Draws the Add module panel for one frame: backdrop, Close button, search field, then the group
 * column and the pages. The field edits panel.state.search in place; left_column gets the query
 * built from it, and browser_pages gets the state and whether Enter was pressed. Input is handled
 * before the lists are drawn, so they work from this frame's search text.
 */
#include "kelplugin/editor/patch/module_browser.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelplugin::editor::patch {

void module_browser(gui::Ui& ui, gui::Rect rect, BrowserPanel& panel,
                    std::span<const rovivev::composite::CompositeDef> offered,
                    std::span<const LibraryFile> folder, std::vector<Action>& actions) {
    using kelvane_ui::theme::color;
    using kelvane_ui::theme::Role;
    ui.block(rect); // clicks over the panel never reach the canvas
    ui.painter().blurred_rect(rect.translate({0, 8}), 8, color(Role::shadow), 24);
    const gui::Rect content = kelvane_ui::widgets::section(ui, rect, "Add module");

    const gui::Rect close{{rect.right() - 12 - 64, rect.top() + 6},
                          {rect.right() - 12, rect.top() + 6 + 22}};
    // Clearing open doesn't cut this frame short; the rest of the panel is still drawn.
    if (kelvane_ui::widgets::button(ui, close, "Close", 0, false, gui::Id("browser-close")).clicked)
        panel.open = false;

    BrowserState& state = panel.state;
    const gui::Rect field{{content.left(), content.top() + 2},
                          {content.right(), content.top() + 2 + 22}};
    gui::Ui::TextEditOptions options;
    options.hint = state.page == community_page
                       ? "Search the Community Library's modules"
                       : "Search: a name, a group or a use (reverb \u2026)";
    // Focus is asked for only while was_open is false, as asking in each frame would take it from
    // other widgets.
    options.focus = !panel.was_open;
    const gui::Response search =
        ui.text_edit(field, gui::Id("browser-search"), state.search, options);
    const gui::InputState& input = ui.ctx().input();
    // This has to come before the query is built, or the old text would filter one more frame.
    if (search.lost_focus && input.key_pressed(gui::Key::Escape))
        state.search.clear();
    const bool entered = search.lost_focus && input.key_pressed(gui::Key::Enter);

    const search::Query query(state.search);
    // The field ends 24 below the content's top, so 30 leaves a gap of 6.
    const float top = content.top() + 30;
    const gui::Rect groups_rect{{content.left(), top}, {content.left() + 104, content.bottom()}};
    const gui::Rect pages_rect{{content.left() + 104 + 8, top},
                               {content.right(), content.bottom()}};
    left_column(ui, groups_rect, state, query, offered);
    browser_pages(ui, pages_rect, state, entered, offered, folder, actions, panel.spot);
}

} // namespace kelplugin::editor::patch
