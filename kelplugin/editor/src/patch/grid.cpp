/*
 * Places modules on the patch grid, counted in units across and rows down. One function looks for
 * a row where a clip fits between the modules already there, the other moves chosen modules as a
 * group. Both measure from the group's top-left corner and clamp to the grid's last unit and row.
 * Overlap is tested in pixels, because a module's width is not a number of units.
 */
#include "kelplugin/editor/patch/grid.hpp"

#include "rovivev/g2types.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kelplugin::editor::patch {

using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

// A known type gives its own height, raised to at least 1 so that a module always takes up room.
// Without a type id, or with an unknown one, the height is 3.
std::uint8_t rows_of(const ModuleInst& m) {
    if (m.type_id)
        if (auto t = rovivev::g2types::g2_type(*m.type_id))
            return std::max<std::uint8_t>(t->row.height, 1);
    return 3;
}

float width_of(const ModuleInst& m) {
    return width_of(m.kind);
}

float right_edge(const ModuleInst& m) {
    return static_cast<float>(m.unit()) * unit_pixels + width_of(m);
}

namespace {

struct Box {
    float x0, y0, x1, y1;
    // The comparisons are strict, so boxes that only touch do not overlap: a module at row 3 fits
    // right under one that fills rows 0 to 2.
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box box_at(const ModuleInst& m, float unit, float row) {
    return {unit * unit_pixels, row * row_pixels, unit * unit_pixels + width_of(m),
            (row + static_cast<float>(rows_of(m))) * row_pixels};
}

// The smallest x and the smallest row of the placed modules that `pick` takes;
// (0, 0) when none is placed.
template <class Pick>
std::pair<unsigned, unsigned> top_left(const std::vector<ModuleInst>& modules, Pick pick) {
    // Unit and row are minimised separately, so the corner may be no module's place: modules at
    // (5, 0) and (0, 4) give (0, 0).
    unsigned min_unit = 0, min_row = 0;
    bool placed = false;
    for (const ModuleInst& m : modules)
        if (pick(m) && m.pos) {
            min_unit = placed ? std::min<unsigned>(min_unit, m.unit()) : m.unit();
            min_row = placed ? std::min<unsigned>(min_row, m.row()) : m.row();
            placed = true;
        }
    return {min_unit, min_row};
}

} // namespace

// Searches downwards only, in the wanted column. When no row fits it returns the wanted row, which
// the caller cannot tell from a fit there.
std::uint8_t free_block(const Patch& patch, const Patch& clip, Area area, Cell place) {
    std::vector<Box> taken;
    for (const ModuleInst& m : patch.modules)
        if (m.area == area && m.pos)
            taken.push_back(box_at(m, m.unit(), m.row()));
    // The clip's modules keep their places relative to its top-left placed one,
    // as Patch::paste puts them.
    auto [min_unit, min_row] = top_left(clip.modules, [](const ModuleInst&) { return true; });
    for (unsigned row = place.row; row <= rovivev::patch::max_row; ++row) {
        bool fits = true;
        for (const ModuleInst& m : clip.modules) {
            unsigned u = place.x, r = row;
            if (m.pos) {
                // The subtraction cannot wrap, since the minimum was taken over these same placed
                // modules. Near the bottom the clamp pulls modules up: with 127 as the last row,
                // one 4 rows below the corner is tested at 127 when row 125 is tried.
                u = std::min<unsigned>(m.unit() - min_unit + place.x, rovivev::patch::max_unit);
                r = std::min<unsigned>(m.row() - min_row + row, rovivev::patch::max_row);
            }
            Box b = box_at(m, static_cast<float>(u), static_cast<float>(r));
            if (std::any_of(taken.begin(), taken.end(),
                            [&](const Box& t) { return t.overlaps(b); }))
                fits = false;
        }
        if (fits)
            return static_cast<std::uint8_t>(row);
    }
    return place.row;
}

bool move_group(Patch& patch, std::span<const std::uint32_t> ids, Cell place) {
    std::unordered_set<std::uint32_t> chosen(ids.begin(), ids.end());
    // Read before anything moves, as the offsets below need the old corner.
    auto [min_unit, min_row] =
        top_left(patch.modules, [&](const ModuleInst& m) { return chosen.contains(m.id); });
    bool moved = false;
    for (ModuleInst& m : patch.modules) {
        if (!chosen.contains(m.id) || !m.pos)
            continue;
        unsigned u = std::min<unsigned>(m.unit() - min_unit + place.x, rovivev::patch::max_unit);
        unsigned r = std::min<unsigned>(m.row() - min_row + place.row, rovivev::patch::max_row);
        // Compared after clamping, so a move that ends on the old place does not count.
        auto before = std::pair(m.pos, m.x);
        m.set_place(static_cast<std::uint16_t>(u), static_cast<std::uint8_t>(r));
        moved = moved || before != std::pair(m.pos, m.x);
    }
    return moved;
}

} // namespace kelplugin::editor::patch
