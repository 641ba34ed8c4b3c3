/*
 * Forwards the drawing of one area to canvas::area_frame, passing the view itself along; what it
 * adds to the two lists lands directly in the caller's vectors.
 */
#include "kelplugin/editor/patch/view.hpp"

#include "../canvas/frame.hpp"

namespace kelplugin::editor::patch {

AreaFrame PatchView::area_canvas(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect, Area area,
                                 bool both_shown, bool wheel_taken, std::uint64_t variation,
                                 std::vector<Action>& actions, std::vector<KnobTurn>& edits) {
    return canvas::area_frame(*this, ui, rect, area, both_shown, wheel_taken, variation, actions,
                              edits);
}

} // namespace kelplugin::editor::patch
