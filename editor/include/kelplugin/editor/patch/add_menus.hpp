#pragma once

// The add-module menu's pieces for kinds known only at run time ("Faust
// Modules" and "Third Party Modules"), and the "Legacy" heading of a group.

#include "kelplugin/editor/patch/action.hpp"
#include "kelplugin/editor/patch/groups.hpp"
#include "kelplugin/editor/patch/makers.hpp"

#include "kelvane_ui/gui/context.hpp"

#include <span>
#include <vector>

namespace kelplugin::editor::patch {

namespace gui = kelvane_ui::gui;

// The action that adds the offer at the cell: a composite goes as a copy of
// its definition, so later edits of its file leave the added module alone.
Action offer_action(const Offer& offer, Area area, Cell cell);

// One button per entry; a click adds that kind at the cell and closes the menu.
void entry_list(gui::Ui& menu, std::span<const Entry> entries, std::vector<Action>& actions,
                Area area, Cell cell);

// One sub-menu per group ("Other" for "custom").
void faust_menu(gui::Ui& menu, std::span<const KindGroup> groups, std::vector<Action>& actions,
                Area area, Cell cell);

// One sub-menu per maker, inside it one per group.
void third_party_menu(gui::Ui& menu, std::span<const Vendor> makers, std::vector<Action>& actions,
                      Area area, Cell cell);

// Before row n: a separator (unless n is 0) and "Legacy" when row n is the
// first legacy kind of the list.
void legacy_heading(gui::Ui& menu, std::span<const Row> rows, std::size_t n);
// Whether that heading goes before row n.
bool starts_legacy(std::span<const Row> rows, std::size_t n);

} // namespace kelplugin::editor::patch
