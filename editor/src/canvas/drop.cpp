// Where a dragged module or group lands.

#include "kelplugin/editor/canvas/geometry.hpp"

#include "rovivev/g2types.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::canvas {

using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

namespace {

// Rounds to the nearest unit and clamps while the value is still a float, because casting a
// negative or too large float to an unsigned integer is undefined. Anything left of the area gives
// 0.
std::uint16_t unit_at(float x) {
    float u = std::round(x / patch::unit_pixels);
    return static_cast<std::uint16_t>(std::clamp(u, 0.0f, 2175.0f));
}

std::uint8_t row_at(float y) {
    float r = std::round(y / patch::row_pixels);
    return static_cast<std::uint8_t>(std::clamp(r, 0.0f, 127.0f));
}

// Pairs a module's stored rows with its laid-out rectangle: drop_cell orders and compares by the
// rectangle, but limits the result by the rows.
struct Candidate {
    std::uint8_t top = 0;
    std::uint8_t bottom = 0;
    patch::Rect rect;
};

} // namespace

// The first row under the module, its own row plus its span. The sum is taken as int and capped at
// 255 so that the cast can't wrap round to a small row.
std::uint8_t bottom_row(const Patch& patch, const ModuleInst& m) {
    return static_cast<std::uint8_t>(std::min(255, m.row() + patch::span_of(patch, m)));
}

// Snaps the point to a column, gathers the modules of the area that share some of the width there,
// and fits the row between the neighbours above and below the point.
Cell drop_cell(const Patch& patch, std::span<const patch::Placed> layout, Area area, bool moving,
               std::uint32_t id, gui::Vec2 point, float width) {
    const std::uint16_t x = unit_at(point.x);
    const float left = static_cast<float>(x) * patch::unit_pixels;
    const float right = left + width;
    std::vector<Candidate> candidates;
    for (const patch::Placed& p : layout) {
        // A module being moved is still in the layout at its old place and would otherwise count
        // as its own neighbour.
        if (moving && p.id == id)
            continue;
        // Strict comparisons, so a panel that only touches the dropped one's side edge doesn't
        // hold it back.
        if (!(p.rect.right > left && p.rect.left < right))
            continue;
        const ModuleInst* m = patch.find(p.id);
        if (m == nullptr || m->area != area || !m->pos)
            continue;
        candidates.push_back({m->row(), bottom_row(patch, *m), p.rect});
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.rect.top < b.rect.top; });
    std::uint8_t row = row_at(point.y);
    // A neighbour counts as below when its middle lies under the point. For a panel from 100 to
    // 200, a point at 140 goes before it and a point at 160 goes after it.
    auto below = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
        return (c.rect.top + c.rect.bottom) / 2.0f > point.y;
    });
    if (below != candidates.end()) {
        if (below != candidates.begin())
            row = std::max(row, std::prev(below)->bottom);
        // Applied after the limit from above, so the lower neighbour's top wins when the gap has
        // no room: a wanted row of 5 between a bottom of 7 and a top of 6 gives 7, then 6.
        row = std::min(row, below->top);
    } else {
        for (const Candidate& c : candidates)
            row = std::max(row, c.bottom);
    }
    return {x, row};
}

std::optional<SpliceSpot> splice_at(const Patch& patch, std::span<const PlacedPanel> panels,
                                    std::uint32_t dragged, gui::Vec2 pointer) {
    for (const PlacedPanel& p : panels) {
        if (p.module->id == dragged || !p.rect.contains(pointer))
            continue;
        // The first panel under the pointer decides: when it allows no splice, none of the later
        // ones is tried.
        if (!patch.splice_plan(dragged, p.module->id))
            return std::nullopt;
        const ModuleInst& m = *p.module;
        const std::uint16_t x = m.pos ? m.unit() : 0;
        const std::uint8_t row = std::min<std::uint8_t>(127, bottom_row(patch, m));
        return SpliceSpot{m.id, {x, row}};
    }
    return std::nullopt;
}

// Nothing is returned for a selection of fewer than two or one without the dragged module;
// end_module then treats the drag as that of a single module.
std::optional<std::vector<std::uint32_t>> moved_with(std::span<const std::uint32_t> selection,
                                                     std::uint32_t dragged) {
    if (selection.size() < 2 ||
        std::find(selection.begin(), selection.end(), dragged) == selection.end())
        return std::nullopt;
    return std::vector<std::uint32_t>(selection.begin(), selection.end());
}

std::vector<std::uint32_t> caught(std::span<const PlacedPanel> panels, gui::Rect sel) {
    std::vector<std::uint32_t> out;
    for (const PlacedPanel& p : panels) {
        const gui::Rect& r = p.rect;
        // Edges count, so a panel that merely touches the rectangle is caught.
        if (!(r.max.y >= sel.min.y && r.max.x >= sel.min.x && sel.max.x >= r.min.x &&
              sel.max.y >= r.min.y))
            continue;
        if (p.module->type_id)
            if (auto t = rovivev::g2types::g2_type(*p.module->type_id); t && t->row.is_label())
                continue;
        out.push_back(p.module->id);
    }
    return out;
}

// Returns the cell of the group's top left corner, not the anchor's. With the anchor at unit 6,
// row 4, the corner at unit 2, row 1 and the point at unit 10, row 9, the result is unit 6, row 6.
// Members without a position are left out, and an anchor among them gives nothing.
std::optional<Cell> group_place(std::span<const ModuleInst> modules,
                                std::span<const std::uint32_t> group, std::uint32_t anchor,
                                gui::Vec2 point) {
    struct At {
        std::uint32_t id;
        int x;
        int row;
    };
    std::vector<At> members;
    for (const ModuleInst& m : modules)
        if (m.pos && std::find(group.begin(), group.end(), m.id) != group.end())
            members.push_back({m.id, m.unit(), m.row()});
    auto a =
        std::find_if(members.begin(), members.end(), [&](const At& m) { return m.id == anchor; });
    if (a == members.end())
        return std::nullopt;
    const int x = unit_at(point.x);
    const int row = row_at(point.y);
    int corner_x = a->x, corner_row = a->row;
    for (const At& m : members) {
        corner_x = std::min(corner_x, m.x);
        corner_row = std::min(corner_row, m.row);
    }
    // Held at zero before the cast, since an anchor dropped near the top or left edge can put the
    // corner at a negative cell.
    return Cell{static_cast<std::uint16_t>(std::max(0, x - (a->x - corner_x))),
                static_cast<std::uint8_t>(std::max(0, row - (a->row - corner_row)))};
}

Cell drag_cell(const Patch& patch, Area area, std::span<const PlacedPanel> panels, std::uint32_t id,
               gui::Vec2 pointer, gui::Vec2 grab, gui::Vec2 origin, float zoom) {
    // Taking off the grab offset gives the panel's corner on screen; origin and zoom then turn it
    // into canvas pixels. A pointer at 300, grab 20, origin 80 and zoom 2 give 100.
    const gui::Vec2 point = (pointer - grab - origin) / zoom;
    const PlacedPanel* p = panel_of(panels, id);
    const float width = p != nullptr ? patch::width_of(p->module->kind) : patch::module_pixels;
    return drop_cell(patch, patch::layout(patch, area), area, true, id, point, width);
}

// True when the pointer is outside the jack's disc. The cursor and cable_drag_start both ask this,
// so the icon agrees with what a drag from there does.
bool left_input(std::span<const PlacedPanel> panels, float zoom, std::uint64_t port,
                std::uint32_t module, gui::Vec2 pointer) {
    const PlacedPanel* p = panel_of(panels, module);
    if (p == nullptr)
        return false;
    const JackSpot spot = jack_spot(*p, zoom, true, port);
    return (pointer - spot.centre).length() > spot.radius;
}

} // namespace kelplugin::editor::canvas
