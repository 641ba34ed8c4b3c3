#pragma once

// The geometry of an area on the screen: where each panel, jack, knob ring and
// cable lies for one frame, and what lies under a point. Pure functions of the
// patch, the placed panels and the pointer.

#include "kelplugin/editor/canvas/state.hpp"
#include "kelplugin/editor/patch/cables.hpp"
#include "kelplugin/editor/patch/layout.hpp"
#include "kelplugin/editor/patch/ports.hpp"

#include "kelvane_ui/theme/color.hpp"
#include "rovivev/patch/patch.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelplugin::editor::canvas {

using kelvane_ui::Color32;
using patch::Ports;

// One module of an area for one frame: its jacks and knobs, the module and its
// rectangle on the screen.
struct PlacedPanel {
    Ports ports;
    const rovivev::patch::ModuleInst* module = nullptr;
    gui::Rect rect;
};

// The area's panels in layout order; modules the patch no longer holds are
// left out.
std::vector<PlacedPanel> placed_panels(const rovivev::patch::Patch& patch,
                                       std::span<const patch::Placed> layout, gui::Vec2 origin,
                                       float zoom);

// Where a jack sits on the screen and how close the pointer must come.
struct JackSpot {
    gui::Vec2 centre;
    float radius = 0.0f;                            // as drawn, and the input's own disc
    float reach = 0.0f;                             // the hit test's catch radius
    float reach_wired = 0.0f;                       // the same for an input a cable ends in
    const patch::Place::Control* control = nullptr; // the control it sits on
};

// The jack's place on its panel; a port beyond the place list, or one placed
// off the panel, sits at the panel's lower-left corner.
const patch::Place* place_of(const PlacedPanel& panel, bool input, std::uint64_t port);
JackSpot jack_spot(const PlacedPanel& panel, float zoom, bool input, std::uint64_t port);

// The point beside a knob where the cables driving it end.
gui::Vec2 ring_point(const PlacedPanel& panel, const patch::Rect& knob, float zoom);

// The screen rectangle of a control rectangle given in panel pixels.
gui::Rect on_screen(const PlacedPanel& panel, const patch::Rect& r, float zoom);

// The first placed panel of a module, or null.
const PlacedPanel* panel_of(std::span<const PlacedPanel> panels, std::uint32_t module);

// A cable as drawn: start, two control points and end on the screen.
struct CableCurve {
    std::array<gui::Vec2, 4> points;
    std::uint64_t index = 0;
    Color32 color;
};

// How far the ends of a cable between two points hang below them.
float sag(gui::Vec2 a, gui::Vec2 b, float zoom);
// A cable's four points.
std::array<gui::Vec2, 4> curve_between(gui::Vec2 a, gui::Vec2 b, float zoom);
// The point at t (0..1) of a cubic curve.
gui::Vec2 curve_at(const std::array<gui::Vec2, 4>& p, float t);

// The colour of a port's signal kind (audio, control, logic; muted otherwise).
Color32 signal_color(std::uint8_t signal);
// The signal kind of a module's port, 3 when the port or the module is missing.
std::uint8_t signal_of(const rovivev::patch::Patch& patch, std::uint32_t module, bool input,
                       std::uint64_t port);

// The curves of the cables that can be drawn in this area, in cable order.
std::vector<CableCurve> cable_curves(const rovivev::patch::Patch& patch,
                                     std::span<const PlacedPanel> panels, float zoom);

// What lies under `point`. With `cable_drag`, the rectangles of knobs and of
// controls carrying an input count as the knob or the input.
MenuTarget hit(std::span<const PlacedPanel> panels, float zoom, const rovivev::patch::Patch& patch,
               bool show_cables, std::span<const CableCurve> curves, gui::Vec2 origin,
               gui::Vec2 point, bool cable_drag);

// The cables attached to a jack: those starting there, and for an input those
// ending there.
std::vector<std::uint64_t> cables_at(std::span<const rovivev::patch::CableSpec> cables,
                                     const Jack& jack);
// The cables ending in one input (into_knob false) or one knob of the module.
std::vector<std::uint64_t> ending_in(const rovivev::patch::Patch& patch, std::uint32_t module,
                                     bool into_knob, std::uint64_t index);
// The last cable into an input, or none.
std::optional<std::uint64_t> last_cable_into(const rovivev::patch::Patch& patch,
                                             std::uint32_t module, std::uint64_t port);
// The cable that a drag from jack a released on jack b makes; none for two
// outputs or an input onto itself.
std::optional<rovivev::patch::CableSpec> cable_between(const rovivev::patch::Patch& patch,
                                                       const Jack& a, const Jack& b);
// The cable that a drag from a jack released on a knob makes.
rovivev::patch::CableSpec cable_into_knob(const rovivev::patch::Patch& patch, const Jack& from,
                                          std::uint32_t module, std::uint64_t knob);

// The bottom row of a module: the first row below its panel.
std::uint8_t bottom_row(const rovivev::patch::Patch& patch, const rovivev::patch::ModuleInst& m);

// Where a panel whose top-left corner would be at `point` (pixels at zoom 1)
// lands among the area's modules. With `moving`, module `id` is no obstacle.
Cell drop_cell(const rovivev::patch::Patch& patch, std::span<const patch::Placed> layout, Area area,
               bool moving, std::uint32_t id, gui::Vec2 point, float width);

// The module a dragged module would be spliced after, and the place right
// below it; only the first panel under the pointer is tried.
struct SpliceSpot {
    std::uint32_t target = 0;
    Cell place;
    bool operator==(const SpliceSpot&) const = default;
};
std::optional<SpliceSpot> splice_at(const rovivev::patch::Patch& patch,
                                    std::span<const PlacedPanel> panels, std::uint32_t dragged,
                                    gui::Vec2 pointer);

// The group a dragged module moves with: the selection when it holds two or
// more modules including the dragged one.
std::optional<std::vector<std::uint32_t>> moved_with(std::span<const std::uint32_t> selection,
                                                     std::uint32_t dragged);

// The modules a selection rectangle catches, in drawing order; legacy name
// plates are left out.
std::vector<std::uint32_t> caught(std::span<const PlacedPanel> panels, gui::Rect rect);

// Where a group lands with the anchor's top-left corner at `point` (pixels at
// zoom 1), keeping its shape; none when the anchor has no place.
std::optional<Cell> group_place(std::span<const rovivev::patch::ModuleInst> modules,
                                std::span<const std::uint32_t> group, std::uint32_t anchor,
                                gui::Vec2 point);

// The cell a dragged module would take with the pointer at `pointer`.
Cell drag_cell(const rovivev::patch::Patch& patch, Area area, std::span<const PlacedPanel> panels,
               std::uint32_t id, gui::Vec2 pointer, gui::Vec2 grab, gui::Vec2 origin, float zoom);

// Whether the pointer lies outside the input's own disc.
bool left_input(std::span<const PlacedPanel> panels, float zoom, std::uint64_t port,
                std::uint32_t module, gui::Vec2 pointer);

// The zoom one wheel step up or down from `zoom`, within the zoom range.
float zoom_step(float zoom, bool up);
// The largest scroll of an area along one axis.
float scroll_limit(float zoom, float extent, float size);

// The first legacy column that shows and the first free row below the
// modules there.
Cell default_spot(const rovivev::patch::Patch& patch, Area area,
                  std::span<const patch::Placed> layout, float area_left, float origin_x,
                  float zoom);

// The grid cell under a spot, for a paste (rounded down, limited to the grid).
Cell paste_cell(gui::Vec2 spot);

} // namespace kelplugin::editor::canvas
