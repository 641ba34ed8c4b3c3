// The variation box's context menu and the toolbar's macro popup.

#include "kelplugin/editor/patch/toolbar.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelplugin::editor::patch {

namespace {

std::string variation_label(std::uint64_t k) {
    return "Variation " + std::to_string(k + 1);
}

} // namespace

// Takes a zero-based index. Names from the patch are used as they stand, and without them index 2
// reads "Macro 3".
std::string macro_label(std::size_t i,
                        const std::optional<std::array<std::string, macro_count>>& names) {
    if (names && i < names->size())
        return (*names)[i];
    return "Macro " + std::to_string(i + 1);
}

void variation_menu(gui::Ui& ui, std::uint64_t k, std::vector<Action>& actions) {
    ui.label(variation_label(k), kelvane_ui::theme::color(kelvane_ui::theme::Role::label),
             kelvane_ui::widgets::button_text());
    ui.submenu("Copy to", [&](gui::Ui& sub) { copy_variation_menu(sub, k, actions); });
}

// Offers all eight slots but the source itself, however many variations the patch holds. The
// action carries zero-based indices, source first and destination second.
void copy_variation_menu(gui::Ui& ui, std::uint64_t k, std::vector<Action>& actions) {
    for (std::uint64_t j = 0; j < 8; ++j) {
        if (j == k)
            continue;
        // A pick closes the menu; the rest of the list is still drawn.
        if (ui.menu_choice(gui::Id("copy-variation").with(j), variation_label(j), false).clicked)
            actions.push_back(Action(Action::CopyVariation{k, j}));
    }
}

// Reports through pick and leaves the setting alone; the caller stores it afterwards. If nothing
// is clicked, pick stays as it came in.
void macro_list(gui::Ui& ui, bool was_setting, MacroPick& pick,
                std::optional<std::uint8_t> being_set,
                const std::optional<std::array<std::string, macro_count>>& names) {
    if (ui.menu_item("Done", false, was_setting)) {
        // Touched with no macro tells the caller to stop setting, which an untouched pick would
        // not.
        pick = {true, std::nullopt};
        ui.close_menu();
    }
    ui.separator();
    for (std::uint8_t i = 0; i < macro_count; ++i) {
        // An empty being_set equals no index, so no entry is marked then.
        const bool selected = being_set == i;
        if (ui.menu_choice(gui::Id("patch-macro-entry").with(i), macro_label(i, names), selected)
                .clicked)
            pick = {true, i};
    }
}

} // namespace kelplugin::editor::patch
