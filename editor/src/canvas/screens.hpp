#pragma once

// Pointer input for the screens of native modules on the canvas: hovering,
// clicks, presses that start a screen drag, the drag itself and the wheel.
// Moves and leaving go straight to the instance (its lock only tried); the
// rest goes through the patch view's screen-event queue.

#include "frame.hpp"

#include "rovivev/lights.hpp"

namespace kelplugin::editor::canvas {

// The screen under a point: only the topmost panel there is tried; it needs
// an own panel, a running view that takes the pointer and, in the stock
// look, one of its screen rectangles under the point.
std::optional<ScreenHover> screen_under(std::span<const PlacedPanel> panels, float zoom,
                                        const rovivev::Lights* lights, gui::Vec2 point);
// The top-left corner of the first panel whose module runs in the view.
std::optional<gui::Vec2> d_min(std::span<const PlacedPanel> panels, const rovivev::Lights* lights,
                               std::uint64_t view);
// The modifier bits screens get: 1 Shift, 2 Ctrl, 4 Alt.
std::uint32_t modifier_bits(gui::Modifiers m);

// Follows the pointer over the screens: moves, and leaving one for another.
void hover_screens(Frame& f);
// A click on a screen: press, release and, for a double click, that too.
void click_screen(Frame& f, bool double_clicked);
// A drag starting at `p` on a module's screen: the screen drag when the
// module took the press; none when `p` is on no screen. An empty drag (no
// value in the inner optional) means the press went to a screen that
// refused it.
std::optional<std::optional<Drag>> press_screen(Frame& f, const MenuTarget& t0, gui::Vec2 p);
void drag_screen(Frame& f, Drag::Screen& d);
void release_screen(Frame& f, const Drag::Screen& d);
// The wheel over the screen hovered last frame; true when the module used it.
bool wheel_screen(patch::PatchView& view, Area area, const gui::InputState& input, gui::Vec2 wheel);

} // namespace kelplugin::editor::canvas
