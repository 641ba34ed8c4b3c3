// Placing modules: pushing a column down, finding room for a block, and
// moving modules together.

#include "kelplugin/editor/patch/grid.hpp"
#include "view_fixture.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using rovivev::patch::Patch;
using view_test::Fixture;

namespace {

std::array<std::uint8_t, 2> pos(const Patch& p, std::uint32_t id) {
    return *p.find(id)->pos;
}

} // namespace

TEST(Insert, PushesOverlappedModulesOfTheColumnDown) {
    Fixture f;
    struct Case {
        const char* name;
        std::uint32_t id;
        Cell place;
        std::vector<std::pair<std::uint32_t, std::array<std::uint8_t, 2>>> after;
    } cases[] = {
        // VCO1 rows 0..2, SVF1 rows 4..6 in column 0.
        {"onto the top", 3, {0, 0}, {{3, {0, 0}}, {1, {0, 3}}, {2, {0, 6}}}},
        {"into the gap", 3, {0, 3}, {{3, {0, 3}}, {1, {0, 0}}, {2, {0, 6}}}},
        {"overlapping the one above", 3, {0, 2}, {{3, {0, 2}}, {1, {0, 5}}, {2, {0, 8}}}},
        {"below everything", 3, {0, 20}, {{3, {0, 20}}, {1, {0, 0}}, {2, {0, 4}}}},
        {"off the column", 3, {5, 0}, {{3, {0, 0}}, {1, {0, 3}}, {2, {0, 6}}}},
        {"a legacy module five rows high", 4, {0, 0}, {{4, {0, 0}}, {1, {0, 5}}, {2, {0, 8}}}},
        {"the FX area is apart", 257, {0, 0}, {{257, {0, 0}}, {1, {0, 0}}, {2, {0, 4}}}},
        {"near the last row", 3, {0, 126}, {{3, {0, 126}}, {1, {0, 0}}}},
    };
    for (const Case& c : cases) {
        Patch p = f.patch();
        EXPECT_TRUE(insert(p, c.id, c.place)) << c.name;
        for (const auto& [id, place] : c.after)
            EXPECT_EQ(pos(p, id), place) << c.name << ", module " << id;
    }
    Patch p = f.patch();
    p.find(2)->set_place(0, 126);
    insert(p, 3, {0, 125});
    EXPECT_EQ(pos(p, 2), (std::array<std::uint8_t, 2>{0, 127}));
    EXPECT_FALSE(insert(p, 99, {0, 0}));
}

TEST(FreeBlock, FirstRowWhereTheClipFits) {
    Fixture f;
    const Patch p = f.patch();
    const Patch one = p.extract(std::vector<std::uint32_t>{3});
    const Patch column = p.extract(std::vector<std::uint32_t>{1, 2}); // rows 0 and 4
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
    for (unsigned row = 7; row < 127; row += 3)
        full.add_module(f.spec("kel/LFO"), Area::voice, 0, static_cast<std::uint8_t>(row), "LFO");
    EXPECT_EQ(free_block(full, one, Area::voice, {0, 0}), 127) << "the last row";
    full.add_module(f.spec("kel/LFO"), Area::voice, 0, 127, "LFO");
    EXPECT_EQ(free_block(full, one, Area::voice, {0, 2}), 2) << "nowhere: the wanted row";
}

TEST(MoveGroup, MovesTogether) {
    Fixture f;
    Patch p = f.patch();
    EXPECT_TRUE(move_group(p, std::vector<std::uint32_t>{2, 3, 99}, {20, 10}));
    EXPECT_EQ(p.find(2)->unit(), 20);
    EXPECT_EQ(p.find(2)->row(), 14);
    EXPECT_EQ(p.find(3)->unit(), 37);
    EXPECT_EQ(p.find(3)->row(), 10);
    EXPECT_EQ(pos(p, 1), (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_FALSE(move_group(p, std::vector<std::uint32_t>{2, 3}, {20, 10}));
    EXPECT_FALSE(move_group(p, std::vector<std::uint32_t>{}, {0, 0}));
}
