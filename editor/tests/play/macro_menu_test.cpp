#include "kelplugin/editor/play.hpp"
#include "support/fixtures.hpp"

#include <gtest/gtest.h>

using kelplugin::editor::patch::macro_targets;

TEST(MacroMenu, TargetsAreClampedAndVanishedKnobsLeftOut) {
    rovivev::testkit::FixtureSpec spec("test/MacroMenuFixture", 0, 0);
    spec.params = {{.name = "Level",
                    .min = 0,
                    .max = 10,
                    .default_ = 2,
                    .mapping = rovivev::spec::Mapping::direct()}};
    rovivev::testkit::Registered registered(spec);
    rovivev::patch::Patch patch;
    patch.add_module(*rovivev::manifest::spec(spec.kind), rovivev::patch::Area::voice, 0, 0, "Amp");
    const std::uint32_t id = patch.modules.back().id;
    patch.modules.back().params = {4};
    ASSERT_TRUE(patch.add_morph(id, 0, 3, 20));

    const auto rows = macro_targets(patch, 0, 3);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, patch.modules.back().name + " · Level");
    EXPECT_EQ(rows[0].range, 20);
    EXPECT_EQ(rows[0].span, 10);
    EXPECT_EQ(rows[0].knob, 0u);
    EXPECT_EQ(rows[0].module, id);
    // The full turn's value stops at the knob's top.
    EXPECT_NE(rows[0].from, rows[0].to);
    auto top = patch;
    top.modules.back().params = {10};
    EXPECT_EQ(macro_targets(top, 0, 3)[0].from, rows[0].to);

    EXPECT_TRUE(macro_targets(patch, 0, 4).empty());
    patch.modules.back().id = id + 1; // the morph's module is gone
    EXPECT_TRUE(macro_targets(patch, 0, 3).empty());
}
