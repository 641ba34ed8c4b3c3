/*
 * Measures module panels on the grid, finds the row where a block of modules fits, and moves a
 * chosen group as one piece. move_group takes the group out of a copy of the patch and hands that
 * copy and the extracted block to free_block. free_block turns the rectangles from layout into row
 * and pixel spans and tries rows downwards from the wanted one. The row it returns applies to the
 * whole group, so the modules keep their distances from one another unless a coordinate is capped.
 */
#include "kelplugin/editor/patch/grid.hpp"

#include "rovivev/g2types.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kelplugin::editor::patch {

using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

// A type listed with height 0 still counts as one row; a module without a known type counts as
// three.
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

// The smallest x and the smallest row of the placed modules that `pick` takes;
// (0, 0) when none is placed.
template <class Pick>
std::pair<unsigned, unsigned> top_left(const std::vector<ModuleInst>& modules, Pick pick) {
    unsigned min_unit = 0, min_row = 0;
    // Without this flag the starting zeros would win the minimum: modules at units 4 and 7 must
    // give 4, not 0.
    bool placed = false;
    for (const ModuleInst& m : modules)
        if (pick(m) && m.pos) {
            min_unit = placed ? std::min<unsigned>(min_unit, m.unit()) : m.unit();
            min_row = placed ? std::min<unsigned>(min_row, m.row()) : m.row();
            placed = true;
        }
    return {min_unit, min_row};
}

// A block of grid space: pixels across, rows down, both half-open.
struct Span {
    float x0, x1;
    int top, bottom;
    // Moves this span down by `down` rows before comparing. Edges that only touch don't overlap:
    // rows 0 to 3 moved down 3 clear a span that ends at row 3.
    bool overlaps(const Span& o, int down) const {
        return x0 < o.x1 && o.x0 < x1 && top + down < o.bottom && o.top < bottom + down;
    }
};

int row_of(float y) {
    return static_cast<int>(std::floor(y / row_pixels));
}
// Exclusive end row, counting the one-pixel gap that layout keeps under a panel.
int end_row_of(float y) {
    return static_cast<int>(std::ceil((y + 1.0f) / row_pixels));
}

} // namespace

std::uint8_t free_block(const Patch& patch, const Patch& clip, Area area, Cell place) {
    // Only modules that have a place occupy the grid.
    std::vector<Span> taken;
    for (const Placed& p : layout(patch, area)) {
        const ModuleInst* m = patch.find(p.id);
        if (m == nullptr || !m->pos)
            continue;
        // Layout may draw a panel below its stored row, so the span runs from the stored row to
        // the drawn end.
        taken.push_back({p.rect.left, p.rect.right, std::min(row_of(p.rect.top), int{m->row()}),
                         end_row_of(p.rect.bottom)});
    }

    Patch block = clip;
    // layout skips modules of other areas, so the copy is put wholly into the target area first.
    for (ModuleInst& m : block.modules)
        m.area = area;
    const std::vector<Placed> laid = layout(block, area);
    const unsigned left = top_left(block.modules, [](const ModuleInst&) { return true; }).first;
    int block_top = 0;
    for (std::size_t i = 0; i < laid.size(); ++i)
        block_top =
            i == 0 ? row_of(laid[i].rect.top) : std::min(block_top, row_of(laid[i].rect.top));
    // Signed, because the block may move left: from unit 9 to unit 4 is a shift of -5 units.
    const float shift = (static_cast<float>(place.x) - static_cast<float>(left)) * unit_pixels;

    std::vector<Span> cells;
    for (const Placed& p : laid) {
        Span cell{p.rect.left + shift, p.rect.right + shift, row_of(p.rect.top) - block_top,
                  end_row_of(p.rect.bottom) - block_top};
        // Panels stacked in one column become one tall cell.
        for (auto it = cells.begin(); it != cells.end();) {
            // Merging also fills the rows between stacked panels, so an existing module can't end
            // up inside the block's own gap.
            if (it->x0 < cell.x1 && cell.x0 < it->x1) {
                cell = {std::min(cell.x0, it->x0), std::max(cell.x1, it->x1),
                        std::min(cell.top, it->top), std::max(cell.bottom, it->bottom)};
                it = cells.erase(it);
            } else {
                ++it;
            }
        }
        cells.push_back(cell);
    }

    if (place.row >= 128 || cells.empty() || taken.empty())
        return place.row;
    auto fits = [&](int row) {
        for (const Span& c : cells)
            for (const Span& t : taken)
                if (c.overlaps(t, row))
                    return false;
        return true;
    };
    // The last row is tried after the loop. If that fails too, the wanted row comes back even
    // though it overlaps.
    for (int row = place.row; row < rovivev::patch::max_row; ++row)
        if (fits(row))
            return static_cast<std::uint8_t>(row);
    return fits(rovivev::patch::max_row) ? rovivev::patch::max_row : place.row;
}

bool move_group(Patch& patch, std::span<const std::uint32_t> ids, Cell place) {
    std::unordered_set<std::uint32_t> chosen(ids.begin(), ids.end());
    auto in_group = [&](const ModuleInst& m) { return chosen.contains(m.id) && m.pos; };
    const auto first = std::find_if(patch.modules.begin(), patch.modules.end(), in_group);
    if (first == patch.modules.end())
        return false;
    const Area area = first->area;
    auto [left, top] = top_left(patch.modules, in_group);

    // The group must not count as an obstacle to itself, or a short move would collide with its
    // old place.
    Patch rest = patch;
    std::erase_if(rest.modules, [&](const ModuleInst& m) { return chosen.contains(m.id); });
    const Patch block = patch.extract(ids);
    const unsigned row = free_block(rest, block, area, place);

    bool moved = false;
    for (ModuleInst& m : patch.modules) {
        if (!in_group(m))
            continue;
        // left is the group's minimum, so the subtraction can't go below zero: units 3 and 5
        // placed at 10 become 10 and 12. The cap comes before the narrowing cast, which would
        // otherwise wrap.
        const unsigned u = std::min<unsigned>(m.unit() - left + place.x, 65535);
        const unsigned r = std::min<unsigned>(m.row() - top + row, 255);
        const std::uint16_t before_unit = m.unit();
        const std::uint8_t before_row = m.row();
        m.set_place(static_cast<std::uint16_t>(u), static_cast<std::uint8_t>(r));
        // Compares what the module holds after set_place, so a group put back on its own cells
        // reports no move.
        moved = moved || m.unit() != before_unit || m.row() != before_row;
    }
    return moved;
}

} // namespace kelplugin::editor::patch
