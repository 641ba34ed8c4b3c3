// What lies under a point of an area.

#include "kelplugin/editor/canvas/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::canvas {

using rovivev::patch::Patch;

namespace {

// Projects the point onto the segment and holds the foot between its ends. For a segment from (0,
// 0) to (10, 0), the point (5, 3) is 3 away, and (14, 3) is held to the end and is 5 away. A
// segment of no length counts as its start point, which avoids dividing by zero.
float distance_to_segment(gui::Vec2 p, gui::Vec2 a, gui::Vec2 b) {
    const gui::Vec2 ab = b - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    float t = len2 > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return (p - (a + ab * t)).length();
}

// Measures against 24 straight pieces instead of the curve itself, starting from the first control
// point.
bool near_curve(const CableCurve& c, gui::Vec2 p, float within) {
    gui::Vec2 prev = c.points[0];
    for (int k = 1; k <= 24; ++k) {
        const gui::Vec2 next = curve_at(c.points, static_cast<float>(k) / 24.0f);
        if (distance_to_segment(p, prev, next) <= within)
            return true;
        prev = next;
    }
    return false;
}

bool wired(const Patch& patch, std::uint32_t module, std::uint64_t port) {
    return !ending_in(patch, module, false, port).empty();
}

// The target a single panel yields at the point, if any.
std::optional<MenuTarget> on_panel(const PlacedPanel& panel, float z, const Patch& patch,
                                   gui::Vec2 point, bool cable_drag) {
    const std::uint32_t id = panel.module->id;
    // While a cable is being dragged, an input's control or a knob accepts it over its whole face
    // plus a small margin, ahead of the jacks.
    if (cable_drag) {
        for (std::uint64_t i = 0; i < panel.ports.input_places.size(); ++i)
            if (const auto* c = panel.ports.input_places[i].control())
                if (on_screen(panel, c->rect, z).expand(2.0f * z).contains(point))
                    return MenuTarget{Jack{i, id, true}};
        for (const patch::PanelKnob& k : panel.ports.knobs)
            if (on_screen(panel, k.rect, z).expand(2.0f * z).contains(point))
                return MenuTarget{MenuTarget::Knob{id, k.param}};
    }

    std::optional<Jack> nearest;
    float best = 0.0f;
    // A later jack must be strictly nearer to replace the one found, so an input wins over an
    // output at the same distance.
    for (bool input : {true, false}) {
        const std::size_t count = input ? panel.ports.inputs.size() : panel.ports.outputs.size();
        for (std::uint64_t i = 0; i < count; ++i) {
            const patch::Place* place = place_of(panel, input, i);
            if (place != nullptr && place->off())
                continue;
            const JackSpot spot = jack_spot(panel, z, input, i);
            const float d = (point - spot.centre).length();
            // The cable list is only asked about jacks the point is near.
            if (d > spot.reach_wired || (nearest && d >= best))
                continue;
            // An input with a cable has the wider reach, which leaves room round its disc for the
            // amount drag. The early skip above relies on this reach being no smaller than the
            // plain one.
            const float reach = input && wired(patch, id, i) ? spot.reach_wired : spot.reach;
            if (d <= reach) {
                nearest = Jack{i, id, input};
                best = d;
            }
        }
    }
    if (nearest)
        return MenuTarget{*nearest};

    // The ring is only a target when a cable ends in the knob; without one the point falls through
    // to the cables and the panel body.
    for (const patch::PanelKnob& k : panel.ports.knobs)
        if ((point - ring_point(panel, k.rect, z)).length() <= 5.0f * z &&
            !ending_in(patch, id, true, k.param).empty())
            return MenuTarget{MenuTarget::Knob{id, k.param}};
    return std::nullopt;
}

} // namespace

// Goes over all panels for jacks and knobs first, then the cables, then the panel bodies, so a
// jack wins over a cable crossing it and a cable over the panel behind it. Panels are taken from
// the last to the first, so the later one wins where two overlap.
MenuTarget hit(std::span<const PlacedPanel> panels, float zoom, const Patch& patch,
               bool show_cables, std::span<const CableCurve> curves, gui::Vec2 origin,
               gui::Vec2 point, bool cable_drag) {
    for (auto p = panels.rbegin(); p != panels.rend(); ++p)
        if (auto t = on_panel(*p, zoom, patch, point, cable_drag))
            return *t;
    // The 4 pixels are on screen and don't grow with the zoom, so thin cables stay as easy to
    // catch when zoomed out.
    if (show_cables)
        for (const CableCurve& c : curves)
            if (near_curve(c, point, 4.0f))
                return MenuTarget{MenuTarget::Cable{c.index}};
    for (auto p = panels.rbegin(); p != panels.rend(); ++p)
        if (p->rect.contains(point))
            return MenuTarget{MenuTarget::Module{p->module->id}};
    // Empty canvas still gives a target, in canvas pixels, so a target of none in a frame means
    // that no point was tested.
    const gui::Vec2 spot = (point - origin) / zoom;
    return MenuTarget{MenuTarget::Spot{spot.x, spot.y}};
}

} // namespace kelplugin::editor::canvas
