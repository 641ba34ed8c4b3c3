// Putting a module at a grid cell and making room below it.

#include "kelplugin/editor/patch/layout.hpp"

#include <algorithm>

namespace kelplugin::editor::patch {

namespace {

using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

// Unsigned like the rows in Span, so adding a height to a row doesn't wrap at 8 bits.
constexpr unsigned last_row = rovivev::patch::max_row;

// A panel's columns in pixels and its rows, bottom exclusive.
struct Span {
    ModuleInst* module = nullptr;
    float left = 0.0f;
    float right = 0.0f;
    unsigned top = 0;
    unsigned rows = 0;

    unsigned bottom() const { return top + rows; }
    bool beside(const Span& o) const { return right > o.left && o.right > left; }
};

// Unit and top are passed in rather than read from the module, so the inserted one can be measured
// at its new cell before it is placed.
Span span(const Patch& patch, ModuleInst& m, std::uint16_t unit, unsigned top) {
    float left = static_cast<float>(unit) * unit_pixels;
    return {&m, left, left + width_of(m.kind), top, span_of(patch, m)};
}

// The row t moved below every panel beside the module that starts above t
// and reaches into it; the last row ends the search.
unsigned free_row(const Span& moved, const std::vector<Span>& others, unsigned t) {
    // Each round moves t strictly down, so the search ends. With a panel on rows 3 to 7,
    // exclusive, t = 5 becomes 7 and is checked again. A panel starting exactly at t is left for
    // insert to push.
    while (t < last_row) {
        unsigned lowest = 0;
        for (const Span& o : others)
            if (moved.beside(o) && o.top < t && o.bottom() > t)
                lowest = std::max(lowest, std::min(o.bottom(), last_row));
        if (lowest == 0)
            break;
        t = lowest;
    }
    return t;
}

} // namespace

// Works out all rows on spans first and writes to the patch only at the end. Modules of other
// areas and those without a place are neither obstacles nor moved; an unknown id changes nothing.
void insert(Patch& patch, std::uint32_t id, std::uint16_t x, std::uint8_t row) {
    ModuleInst* m = patch.find(id);
    if (m == nullptr)
        return;
    x = std::min(x, rovivev::patch::max_unit);
    Span moved = span(patch, *m, x, 0);
    std::vector<Span> others;
    for (ModuleInst& o : patch.modules)
        if (o.id != id && o.area == m->area && o.pos)
            others.push_back(span(patch, o, o.unit(), o.row()));

    moved.top = free_row(moved, others, std::min<unsigned>(row, last_row));

    // Panels starting above the inserted one stay where they are; those at or below its row may be
    // pushed down.
    std::vector<Span> fixed{moved};
    std::vector<Span> rest;
    for (const Span& o : others)
        (o.top < moved.top ? fixed : rest).push_back(o);
    // Going from top to bottom lets a pushed panel push the next: with the new one on rows 4 to 7,
    // a two-row panel at 5 goes to 7 and one at 7 goes on to 9.
    std::stable_sort(rest.begin(), rest.end(), [](const Span& a, const Span& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });

    std::vector<std::pair<ModuleInst*, unsigned>> moves;
    for (Span o : rest) {
        unsigned r = o.top;
        for (;;) {
            unsigned lowest = 0;
            bool hit = false;
            for (const Span& f : fixed)
                if (o.beside(f) && f.top < r + o.rows && r < f.bottom()) {
                    lowest = std::max(lowest, f.bottom());
                    hit = true;
                }
            if (!hit)
                break;
            r = lowest;
            // Rows end here, so panels pushed this far share the last row and may overlap.
            if (r >= last_row) {
                r = last_row;
                break;
            }
        }
        if (r != o.top)
            moves.emplace_back(o.module, r);
        o.top = r;
        fixed.push_back(o);
    }

    // Only rows change for the pushed modules; they keep their unit.
    m->set_place(x, static_cast<std::uint8_t>(moved.top));
    for (auto [module, r] : moves)
        module->set_place(module->unit(), static_cast<std::uint8_t>(r));
}

} // namespace kelplugin::editor::patch
