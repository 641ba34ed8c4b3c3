#include "kelplugin/editor/patch/view.hpp"

namespace kelplugin::editor::patch {

void PatchView::canvas(kelvane_ui::gui::Ui&, kelvane_ui::gui::Rect, std::uint64_t, FrameLists&) {
    // The areas, the toolbar and the popups are not drawn yet: the card stays
    // empty and appends nothing.
}

} // namespace kelplugin::editor::patch
