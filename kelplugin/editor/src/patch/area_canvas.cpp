#include "kelplugin/editor/patch/view.hpp"

namespace kelplugin::editor::patch {

AreaFrame PatchView::area_canvas(kelvane_ui::gui::Ui&, kelvane_ui::gui::Rect, Area, bool, bool,
                                 std::uint64_t, std::vector<Action>&, std::vector<KnobTurn>&) {
    // The areas are not drawn yet.
    return {};
}

} // namespace kelplugin::editor::patch
