// Following the plug-in's patch: what a newly loaded patch resets, what a
// patch published again keeps, and where modules without a place land.

#include "view_fixture.hpp"

#include "kelplugin/editor/patch/grid.hpp"
#include "kelplugin/params.hpp"
#include "kelplugin/patch_files.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;
using view_test::Fixture;

namespace {

// Drives a patch view against the plug-in's shared state with no GUI: a test publishes a patch,
// runs one tick and reads what the view kept or dropped. Publishing touches only the shared state,
// so the view can react no earlier than the next tick. The edited state used by several tests has
// one undo step and a focus, fit and scroll set by hand, so that a reset can be told from a value
// left alone.
struct Follow : ::testing::Test {
    Fixture f;
    kelplugin::KelParams params;
    // Refers into params, so it must be declared after it.
    kelplugin::Shared& shared = *params.shared();
    PatchView v;

    void publish(Patch p) { shared.publish(kelplugin::PatchInfo{}, std::move(p), 0); }
    void tick() { v.tick(params, shared); }
    // The view after adopting the fixture and making one edit.
    void edited() {
        Patch p = f.patch();
        p.name = "Fixture";
        publish(p);
        tick();
        v.apply(Action::Rename{1, "Lead"}, shared, 1.0);
        v.focused = 1;
        v.fit = Fit::done;
        v.scroll = {{{10, 20}, {30, 40}}};
    }
};

std::vector<std::array<std::uint8_t, 2>> places(const Patch& p) {
    std::vector<std::array<std::uint8_t, 2>> out;
    // A module without a place shows up as {255, 255}, so a failed comparison points at it instead
    // of reading an empty optional.
    for (const ModuleInst& m : p.modules)
        out.push_back(m.pos.value_or(std::array<std::uint8_t, 2>{255, 255}));
    return out;
}

} // namespace

TEST_F(Follow, TheFirstFrameAdoptsThePublishedPatch) {
    // Nothing is published by the test first, so the patch adopted here is the default one.
    tick();
    ASSERT_TRUE(v.patch);
    EXPECT_EQ(v.patch->name, kelplugin::default_patch().name);
    EXPECT_EQ(v.fit, Fit::start);
}

TEST_F(Follow, AnotherPatchResetsHistoryScrollAndFit) {
    edited();
    ASSERT_EQ(v.undo.size(), 1u);
    Patch other = f.patch();
    other.name = "Other";
    publish(other);
    tick();
    EXPECT_EQ(v.patch->name, "Other");
    EXPECT_TRUE(v.undo.empty());
    EXPECT_TRUE(v.redo.empty());
    EXPECT_EQ(v.fit, Fit::start);
    EXPECT_EQ(v.scroll[0], (kelvane_ui::gui::Vec2{0, 0}));
    EXPECT_EQ(v.scroll[1], (kelvane_ui::gui::Vec2{0, 0}));
    // Module 1 is in the new patch too.
    EXPECT_EQ(v.focused, std::optional<std::uint32_t>(1));
}

TEST_F(Follow, TheSamePatchPublishedAgainKeepsTheHistory) {
    edited();
    // The content equals what the view already holds, but it is a new publication. The view must
    // note its generation as seen and still leave history, fit and scroll alone.
    publish(*v.patch);
    tick();
    EXPECT_EQ(v.undo.size(), 1u);
    EXPECT_EQ(v.fit, Fit::done);
    EXPECT_EQ(v.scroll[0], (kelvane_ui::gui::Vec2{10, 20}));
    EXPECT_EQ(v.published_seen, shared.published.value.generation);
}

TEST_F(Follow, TheViewsOwnEditIsNotAdoptedAgain) {
    edited();
    v.selected_cable = 2;
    v.followed = {3};
    v.apply(Action::Rename{2, "Filter"}, shared, 1.0);
    // Set again after the edit, so that the checks below measure the tick alone and not what apply
    // does to the selection.
    v.selected_cable = 2;
    tick();
    EXPECT_EQ(v.undo.size(), 2u);
    EXPECT_EQ(v.selected_cable, std::optional<std::uint64_t>(2));
    EXPECT_EQ(v.followed, std::vector<std::uint32_t>{3});
    EXPECT_EQ(v.focused, std::optional<std::uint32_t>(1));
}

TEST_F(Follow, AdoptingDropsWhatNoLongerApplies) {
    edited();
    v.focused = 3;
    v.selected_cable = 1;
    v.followed = {2};
    Patch p = *v.patch;
    // Module 3 is the focused one, so the focus must go. The selected cable and the followed list
    // are dropped as well, although module 2 is still in the patch.
    p.remove_module(3);
    publish(p);
    tick();
    EXPECT_EQ(v.focused, std::nullopt);
    EXPECT_EQ(v.selected_cable, std::nullopt);
    EXPECT_TRUE(v.followed.empty());
}

TEST_F(Follow, UnplacedModulesStackInColumnsRightOfThePlacedOnes) {
    Patch p;
    // Unit 17 is column 1, as columns are 17 units wide, so the unplaced voice modules start in
    // column 2.
    p.add_module(f.spec("kel/VCO"), Area::voice, 17, 2, "Placed");
    for (int i = 0; i < 5; ++i)
        p.add_module(f.spec("kel/VCO"), Area::voice, 0, 0, "");
    p.add_module(f.spec("kel/Mixer"), Area::fx, 0, 0, "");
    // A legacy module takes its panel's height in rows.
    p.add_module(f.spec("OscB"), Area::fx, 0, 0, "");
    p.add_module(f.spec("kel/Mixer"), Area::fx, 0, 0, "");
    for (std::size_t i = 1; i < p.modules.size(); ++i) {
        // Both the column place and the finer unit position are cleared, which leaves the module
        // with no place at all.
        p.modules[i].pos.reset();
        p.modules[i].x.reset();
    }
    publish(p);
    tick();
    using P = std::array<std::uint8_t, 2>;
    const std::uint8_t legacy_rows = rows_of(v.patch->modules[7]);
    // Four voice modules stack at rows 0, 4, 8 and 12 of column 2 and the fifth opens column 3.
    // The FX area has no placed module, so its stack starts at column 0, and its last module comes
    // one clear row after the legacy panel that starts at row 4.
    EXPECT_EQ(places(*v.patch),
              (std::vector<P>{{1, 2},
                              {2, 0},
                              {2, 4},
                              {2, 8},
                              {2, 12},
                              {3, 0},
                              {0, 0},
                              {0, 4},
                              {0, static_cast<std::uint8_t>(4 + legacy_rows + 1)}}));
}

TEST_F(Follow, AnFxOnlyPatchShowsTheFxArea) {
    ASSERT_TRUE(v.voice_shown);
    ASSERT_FALSE(v.fx_shown);
    Patch p;
    p.name = "Effects";
    p.add_module(f.spec("kel/Mixer"), Area::fx, 0, 0, "");
    publish(p);
    tick();
    EXPECT_TRUE(v.fx_shown);
    // Showing the FX area does not hide the voice area; only the current area moves.
    EXPECT_TRUE(v.voice_shown);
    EXPECT_EQ(v.current_area, Area::fx);

    // A voice patch keeps both areas shown and works in the voice area.
    Patch q = f.patch();
    publish(q);
    tick();
    EXPECT_TRUE(v.fx_shown);
    EXPECT_EQ(v.current_area, Area::voice);
}
