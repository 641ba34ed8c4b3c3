#include "kelplugin/editor/patch/view.hpp"

namespace kelplugin::editor::patch {

void PatchView::browser(kelvane_ui::gui::Ui&, kelvane_ui::gui::Rect, std::vector<Action>&) {
    // The side panel is not drawn yet.
}

} // namespace kelplugin::editor::patch
