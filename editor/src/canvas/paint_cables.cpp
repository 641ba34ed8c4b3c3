// The cables of an area and the cable being dragged.

#include "kelplugin/editor/canvas/paint.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;
using theme::Role;

namespace {

// Draws the cables lying in an area and, separately, the one that follows the pointer; both end in
// the same flattening of a four-point curve into line segments. The two painters divide the work
// through the drag state of the view: paint_cables leaves out a cable whose end is being moved,
// and paint_dragged_cable draws it from the start of its stored curve. The target under the
// pointer decides which cables stand out and where a moved end snaps.
void stroke_curve(const gui::Painter& painter, const std::array<gui::Vec2, 4>& points,
                  gui::Stroke stroke) {
    std::array<gui::Vec2, 33> line;
    // Dividing by size() - 1 puts the samples on both ends of the curve: k = 0 gives 0, k = 8
    // gives 0.25 and k = 32 gives 1.
    for (std::size_t k = 0; k < line.size(); ++k)
        line[k] = curve_at(points, static_cast<float>(k) / (line.size() - 1));
    painter.polyline(line, stroke);
}

// The cables the pointer's jack or knob ring concerns.
std::vector<std::uint64_t> emphasised(const AreaView& view) {
    if (const auto* j = view.target.get<Jack>())
        return cables_at(view.patch.cables, *j);
    if (const auto* k = view.target.get<MenuTarget::Knob>())
        return ending_in(view.patch, k->module, true, k->param);
    return {};
}

const CableCurve* curve_of(const AreaView& view, std::uint64_t cable) {
    for (const CableCurve& c : view.curves)
        if (c.index == cable)
            return &c;
    return nullptr;
}

} // namespace

void paint_cables(const gui::Painter& painter, const AreaView& view) {
    const std::vector<std::uint64_t> h = emphasised(view);
    const auto* lifted = view.drag != nullptr ? view.drag->get<Drag::MoveEnd>() : nullptr;
    const auto* pointed = view.target.get<MenuTarget::Cable>();
    // Widths stop shrinking below zoom 0.6: at zoom 0.3 a plain cable is still 1.2 wide.
    const float w = std::max(view.zoom, 0.6f);
    for (const CableCurve& c : view.curves) {
        if (lifted != nullptr && lifted->cable == c.index)
            continue;
        const bool in_h = std::find(h.begin(), h.end(), c.index) != h.end();
        // With cables hidden, those of the pointed jack or knob still show. Being selected isn't
        // enough.
        if (!view.show_cables && !in_h)
            continue;
        const bool selected = view.selected_cable == c.index;
        if (selected || in_h || (pointed != nullptr && pointed->index == c.index))
            stroke_curve(painter, c.points,
                         {3.5f * w, selected ? theme::color(Role::accent_soft) : c.color});
        else
            stroke_curve(painter, c.points, {2.0f * w, scaled(c.color, 0.7f)});
    }
}

void paint_dragged_cable(const gui::Painter& painter, const AreaView& view,
                         std::optional<gui::Vec2> pointer) {
    if (!pointer || view.drag == nullptr)
        return;
    const float z = view.zoom;
    const float w = std::max(z, 0.6f);
    if (const auto* d = view.drag->get<Drag::NewCable>()) {
        const PlacedPanel* p = panel_of(view.panels, d->from.module);
        if (p == nullptr)
            return;
        const gui::Vec2 s = jack_spot(*p, z, d->from.input, d->from.port).centre;
        const auto& ports = d->from.input ? p->ports.inputs : p->ports.outputs;
        // A port beyond the panel's list takes the unknown signal instead of reading past the end.
        const std::uint8_t signal =
            d->from.port < ports.size() ? ports[d->from.port].signal : patch::unknown_signal;
        stroke_curve(painter, curve_between(s, *pointer, z), {2.0f * w, signal_color(signal)});
    } else if (const auto* m = view.drag->get<Drag::MoveEnd>()) {
        const CableCurve* c = curve_of(view, m->cable);
        if (c == nullptr)
            return;
        gui::Vec2 end = *pointer;
        Color32 color = c->color;
        const auto* jack = view.target.get<Jack>();
        const auto* knob = view.target.get<MenuTarget::Knob>();
        // An output jack gives no panel here, so a moved end snaps just to inputs and knob rings.
        const PlacedPanel* over = jack != nullptr && jack->input
                                      ? panel_of(view.panels, jack->module)
                                  : knob != nullptr ? panel_of(view.panels, knob->module)
                                                    : nullptr;
        if (over != nullptr && jack != nullptr) {
            end = jack_spot(*over, z, true, jack->port).centre;
        } else if (over != nullptr && knob != nullptr) {
            // If no knob matches, the end stays at the pointer and keeps the cable's own colour.
            for (const patch::PanelKnob& k : over->ports.knobs)
                if (k.param == knob->param)
                    end = ring_point(*over, k.rect, z);
        } else if ((*pointer - m->press).length() < 12.0f) {
            // Within 12 units of the press the end rests where it was, so a small slip doesn't
            // pull it off: a move of (5, 5) is about 7.1 long and stays, (9, 9) is about 12.7 and
            // lifts.
            end = c->points[3];
            color = theme::color(Role::accent_soft);
        } else {
            color = theme::color(Role::error);
        }
        stroke_curve(painter, curve_between(c->points[0], end, z), {3.5f * w, color});
    }
}

} // namespace kelplugin::editor::canvas
