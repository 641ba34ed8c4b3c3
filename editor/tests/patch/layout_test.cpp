// Panels on an area's grid: laying an area out and inserting a module at a
// cell, by cases and over seeded random areas.

#include "kelplugin/editor/patch/layout.hpp"
#include "kelplugin/editor/patch/ports.hpp"
#include "native_kinds.hpp"
#include "panel_specs.hpp"

#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace kelplugin::editor::patch;
using rovivev::patch::Area;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

namespace {

// Checks `layout`, which turns an area's modules into pixel rectangles, and `insert`, which puts a
// module at a cell and moves others down to make room. Tests with fixed cases pin exact positions;
// the random ones check rules that must hold for whatever area comes up. Horizontal places are
// counted in units, 17 to a column of 258 pixels, and vertical ones in rows of 15 pixels. Tests
// that use the wide native kind create a WideKind first, since its spec is looked up by name.
std::uint32_t add(Patch& p, std::string_view kind, std::uint16_t x, std::uint8_t row,
                  Area area = Area::voice) {
    return p.add_module(panel_specs::catalogue(kind), area, x, row, "M");
}

// An id that is missing records a failure and yields an empty rectangle, so the test runs on and
// reports its other expectations too.
Rect rect_of(const std::vector<Placed>& placed, std::uint32_t id) {
    for (const Placed& p : placed)
        if (p.id == id)
            return p.rect;
    ADD_FAILURE() << "module " << id << " not laid out";
    return {};
}

// The id must be in the patch, as the result of `find` is used unchecked.
std::uint8_t row(const Patch& p, std::uint32_t id) {
    return p.find(id)->row();
}

// A compiled kind whose own panel is 400 pixels wide and 50 high.
struct WideKind {
    using Kind = native_kinds::Kind<11>;
    native_kinds::Registered reg;
    WideKind() {
        Kind::spec_text = R"({"module": "native/GeoTest/Wide", "params": []})";
        Kind::panel_text = R"({"width": 400, "height": 50})";
        reg.add(Kind::table());
    }
    // The lookup's result is dereferenced at once, so a WideKind must have registered the kind
    // before this is called.
    static const rovivev::spec::Spec& spec() {
        return native_host::native("native/GeoTest/Wide")->spec();
    }
};

} // namespace

TEST(Layout, PanelsPushedBelowEarlierOnes) {
    Patch p;
    const std::uint32_t a = add(p, "kel/VCO", 0, 0);
    const std::uint32_t b = add(p, "kel/VCO", 0, 0);
    const std::uint32_t fx = add(p, "kel/VCO", 0, 0, Area::fx);
    const float h = height_of(p, *p.find(a));
    std::vector<Placed> voice = layout(p, Area::voice);
    ASSERT_EQ(voice.size(), 2u);
    // Both modules ask for the same cell. The first keeps 0 to h; the second starts one pixel
    // below it, at h + 1, and ends at 2h + 1. The fx module at that cell pushes neither, as each
    // area is laid out by itself.
    EXPECT_EQ(voice[0], (Placed{a, {0, 0, 255, h}}));
    EXPECT_EQ(voice[1], (Placed{b, {0, h + 1, 255, 2 * h + 1}}));
    EXPECT_EQ(layout(p, Area::fx), (std::vector<Placed>{{fx, {0, 0, 255, h}}}));

    // A module without a place lies at the top-left corner, below what is there.
    ModuleInst& loose = p.modules.emplace_back(ModuleInst{.kind = "kel/VCO", .id = 90});
    ASSERT_FALSE(loose.pos);
    EXPECT_EQ(rect_of(layout(p, Area::voice), 90).top, 2 * h + 2);

    // Beside each other nothing moves; the left edge is x × 258/17.
    Patch side;
    const std::uint32_t l = add(side, "kel/VCO", 0, 3);
    const std::uint32_t r = add(side, "kel/VCO", 17, 3);
    const std::uint32_t fine = add(side, "kel/VCO", 40, 30);
    std::vector<Placed> s = layout(side, Area::voice);
    // Row 3 starts at 3 × 15 = 45 pixels. The panels span 0 to 255 and 258 to 513, so they don't
    // meet and both keep their row.
    EXPECT_EQ(rect_of(s, l).top, 45.0f);
    EXPECT_EQ(rect_of(s, r), (Rect{258, 45, 513, 45 + h}));
    EXPECT_FLOAT_EQ(rect_of(s, fine).left, 40 * 258.0f / 17.0f);
}

TEST(Layout, WideOwnPanelsReachTheNextColumn) {
    WideKind wide;
    Patch p;
    const std::uint32_t w = p.add_module(WideKind::spec(), Area::voice, 0, 0, "W");
    const std::uint32_t next = add(p, "kel/VCO", 17, 0);
    const std::uint32_t far = add(p, "kel/VCO", 34, 0);
    std::vector<Placed> placed = layout(p, Area::voice);
    // The panel ends at 400, past the next column's start at 258, so that column's module drops to
    // 50 + 1 = 51. The column after it starts at 516 and is not touched.
    EXPECT_EQ(rect_of(placed, w), (Rect{0, 0, 400, 50}));
    EXPECT_EQ(rect_of(placed, next).top, 51.0f);
    EXPECT_EQ(rect_of(placed, far).top, 0.0f);
    EXPECT_EQ(span_of(p, *p.find(w)), 4); // ceil(51 / 15)
}

TEST(Insert, Cases) {
    Patch p;
    const std::uint32_t top = add(p, "kel/VCO", 0, 0); // rows 0 .. span
    const std::uint32_t lower = add(p, "kel/VCO", 0, 20);
    const std::uint32_t beside = add(p, "kel/VCO", 17, 2);
    const std::uint32_t moved = add(p, "kel/LFO", 34, 0);
    const std::uint8_t s_top = span_of(p, *p.find(top));
    const std::uint8_t s_moved = span_of(p, *p.find(moved));
    // The cases below aim at rows 1 and 2 and count on both lying inside the panel at the top.
    ASSERT_GT(s_top, 2);

    // Inside a taller panel of the column: below it; the panel below makes room.
    Patch a = p;
    insert(a, moved, 0, 1);
    // The panel at row 0 covers row 1 and starts above it, so it stays and the inserted module
    // goes below. `lower` moves only if the two spans together reach past row 20.
    EXPECT_EQ(row(a, moved), s_top);
    EXPECT_EQ(a.find(moved)->unit(), 0);
    EXPECT_EQ(row(a, top), 0);
    EXPECT_EQ(row(a, beside), 2);
    EXPECT_EQ(row(a, lower), std::max<unsigned>(20, s_top + s_moved));

    // At the top: everything of the column stacks below, in order.
    Patch b = p;
    insert(b, moved, 0, 0);
    EXPECT_EQ(row(b, moved), 0);
    // This panel starts at the wanted row itself, so it is pushed down, unlike in the case before,
    // where it started above.
    EXPECT_EQ(row(b, top), s_moved);
    EXPECT_EQ(row(b, lower), std::max<unsigned>(20, s_moved + s_top));

    // Half a column over: below the panels of both columns reaching into the
    // row, one after the other.
    Patch c = p;
    insert(c, moved, 8, 2);
    // Unit 8 is about 121 pixels, so the module meets both columns. Below `top` it would land at
    // row s_top, which is still inside `beside`, as that has the same span but starts at row 2. It
    // therefore goes on to 2 plus that span.
    EXPECT_EQ(row(c, moved), 2 + span_of(p, *p.find(beside)));
    EXPECT_EQ(row(c, beside), 2);
    EXPECT_EQ(row(c, top), 0);
    // The unit is kept as given and not drawn to the start of a column.
    EXPECT_EQ(c.find(moved)->x, std::optional<std::uint16_t>(8));

    // Next to the others nothing moves.
    Patch d = p;
    // Unit 51 is 774 pixels, right of where `beside` ends at 513.
    insert(d, moved, 51, 0);
    for (std::uint32_t id : {top, lower, beside})
        EXPECT_EQ(row(d, id), row(p, id));

    // The last row: the search ends there, and a pushed panel stays there.
    Patch e = p;
    e.find(lower)->set_place(0, 126);
    insert(e, moved, 0, 125);
    EXPECT_EQ(row(e, moved), 125);
    // Pushed below a module at row 125, `lower` is held at row 127, the last one. The next insert
    // ends at 127 as well, so on the last row panels may share a cell.
    EXPECT_EQ(row(e, lower), 127);
    insert(e, beside, 0, 127);
    EXPECT_EQ(row(e, beside), 127);

    // An unknown id changes nothing; the other area is apart.
    Patch f = p;
    insert(f, 999, 0, 0);
    EXPECT_EQ(f, p);
    const std::uint32_t fx = add(f, "kel/VCO", 0, 0, Area::fx);
    insert(f, fx, 0, 0);
    EXPECT_EQ(row(f, top), 0);
}

namespace {

// The list includes the wide native kind, so a WideKind must exist while random areas are made
// from it.
const std::string_view kinds[] = {"kel/VCO", "kel/LFO", "kel/Scope", "kel/Seq",
                                  "OscB",    "RandomB", "Name",      "native/GeoTest/Wide"};

// A seeded area: mixed heights and widths, some modules without a place.
Patch random_area(std::mt19937& rng, std::size_t n, unsigned max_row) {
    Patch p;
    std::uniform_int_distribution<std::size_t> kind(0, std::size(kinds) - 1);
    // Units run from 0 to 102, which gives the starts of seven columns and the places between
    // them, so panels often overlap two columns. The engine's numbers are fixed by the seed, but
    // the standard leaves the distributions' mapping to the library, so the tests can't rely on
    // particular positions.
    std::uniform_int_distribution<unsigned> unit(0, 17 * 6), r(0, max_row), odds(0, 9);
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view k = kinds[kind(rng)];
        const auto x = static_cast<std::uint16_t>(unit(rng));
        const auto at = static_cast<std::uint8_t>(r(rng));
        std::uint32_t id = 0;
        if (k == "Name") {
            // The name plate has no spec: a bare legacy module.
            for (const ModuleInst& m : p.modules)
                id = std::max(id, m.id);
            // Takes one more than the highest id in use, as this module doesn't go through
            // add_module, which returns an id for the others.
            ++id;
            p.modules.push_back(ModuleInst{.kind = "Name", .id = id, .type_id = 126});
            p.modules.back().set_place(x, at);
        } else {
            id = p.add_module(k.starts_with("native/") ? WideKind::spec()
                                                       : panel_specs::catalogue(k),
                              Area::voice, x, at, "M");
        }
        // About one module in ten loses its place. The comma keeps both resets under the `if`, so
        // row and unit go together.
        if (odds(rng) == 0)
            p.find(id)->pos.reset(), p.find(id)->x.reset();
    }
    return p;
}

// True when the two overlap from left to right; tops and bottoms are not looked at. Panels that
// only touch at an edge don't count: 0 to 255 and 258 to 513 are apart, 0 to 400 and 258 to 513
// are not.
bool beside(const Rect& a, const Rect& b) {
    return a.right > b.left && b.right > a.left;
}

} // namespace

TEST(Layout, RandomAreasNeverOverlap) {
    WideKind wide;
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        Patch p = random_area(rng, 30, 40);
        std::vector<Placed> placed = layout(p, Area::voice);
        ASSERT_EQ(placed.size(), p.modules.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const ModuleInst& m = *p.find(placed[i].id);
            const Rect& a = placed[i].rect;
            EXPECT_FLOAT_EQ(a.left, static_cast<float>(m.unit()) * unit_pixels);
            EXPECT_GE(a.top, static_cast<float>(m.row()) * row_pixels);
            bool pushed = a.top > static_cast<float>(m.row()) * row_pixels;
            bool rests = false;
            // Compares with the panels placed earlier in the list, which are the ones that can
            // have pushed this one.
            for (std::size_t j = 0; j < i; ++j) {
                const Rect& b = placed[j].rect;
                if (!beside(a, b))
                    continue;
                // Below an earlier panel by at least 1 pixel, or wholly above it.
                EXPECT_TRUE(a.top >= b.bottom + 1.0f || a.bottom <= b.top)
                    << "round " << round << ": " << placed[j].id << " and " << placed[i].id;
                // A pushed panel must rest exactly one pixel below some earlier one. Without this,
                // a layout that pushed panels too far down would still pass.
                rests = rests || a.top == b.bottom + 1.0f;
            }
            if (pushed) {
                EXPECT_TRUE(rests) << "round " << round << ": " << placed[i].id;
            }
        }
    }
}

TEST(Insert, RandomAreasMakeRoom) {
    WideKind wide;
    std::mt19937 rng(99);
    std::uniform_int_distribution<unsigned> unit(0, 17 * 6), r(0, 30);
    for (int round = 0; round < 40; ++round) {
        Patch p = random_area(rng, 12, 30);
        // Gives the modules without a place a cell, so that the rows before and after an insert
        // can be compared for all of them.
        for (ModuleInst& m : p.modules)
            if (!m.pos)
                m.set_place(0, 0);
        std::uniform_int_distribution<std::size_t> pick(0, p.modules.size() - 1);
        // The steps work on the same patch, so later inserts meet panels that earlier ones have
        // pushed.
        for (int step = 0; step < 8; ++step) {
            const std::uint32_t id = p.modules[pick(rng)].id;
            const auto x = static_cast<std::uint16_t>(unit(rng));
            const auto want = static_cast<std::uint8_t>(r(rng));
            const Patch before = p;
            const float left = static_cast<float>(x) * unit_pixels;
            // Only left and right matter here, as `beside` reads nothing else.
            const Rect moving{left, 0, left + width_of(p.find(id)->kind), 0};
            // Set when another panel in the way starts above the wanted row and reaches past it. A
            // panel at row 2 with a span of 4 covers rows 3 to 5; at row 2 it would be pushed, and
            // row 6 is free of it.
            bool covered = false;
            for (const ModuleInst& o : before.modules) {
                float ol = static_cast<float>(o.unit()) * unit_pixels;
                if (o.id != id && beside(moving, {ol, 0, ol + width_of(o.kind), 0}) &&
                    o.row() < want && o.row() + span_of(before, o) > want)
                    covered = true;
            }
            insert(p, id, x, want);

            const std::uint8_t t = row(p, id);
            // The module may land lower than asked, but only when the wanted row was covered.
            EXPECT_GE(t, want);
            if (!covered) {
                EXPECT_EQ(t, want) << "round " << round << " step " << step;
            }
            std::map<std::uint32_t, Rect> spans;
            for (const ModuleInst& m : p.modules) {
                const ModuleInst& old = *before.find(m.id);
                if (m.id != id) {
                    // An insert never moves another module up, and those that start above the
                    // landing row keep their row.
                    EXPECT_GE(m.row(), old.row());
                    if (old.row() < t) {
                        EXPECT_EQ(m.row(), old.row());
                    }
                }
                // Random areas may overlap from the start and the insert leaves what is above the
                // landing row as it was, so only modules from that row down must be clear of each
                // other.
                if (m.row() >= t) {
                    float l = static_cast<float>(m.unit()) * unit_pixels;
                    // These rectangles mix measures: left and right are pixels, top and bottom are
                    // rows. That works because the two directions are compared separately.
                    spans[m.id] = {l, static_cast<float>(m.row()), l + width_of(m.kind),
                                   static_cast<float>(m.row() + span_of(p, m))};
                }
            }
            for (auto i = spans.begin(); i != spans.end(); ++i)
                for (auto j = std::next(i); j != spans.end(); ++j)
                    EXPECT_FALSE(beside(i->second, j->second) && i->second.top < j->second.bottom &&
                                 j->second.top < i->second.bottom)
                        << "round " << round << " step " << step << ": " << i->first << " and "
                        << j->first;
        }
    }
}
