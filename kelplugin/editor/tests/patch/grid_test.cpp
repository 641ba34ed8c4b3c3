// Placing modules: finding room for a block, and moving modules together.

#include "kelplugin/editor/patch/grid.hpp"
#include "view_fixture.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using rovivev::patch::Patch;
using view_test::Fixture;

namespace {

// Dereferences both the lookup and the place, so the id must name a module that is in the patch
// and placed.
std::array<std::uint8_t, 2> pos(const Patch& p, std::uint32_t id) {
    return *p.find(id)->pos;
}

} // namespace

TEST(FreeBlock, FirstRowWhereTheClipFits) {
    Fixture f;
    const Patch p = f.patch();
    const Patch one = p.extract(std::vector<std::uint32_t>{3});
    const Patch column = p.extract(std::vector<std::uint32_t>{1, 2}); // rows 0 and 4
    // The clip is held by reference, so the extracted patches above have to outlive the table.
    struct Case {
        const char* name;
        const Patch& clip;
        Area area;
        Cell place;
        std::uint8_t row;
    } cases[] = {
        {"free at once", one, Area::voice, {51, 0}, 0},
        {"the one free row between VCO1 and SVF1 is too few", one, Area::voice, {0, 0}, 7},
        {"a unit right still overlaps", one, Area::voice, {1, 0}, 7},
        {"a two-module block", column, Area::voice, {0, 0}, 7},
        {"the other area", column, Area::fx, {17, 0}, 0},
        {"under the FX module", one, Area::fx, {0, 0}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(free_block(p, c.clip, c.area, c.place), c.row) << c.name;

    Patch full = p;
    // Stacked every three rows from 7 to 124, the LFOs leave 127 as the first row with room. Once
    // that is taken too, the search has nowhere to go and gives back the wanted row 2.
    for (unsigned row = 7; row < 127; row += 3)
        full.add_module(f.spec("kel/LFO"), Area::voice, 0, static_cast<std::uint8_t>(row), "LFO");
    EXPECT_EQ(free_block(full, one, Area::voice, {0, 0}), 127) << "the last row";
    full.add_module(f.spec("kel/LFO"), Area::voice, 0, 127, "LFO");
    EXPECT_EQ(free_block(full, one, Area::voice, {0, 2}), 2) << "nowhere: the wanted row";
}

TEST(MoveGroup, MovesTogether) {
    Fixture f;
    Patch p = f.patch();
    // The corner takes its unit from module 2 and its row from module 3, so neither lands on (20,
    // 10) itself: module 2 stays 4 rows below the corner and module 3 stays 17 units to its right.
    EXPECT_TRUE(move_group(p, std::vector<std::uint32_t>{2, 3, 99}, {20, 10}));
    EXPECT_EQ(p.find(2)->unit(), 20);
    EXPECT_EQ(p.find(2)->row(), 14);
    EXPECT_EQ(p.find(3)->unit(), 37);
    EXPECT_EQ(p.find(3)->row(), 10);
    EXPECT_EQ(pos(p, 1), (std::array<std::uint8_t, 2>{0, 0}));
    // The same move again leaves both places as they are and so reports no change; an empty
    // selection touches no module.
    EXPECT_FALSE(move_group(p, std::vector<std::uint32_t>{2, 3}, {20, 10}));
    EXPECT_FALSE(move_group(p, std::vector<std::uint32_t>{}, {0, 0}));
}
