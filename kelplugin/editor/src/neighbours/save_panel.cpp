/*
 * Draws the save dialog over a dimmed editor. Name, type and author are copied from the patch once
 * per opening and then live in the panel's own members, which the text boxes edit from frame to
 * frame. A request is returned only in the frame where Save is clicked; Cancel just closes.
 */
#include "kelplugin/editor/save_panel.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelplugin::editor::save_panel {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;

std::optional<SaveRequest>
SavePanel::show(gui::Ui& ui, const std::shared_ptr<const rovivev::patch::Patch>& patch) {
    // Without this flag the next frame would copy the patch's values over what the user has typed.
    // While there is no patch it stays false, so the copy waits for one.
    if (!loaded && patch) {
        name = patch->name;
        type = patch->type;
        author = patch->author;
        loaded = true;
    }
    const gui::Rect bounds = ui.max_rect();
    gui::Ui area = ui.on_layer(gui::Layer::foreground, bounds);
    area.block(bounds);
    area.painter().rect_filled(bounds, 0, kelvane_ui::theme::overlay_dim());
    const gui::Rect rect = widgets::card_rect(area, bounds, "save", {420, 230});
    const gui::Rect inner = widgets::card(area, rect, "Save the patch");
    area.text_edit({{inner.left(), inner.top()}, {inner.right(), inner.top() + 24}},
                   gui::Id("save-name"), name, {.hint = "Name"});
    area.text_edit({{inner.left(), inner.top() + 32}, {inner.right(), inner.top() + 56}},
                   gui::Id("save-type"), type, {.hint = "Type"});
    area.text_edit({{inner.left(), inner.top() + 64}, {inner.right(), inner.top() + 88}},
                   gui::Id("save-author"), author, {.hint = "Author"});
    const gui::Rect save{{inner.right() - 72, inner.bottom() - 28}, inner.max};
    const gui::Rect cancel{{save.left() - 80, save.top()}, {save.left() - 8, save.bottom()}};
    if (widgets::button(area, cancel, "Cancel", widgets::ButtonKind::Plain, false, "save-cancel")
            .clicked) {
        open = false;
        // Cleared on both ways out, so the next opening takes its values from the patch again.
        loaded = false;
    }
    if (widgets::button(area, save, "Save", widgets::ButtonKind::Accent, false, "save-save")
            .clicked) {
        open = false;
        loaded = false;
        return SaveRequest{name, type, author, std::nullopt};
    }
    return std::nullopt;
}

} // namespace kelplugin::editor::save_panel
