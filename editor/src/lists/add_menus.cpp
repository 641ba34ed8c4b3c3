/*
 * Turns offers into actions and draws the nested submenus that lead from maker to kind to entry.
 * third_party_menu calls faust_menu for each maker, which calls entry_list for each group; a click
 * there appends to the caller's actions and closes the menu.
 */
#include "kelplugin/editor/patch/add_menus.hpp"

#include "kelvane_ui/theme/active.hpp"

namespace kelplugin::editor::patch {

Action offer_action(const Offer& offer, Area area, Cell cell) {
    // A composite is dereferenced on the way into its action, so that pointer must not be null.
    if (const auto* spec = std::get_if<const rovivev::spec::Spec*>(&offer))
        return Action{Action::Add{*spec, area, cell}};
    return Action{Action::AddComposite{*std::get<const rovivev::composite::CompositeDef*>(offer),
                                       area, cell}};
}

void entry_list(gui::Ui& menu, std::span<const Entry> entries, std::vector<Action>& actions,
                Area area, Cell cell) {
    for (const Entry& e : entries)
        if (menu.menu_button(e.name).clicked) {
            actions.push_back(Action::Add{e.spec, area, cell});
            menu.close_menu();
        }
}

void faust_menu(gui::Ui& menu, std::span<const KindGroup> groups, std::vector<Action>& actions,
                Area area, Cell cell) {
    for (const KindGroup& g : groups)
        menu.submenu(maker_group_name(g.key),
                     [&](gui::Ui& sub) { entry_list(sub, g.entries, actions, area, cell); });
}

void third_party_menu(gui::Ui& menu, std::span<const Vendor> makers, std::vector<Action>& actions,
                      Area area, Cell cell) {
    for (const Vendor& v : makers)
        menu.submenu(v.name, [&](gui::Ui& sub) { faust_menu(sub, v.groups, actions, area, cell); });
}

// True only at the first legacy row of a run: for plain, legacy, legacy that is n = 1. An n past
// the end gives false.
bool starts_legacy(std::span<const Row> rows, std::size_t n) {
    return n < rows.size() && rows[n].legacy() && (n == 0 || !rows[n - 1].legacy());
}

void legacy_heading(gui::Ui& menu, std::span<const Row> rows, std::size_t n) {
    if (!starts_legacy(rows, n))
        return;
    // A list that opens with legacy rows gets no line above its heading.
    if (n > 0)
        menu.separator();
    menu.label("Legacy", kelvane_ui::theme::color(kelvane_ui::theme::Role::legacy), 9);
}

} // namespace kelplugin::editor::patch
