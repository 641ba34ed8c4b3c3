// What a drag shows while it lasts: the lasso, and a moved module's outline
// with where it would land.

#include "frame.hpp"

#include "kelplugin/editor/canvas/paint.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;
using theme::Role;

namespace {

// The pointer may be on any side of the press, so the corners are sorted first. A press at (50,
// 40) with the pointer at (20, 70) gives a rectangle from (20, 40) to (50, 70).
void paint_lasso(const Frame& f, const gui::Painter& painter, const Drag::Lasso& d) {
    if (!f.pointer)
        return;
    const gui::Vec2 q = *f.pointer;
    const gui::Rect r{{std::min(q.x, d.press.x), std::min(q.y, d.press.y)},
                      {std::max(q.x, d.press.x), std::max(q.y, d.press.y)}};
    painter.rect_filled(r, 2.0f, theme::accent_alpha(24));
    painter.rect_stroke(r, 2.0f, {1.0f, theme::color(Role::accent_soft)});
}

// Finds the landing place by making the move on a copy of the patch and laying that out, so the
// bar shows where the layout really puts the module, and the patch itself is untouched during the
// drag. The bar is as wide as the dragged panel and 3 units high.
void paint_landing(const Frame& f, const gui::Painter& painter, const PlacedPanel& dragged,
                   Cell cell) {
    rovivev::patch::Patch copy = f.patch;
    patch::insert(copy, dragged.module->id, cell.x, cell.row);
    for (const patch::Placed& p : patch::layout(copy, f.area))
        if (p.id == dragged.module->id) {
            const gui::Vec2 at{f.origin.x + f.zoom * p.rect.left,
                               f.origin.y + f.zoom * p.rect.top - 0.5f * f.zoom};
            painter.rect_filled(gui::Rect::from_min_size(at, {dragged.rect.width(), 3.0f * f.zoom}),
                                1.0f, theme::color(Role::accent_soft));
        }
}

// A group shows outlines only. A single module also shows a landing bar, and a label when it would
// join a chain. Without a pointer nothing is drawn.
void paint_module_drag(Frame& f, const gui::Painter& painter, const Drag::Module& d) {
    if (!f.pointer)
        return;
    const gui::Vec2 p = *f.pointer;
    const PlacedPanel* dragged = panel_of(f.panels, d.id);
    const gui::Stroke outline{1.0f, theme::color(Role::accent_soft)};
    if (auto group = moved_with(f.view.selection, d.id)) {
        if (dragged == nullptr)
            return;
        // The grab offset keeps the held point under the pointer, and one shift for all members
        // keeps their spacing. A pointer at (120, 90), a grab of (10, 5) and a panel at (100, 80)
        // move every outline by (10, 5).
        const gui::Vec2 by = p - d.grab - dragged->rect.min;
        for (std::uint32_t id : *group)
            if (const PlacedPanel* member = panel_of(f.panels, id))
                painter.rect_stroke(member->rect.translate(by), 4.0f, outline);
        return;
    }
    if (dragged == nullptr)
        return;
    Cell cell;
    // A place in a chain comes before a free cell: drag_cell is asked only when there is no
    // splice. Either way the cell feeds the same landing bar.
    if (auto splice = splice_at(f.patch, f.panels, d.id, p)) {
        const PlacedPanel* target = panel_of(f.panels, splice->target);
        painter.rect_stroke(target->rect.expand(2.0f), 5.0f, {2.0f, theme::color(Role::accent)});
        const std::string label = "Into the chain after " + title(*target->module);
        const gui::FontId font = gui::FontId::proportional(11.0f);
        const gui::Vec2 at = p + gui::Vec2{14.0f, 14.0f};
        const gui::Rect box = gui::Rect::from_min_size(at, painter.ctx().text_size(label, font));
        painter.rect_filled(box.expand(4.0f), 3.0f, theme::color(Role::panel_border));
        painter.text(at, gui::Align2::left_top(), label, font, theme::color(Role::text));
        cell = splice->place;
    } else {
        cell = drag_cell(f.patch, f.area, f.panels, d.id, p, d.grab, f.origin, f.zoom);
    }
    paint_landing(f, painter, *dragged, cell);
    // This outline follows the pointer freely, while the bar marks the cell the module would take.
    painter.rect_stroke(gui::Rect::from_min_size(p - d.grab, dragged->rect.size()), 4.0f, outline);
}

} // namespace

// Only the area that has the drag paints anything, and drags other than a lasso or a module paint
// nothing here.
void paint_drag_overlays(Frame& f, const gui::Painter& painter) {
    const Drag* drag = f.state().drag_of(f.area);
    if (drag == nullptr)
        return;
    if (const auto* l = drag->get<Drag::Lasso>())
        paint_lasso(f, painter, *l);
    else if (const auto* m = drag->get<Drag::Module>())
        paint_module_drag(f, painter, *m);
}

} // namespace kelplugin::editor::canvas
