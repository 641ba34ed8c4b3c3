/*
 * Draws a module's own menu entries and records what the user did in one Pick shared by the whole
 * tree. listed opens a scroll area and calls entry_row for each entry, and entry_row calls listed
 * again for a submenu, so nested choices land in the same Pick.
 */
#include "kelplugin/editor/module_options/menu.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <algorithm>

namespace kelplugin::editor::module_options {

namespace gui = kelvane_ui::gui;

std::vector<MenuEntry> trimmed(std::vector<MenuEntry> entries) {
    return native_host::tidy(std::move(entries));
}

// Tells whether an entry gives the user something to act on: a slider does, and an item does if it
// has no submenu or its submenu offers something. Labels and separators don't count.
bool offers(const MenuEntry& entry) {
    if (entry.kind == "slider")
        return true;
    if (entry.kind != "item")
        return false;
    return !entry.items || offers(*entry.items);
}

// A height of 800 with nothing reserved gives 740; a height of 150 would give 90 and is raised to
// 120.
float list_limit(float content_height, float reserved) {
    return std::max(content_height - reserved - 60.0f, 120.0f);
}

std::string caption(const MenuEntry& entry) {
    if (entry.right.empty())
        return entry.text;
    return entry.text + "   " + entry.right;
}

namespace {

void entry_row(gui::Ui& ui, const MenuEntry& e, std::size_t index, Pick& pick) {
    // The index keeps two entries of one list apart when they carry the same id.
    const gui::Id id = gui::Id("module-option").with(index).with(e.id);
    if (e.kind == "item" && e.items) {
        ui.submenu(
            caption(e), [&](gui::Ui& sub) { listed(sub, *e.items, pick, 0.0f); }, !e.disabled);
    } else if (e.kind == "item") {
        if (ui.menu_item(caption(e), e.checked, !e.disabled)) {
            pick.picked = true;
            pick.id = e.id;
            pick.value = 0.0f;
            pick.final = true;
            pick.let_go = false;
            ui.close_menu();
        }
    } else if (e.kind == "label") {
        ui.label(e.text, kelvane_ui::theme::color(kelvane_ui::theme::Role::faint), 13);
    } else if (e.kind == "slider") {
        ui.label(e.text);
        float value = e.value;
        const gui::Response r = ui.slider(id, value, 0.0f, 1.0f, 140.0f);
        if (r.changed) {
            pick.picked = true;
            pick.id = e.id;
            pick.value = value;
            // A change while the slider is held is provisional. It becomes final on release, or at
            // once when the change came without a press.
            pick.final = r.drag_stopped || !r.pressed;
            pick.let_go = false;
        } else if (r.drag_stopped) {
            // The slider was released in a frame without a change. A pick already recorded is only
            // marked final; otherwise let_go reports the slider's value while picked stays false.
            pick.final = true;
            if (!pick.picked) {
                pick.id = e.id;
                pick.value = value;
                pick.let_go = true;
            }
        }
    } else if (e.kind == "separator") {
        ui.separator();
    }
}

} // namespace

void listed(gui::Ui& ui, const std::vector<MenuEntry>& entries, Pick& pick, float reserved) {
    const float limit = list_limit(ui.ctx().screen_rect().height(), reserved);
    const gui::Id area = gui::Id("module-options").with(static_cast<std::uint64_t>(entries.size()));
    ui.menu_scroll(area, limit, [&](gui::Ui& inner) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            entry_row(inner, entries[i], i, pick);
    });
}

} // namespace kelplugin::editor::module_options
