/*
 * Checks the menu of a macro knob, first as data and then as drawn. The first test builds a
 * one-module patch with a single morph and reads the rows that macro_targets makes from it. The
 * second draws the menu into a picture and measures where the ink of two colour roles lies, which
 * shows whether a target fits on one line. Both register their own module kind before looking it
 * up in the manifest.
 */
#include "../role_ink.hpp"
#include "kelplugin/editor/play.hpp"
#include "kelvane_ui/gui/visuals.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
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
    // The macro index counts from zero, so 3 is macro 4. The range of 20 is wider than the knob's
    // whole span of 10, which forces the clamping checked below.
    ASSERT_TRUE(patch.add_morph(id, 0, 3, 20));

    const auto rows = macro_targets(patch, 0, 3);
    ASSERT_EQ(rows.size(), 1u);
    // The name comes from the module, since the patch need not keep the "Amp" it was given.
    EXPECT_EQ(rows[0].name, patch.modules.back().name + " · Level");
    // The row reports the range as stored, unclamped; only the value reached is limited, as 4 + 20
    // becomes 10.
    EXPECT_EQ(rows[0].range, 20);
    EXPECT_EQ(rows[0].span, 10);
    EXPECT_EQ(rows[0].knob, 0u);
    EXPECT_EQ(rows[0].module, id);
    // The full turn's value stops at the knob's top.
    EXPECT_NE(rows[0].from, rows[0].to);
    // Works on a copy, so the original knob stays at 4. With the knob at its top of 10, the
    // starting value must equal the clamped end value above.
    auto top = patch;
    top.modules.back().params = {10};
    EXPECT_EQ(macro_targets(top, 0, 3)[0].from, rows[0].to);

    EXPECT_TRUE(macro_targets(patch, 0, 4).empty());
    // The morph still holds the old id and now finds no module, so its row is dropped.
    patch.modules.back().id = id + 1; // the morph's module is gone
    EXPECT_TRUE(macro_targets(patch, 0, 3).empty());
}

namespace {

namespace gui = kelvane_ui::gui;
namespace snapshot = kelvane_ui::snapshot;
using kelvane_ui::theme::Role;

// The menu of macro 4 opened by a right-click, as drawn.
snapshot::Picture menu_of(const std::optional<rovivev::patch::Patch>& patch) {
    snapshot::Snapshot snap(700, 500, 1);
    kelvane_ui::theme::install(snap.context());
    std::optional<kelplugin::editor::play::MenuResult> chosen;
    snapshot::Picture picture;
    // The first pass opens the menu and the later ones draw it already open; only the last picture
    // is returned.
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<gui::Event> events;
        if (pass == 0)
            events.push_back(kelvane_ui::testing::FrameDriver::move({20, 20}));
        picture = snap.run(std::move(events), [&](gui::Ui& ui) {
            gui::Response knob =
                ui.interact({{10, 10}, {60, 60}}, gui::Id("knob"), gui::Sense::click_only());
            // The events hold just a pointer move, so the click is set by hand, for the first pass
            // alone.
            knob.secondary_clicked = pass == 0;
            knob.context_menu([&](gui::Ui& menu) {
                kelplugin::editor::play::macro_menu(menu, 3, "Macro 4", patch, 1.0, chosen);
            });
        });
    }
    return picture;
}

} // namespace

// A target's name, range field, reach and "×" share one line of the menu: the
// filled fields and buttons lie on two lines (the name field's and the
// target's), and the reach lies on the target's.
TEST(MacroMenu, ATargetTakesOneLine) {
    rovivev::testkit::FixtureSpec spec("test/MacroMenuLine", 0, 0);
    spec.params = {{.name = "Level",
                    .min = 0,
                    .max = 10,
                    .default_ = 2,
                    .mapping = rovivev::spec::Mapping::direct()}};
    rovivev::testkit::Registered registered(spec);
    rovivev::patch::Patch patch;
    patch.add_module(*rovivev::manifest::spec(spec.kind), rovivev::patch::Area::voice, 0, 0, "Amp");
    patch.modules.back().params = {4};
    ASSERT_TRUE(patch.add_morph(patch.modules.back().id, 0, 3, 2));
    const std::optional<rovivev::patch::Patch> shown = patch;

    const role_ink::Ink filled = role_ink::of(Role::button, [&] { return menu_of(shown); });
    const auto lines = filled.bands({{0, 0}, {700, 500}});
    // Stops the test here if the count differs, because lines[1] is read below.
    ASSERT_EQ(lines.size(), 2u) << "the name field, then the target";
    const role_ink::Ink muted = role_ink::of(Role::muted, [&] { return menu_of(shown); });
    const auto reach = muted.bands({{0, 0}, {700, 500}});
    // A single band means the reach text has not wrapped onto a second line.
    ASSERT_EQ(reach.size(), 1u);
    // Two spans overlap when each starts before the other ends. For a target line at 40 to 60, a
    // reach at 45 to 55 passes both checks, while one at 62 to 72 fails this one.
    EXPECT_LT(reach[0].first, lines[1].second);
    EXPECT_GT(reach[0].second, lines[1].first);
}
