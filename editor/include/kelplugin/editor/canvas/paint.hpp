#pragma once

// The painting passes of an area, in the order the canvas calls them: panel
// bodies, cables, the dragged cable, jacks and knob rings.

#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/panels.hpp"
#include "kelplugin/editor/patch/drawings.hpp"
#include "kelplugin/editor/patch/pictures.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "rovivev/lights.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelplugin::editor::canvas {

// What the passes read of one area in one frame.
struct AreaView {
    const rovivev::patch::Patch& patch;
    std::span<const PlacedPanel> panels;
    std::span<const CableCurve> curves;
    float zoom = 1.0f;
    gui::Rect area;
    MenuTarget target;          // under the pointer
    bool cable_drag = false;    // a cable end is being dragged in this area
    const Drag* drag = nullptr; // this area's drag
    bool show_cables = true;
    std::optional<std::uint64_t> selected_cable;
    const rovivev::Lights* lights = nullptr;
    std::span<const std::uint32_t> selection;
    std::optional<std::uint32_t> focused;
    std::uint64_t variation = 0; // whose knob values the faces show
    // The caches of own panels' pictures and native screens; none draws no
    // art and no screens.
    patch::Pictures* pictures = nullptr;
    patch::Drawings* drawings = nullptr;
    std::optional<gui::Vec2> pointer;
};

// Where a module's title was drawn this frame.
struct TitleRect {
    std::uint32_t module = 0;
    gui::Rect rect;
};

// A module's title: its name, else the short form of its kind.
std::string title(const rovivev::patch::ModuleInst& module);

// The centred name under a control at font size `size`, shortened to the
// rectangle's width; in `value` when highlighted, else in `label`. Nothing is
// drawn below zoom 0.55.
void caption(gui::Ui& ui, const gui::Painter& painter, gui::Rect rect, std::string_view text,
             bool highlighted, float zoom, float size);

// A colour with every channel, alpha included, scaled by f.
Color32 scaled(Color32 c, float f);

// The panel bodies: frames, fills, titles and faces.
std::vector<TitleRect> paint_panels(gui::Ui& ui, const AreaView& view);
// A legacy panel's texts, rules, boxes, lights and level bars.
void paint_legacy(const gui::Painter& painter, const PlacedPanel& panel,
                  const panels::Panel& legacy, float zoom, const rovivev::Lights* lights);
// The mix of `ring` (v 0) and `accent` (v 1) a legacy light shows.
Color32 light_color(float value);

void paint_cables(const gui::Painter& painter, const AreaView& view);
void paint_dragged_cable(const gui::Painter& painter, const AreaView& view,
                         std::optional<gui::Vec2> pointer);
// The jacks and knob rings; returns the hover text made on the way.
std::optional<std::string> paint_jacks(const gui::Painter& painter, const AreaView& view);
// The rings of a cable amount around a jack of radius r.
void amount_rings(const gui::Painter& painter, gui::Vec2 centre, float r, float amount, float zoom);
// The glow level of an output jack for its value, signal kind and module's scale.
float glow_level(float value, std::uint8_t signal, std::uint8_t scale);

// The hover text of a cable, when the pointer is over one and no other text
// was made.
std::optional<std::string> cable_text(const AreaView& view);

} // namespace kelplugin::editor::canvas
