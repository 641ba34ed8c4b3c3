/*
 * Draws the curved arrow of the undo and redo buttons as an arc with a filled triangle at one end,
 * scaled to the button.
 */
#include "kelplugin/editor/patch/knob.hpp"
#include "kelplugin/editor/patch/toolbar.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelplugin::editor::patch {

void undo_arrow(const gui::Painter& painter, gui::Rect rect, kelvane_ui::Color32 color, bool redo) {
    const gui::Vec2 c = rect.center();
    const float r = 0.26f * std::fmin(rect.width(), rect.height());
    // The redo arrow is the undo arrow mirrored about the vertical axis.
    const float a0 = redo ? -0.7853982f : -0.31415927f;
    const float a1 = redo ? 3.4557521f : 3.926991f;
    arc(painter, color, c, r, a0, a1, 1.6f);
    const float h = redo ? a0 : a1;
    const gui::Vec2 u{std::cos(h), std::sin(h)};
    const gui::Vec2 tip = c + u * r;
    // 3.5 long and at right angles to u for these end angles only, so a new head angle needs new
    // numbers here.
    const gui::Vec2 t =
        redo ? gui::Vec2{2.4748737f, 2.4748737f} : gui::Vec2{-2.4748737f, 2.4748737f};
    const std::array<gui::Vec2, 3> head{tip + t, tip + u * 3.0f, tip - u * 3.0f};
    painter.convex_polygon(head, color);
}

} // namespace kelplugin::editor::patch
