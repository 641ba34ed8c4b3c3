/*
 * Maps the keyboard layout setting to a number and draws the key panel as one titled section.
 */
#include "kelplugin/editor/keys.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelplugin::editor::keys {

// An unset setting compares unequal to both names, so it gives 0 just as an unknown name does.
std::size_t layout_number(const std::optional<std::string>& setting) {
    if (setting == "Isomorphic")
        return 1;
    if (setting == "Drumpad")
        return 2;
    return 0;
}

std::optional<std::string> KeyPanel::show(Keys& keys, kelvane_ui::gui::Ui& ui,
                                          kelvane_ui::gui::Rect rect, Shared&,
                                          const std::optional<Hint>&) {
    kelvane_ui::widgets::section(ui, rect, keys.keyboard.def.name);
    return std::nullopt;
}

} // namespace kelplugin::editor::keys
