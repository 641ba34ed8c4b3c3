// Panels, jacks and knob rings on the screen.

#include "kelplugin/editor/canvas/geometry.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

using rovivev::patch::Patch;

// Panels come out in layout order, but an entry whose module the patch lacks is dropped, so an
// index here need not match one in the layout. What remains has a non-null module, which panel_of
// relies on. That module is held by pointer, so the list is good only while the patch keeps it in
// place.
std::vector<PlacedPanel> placed_panels(const Patch& patch, std::span<const patch::Placed> layout,
                                       gui::Vec2 origin, float zoom) {
    std::vector<PlacedPanel> out;
    out.reserve(layout.size());
    for (const patch::Placed& p : layout) {
        const rovivev::patch::ModuleInst* m = patch.find(p.id);
        if (m == nullptr)
            continue;
        gui::Rect rect{origin + gui::Vec2{p.rect.left, p.rect.top} * zoom,
                       origin + gui::Vec2{p.rect.right, p.rect.bottom} * zoom};
        out.push_back({patch::ports(patch, *m), m, rect});
    }
    return out;
}

const PlacedPanel* panel_of(std::span<const PlacedPanel> panels, std::uint32_t module) {
    for (const PlacedPanel& p : panels)
        if (p.module->id == module)
            return &p;
    return nullptr;
}

gui::Rect on_screen(const PlacedPanel& panel, const patch::Rect& r, float zoom) {
    return {panel.rect.min + gui::Vec2{r.left, r.top} * zoom,
            panel.rect.min + gui::Vec2{r.right, r.bottom} * zoom};
}

// The result is a screen point to the right of the control, 3 units above its lower edge but at
// least 4 above the panel's. At zoom 2, a knob ending at y 50 in a panel ending at 60 gives
// min(44, 52), so 44.
gui::Vec2 ring_point(const PlacedPanel& panel, const patch::Rect& knob, float zoom) {
    gui::Rect s = on_screen(panel, knob, zoom);
    // Beside a tall slider the jack keeps clear of its cap.
    const float t = s.height() > 1.5f * s.width() ? 3.5f : 1.5f;
    return {s.max.x + t * zoom, std::min(s.max.y - 3.0f * zoom, panel.rect.max.y - 4.0f * zoom)};
}

const patch::Place* place_of(const PlacedPanel& panel, bool input, std::uint64_t port) {
    const auto& places = input ? panel.ports.input_places : panel.ports.output_places;
    return port < places.size() ? &places[port] : nullptr;
}

// Starts from a plain jack's sizes and the panel's lower left corner, which is what a port without
// a place gets. With a jack radius of 4 at zoom 2, the radius is 8, the reach 13 and the wired
// reach 16.
JackSpot jack_spot(const PlacedPanel& panel, float zoom, bool input, std::uint64_t port) {
    const float size = panel.ports.jack_radius;
    JackSpot spot;
    spot.centre = {panel.rect.min.x, panel.rect.max.y};
    spot.radius = size * zoom;
    spot.reach = (size + 2.5f) * zoom;
    spot.reach_wired = (size + 4.0f) * zoom;
    const patch::Place* place = place_of(panel, input, port);
    if (place == nullptr)
        return spot;
    if (const auto* at = place->at()) {
        spot.centre = panel.rect.min + gui::Vec2{at->x, at->y} * zoom;
    } else if (const auto* c = place->control()) {
        // A row of buttons has its jack below the lower right corner, held 4 units inside the
        // panel; other controls use the ring point.
        if (c->buttons) {
            gui::Rect s = on_screen(panel, c->rect, zoom);
            spot.centre = {s.max.x - 1.5f * zoom,
                           std::min(s.max.y + 4.5f * zoom, panel.rect.max.y - 4.0f * zoom)};
        } else {
            spot.centre = ring_point(panel, c->rect, zoom);
        }
        // Jacks on controls have fixed sizes that replace those taken from the panel's jack
        // radius.
        spot.radius = 3.0f * zoom;
        spot.reach = 5.0f * zoom;
        spot.reach_wired = 7.0f * zoom;
        spot.control = c;
    }
    return spot;
}

} // namespace kelplugin::editor::canvas
