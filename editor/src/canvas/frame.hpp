#pragma once

// One frame of one area, shared by the canvas's steps: the geometry built at
// its start, the pointer and what lies under it, and the lists it appends to.

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "kelvane_ui/gui/context.hpp"

#include <optional>
#include <vector>

namespace kelplugin::editor::canvas {

struct Frame {
    patch::PatchView& view;
    const rovivev::patch::Patch& patch;
    Area area;
    gui::Rect rect;
    gui::Vec2 origin;
    float zoom = 1.0f;
    const gui::InputState& input;
    std::vector<patch::Action>& actions;
    std::vector<patch::KnobTurn>& edits;
    std::vector<patch::Placed> layout;
    std::vector<PlacedPanel> panels;
    std::vector<CableCurve> curves;
    std::optional<gui::Vec2> pointer;
    MenuTarget target;
    std::uint64_t variation = 0; // whose knob values the controls show

    State& state() { return view.canvas_state; }
    MenuTarget hit_at(gui::Vec2 p, bool cable_drag) const {
        return hit(panels, zoom, patch, view.show_cables, curves, origin, p, cable_drag);
    }
};

// The drag slot: a drag starting on the canvas, each frame of it, its end.
void start_drag(Frame& f, const gui::Response& canvas);
void drag_frame(Frame& f, const gui::Response& canvas);
void end_drag(Frame& f, Drag drag);

// The overlays of this area's drag: the lasso and the moved module's outlines
// and landing place.
void paint_drag_overlays(Frame& f, const gui::Painter& painter);

// The canvas's context menu of this area, drawn into the open menu; returns
// the modules a "Make module" entry asked for.
std::optional<std::vector<std::uint32_t>> context_menu(Frame& f, gui::Ui& menu);

} // namespace kelplugin::editor::canvas

namespace kelplugin::editor::canvas {

// One frame of an area: everything PatchView::area_canvas does.
patch::AreaFrame area_frame(patch::PatchView& view, gui::Ui& ui, gui::Rect rect, Area area,
                            bool both_shown, bool wheel_taken, std::uint64_t variation,
                            std::vector<patch::Action>& actions,
                            std::vector<patch::KnobTurn>& edits);

} // namespace kelplugin::editor::canvas
