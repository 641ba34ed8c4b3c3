// Placing modules: finding room for a block, and moving modules together.

#include "kelplugin/editor/patch/grid.hpp"
#include "kelplugin/editor/patch/layout.hpp"
#include "view_fixture.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using rovivev::patch::Patch;
using view_test::Fixture;

namespace {

// Checks row search and group moves on small patches built in memory. The search result is tested
// against a second, slower judgement made from the laid-out panel rectangles: the row found must
// be clear and each row tried before it must not be. Other tests pin down the edge cases by
// number. Modules read through the position helper must exist and have a place, as neither is
// checked.
std::array<std::uint8_t, 2> pos(const Patch& p, std::uint32_t id) {
    return *p.find(id)->pos;
}

// Whether the clip, its top-left module put at (x, row), leaves every panel of
// the area at least one row clear below and above.
bool clear_at(const Patch& patch, const Patch& clip, Area area, std::uint16_t x, int row) {
    Patch placed = patch;
    Patch moved = clip;
    const std::uint32_t first = placed.modules.empty() ? 1 : placed.modules.back().id + 1;
    std::uint16_t left = 65535;
    std::uint8_t top = 255;
    // The clip's top-left corner is the smallest unit and the smallest row taken separately, so it
    // may come from two different modules.
    for (const auto& m : moved.modules) {
        left = std::min(left, m.unit());
        top = std::min(top, m.row());
    }
    std::vector<Rect> others;
    for (const Placed& p : layout(patch, area))
        others.push_back(p.rect);
    std::uint32_t id = first;
    for (auto m : moved.modules) {
        m.id = id++;
        m.area = area;
        m.set_place(static_cast<std::uint16_t>(m.unit() - left + x),
                    static_cast<std::uint8_t>(m.row() - top + row));
        // Each module is laid out in a patch of its own, so its rectangle does not depend on the
        // others. The modules are therefore judged one by one and the gaps between them count as
        // free, which matches free_block only for a clip without such gaps.
        Patch alone;
        alone.modules.push_back(m);
        for (const Placed& b : layout(alone, area))
            for (const Rect& o : others)
                if (b.rect.left < o.right && o.left < b.rect.right &&
                    b.rect.top < std::ceil((o.bottom + 1.0f) / 15.0f) * 15.0f &&
                    o.top < std::ceil((b.rect.bottom + 1.0f) / 15.0f) * 15.0f)
                    return false;
    }
    return true;
}

} // namespace

TEST(FreeBlock, FirstRowWhereTheClipFits) {
    Fixture f;
    const Patch p = f.patch();
    const Patch one = p.extract(std::vector<std::uint32_t>{3});
    struct Case {
        const char* name;
        Area area;
        Cell place;
    } cases[] = {
        {"free at once", Area::voice, {51, 0}},    {"below the first column", Area::voice, {0, 0}},
        {"a unit right", Area::voice, {1, 0}},     {"the other column", Area::voice, {17, 2}},
        {"under the FX module", Area::fx, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::uint8_t row = free_block(p, one, c.area, c.place);
        EXPECT_TRUE(clear_at(p, one, c.area, c.place.x, row)) << c.name;
        // No earlier row may fit, which proves that the row found is the first and not just a free
        // one.
        for (int r = c.place.row; r < row; ++r)
            EXPECT_FALSE(clear_at(p, one, c.area, c.place.x, r)) << c.name << " row " << r;
    }
    EXPECT_EQ(free_block(p, one, Area::voice, {51, 0}), 0);
    EXPECT_EQ(free_block(p, one, Area::voice, {0, 130}), 130) << "beyond the grid";
    EXPECT_EQ(free_block(Patch{}, one, Area::voice, {0, 9}), 9) << "an empty area";
    EXPECT_EQ(free_block(p, Patch{}, Area::voice, {0, 9}), 9) << "an empty block";

    Patch full = p;
    // Fills the first column from row 8 down to row 125 in steps of 3, so no gap is left for
    // another LFO. The wanted row then comes back unchanged, although it is not free.
    for (unsigned row = 8; row < 128; row += 3)
        full.add_module(f.spec("kel/LFO"), Area::voice, 0, static_cast<std::uint8_t>(row), "LFO");
    EXPECT_EQ(free_block(full, one, Area::voice, {0, 2}), 2) << "nowhere: the wanted row";
}

TEST(FreeBlock, StackedModulesFormOneTallCell) {
    Fixture f;
    Patch area;
    const auto a = area.add_module(f.spec("kel/LFO"), Area::voice, 0, 0, "A");
    area.add_module(f.spec("kel/LFO"), Area::voice, 0, 40, "B");
    // Relies on ids being handed out one after another, so that a + 1 is the second module.
    const Patch column = area.extract(std::vector<std::uint32_t>{a, a + 1});
    Patch target;
    target.add_module(f.spec("kel/LFO"), Area::voice, 0, 20, "Between");
    // The block spans rows 0 to past 40, so the module at row 20 pushes it below.
    EXPECT_GT(free_block(target, column, Area::voice, {0, 0}), 20);
    EXPECT_EQ(free_block(target, column, Area::voice, {17, 0}), 0);
}

TEST(FreeBlock, ModulesWithoutAPlaceTakeNoRoom) {
    Fixture f;
    Patch area;
    area.add_module(f.spec("kel/LFO"), Area::voice, 17, 0, "Beside");
    const auto loose = area.add_module(f.spec("kel/LFO"), Area::voice, 0, 0, "Loose");
    // Only the column place is removed; the module stays in the patch and is still drawn.
    area.find(loose)->pos.reset();
    Patch source;
    const auto a = source.add_module(f.spec("kel/LFO"), Area::voice, 0, 0, "A");
    const Patch block = source.extract(std::vector<std::uint32_t>{a});
    // The unplaced module is laid out at the top left, where the block goes.
    ASSERT_FALSE(layout(area, Area::voice).empty());
    EXPECT_EQ(free_block(area, block, Area::voice, {0, 0}), 0);
    EXPECT_GT(free_block(area, block, Area::voice, {17, 0}), 0) << "the placed one still counts";
}

TEST(MoveGroup, MovesTogether) {
    Fixture f;
    Patch p = f.patch();
    // The group's top-left corner goes to {20, 10} and the offsets inside it stay: module 2 begins
    // four rows lower and module 3 17 units further right, giving (20, 14) and (37, 10). The
    // unknown id 99 is passed over without failing the move.
    EXPECT_TRUE(move_group(p, std::vector<std::uint32_t>{2, 3, 99}, {20, 10}));
    EXPECT_EQ(p.find(2)->unit(), 20);
    EXPECT_EQ(p.find(2)->row(), 14);
    EXPECT_EQ(p.find(3)->unit(), 37);
    EXPECT_EQ(p.find(3)->row(), 10);
    EXPECT_EQ(pos(p, 1), (std::array<std::uint8_t, 2>{0, 0}));
    // The group already stands there, so nothing moves and the answer is false, as it is for an
    // empty list.
    EXPECT_FALSE(move_group(p, std::vector<std::uint32_t>{2, 3}, {20, 10}));
    EXPECT_FALSE(move_group(p, std::vector<std::uint32_t>{}, {0, 0}));
}
