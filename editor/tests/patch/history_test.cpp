// Undo and redo, and how the view follows each edit: selection, focus, the
// followed modules and the status message.

#include "view_fixture.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using rovivev::patch::Patch;
using view_test::Fixture;

namespace {

// Runs actions through a PatchView and checks its undo and redo lists and the state that follows
// the patch. Each test starts with a fresh fixture, view and Shared. The fixture is declared
// before the view because the view is made from it. `apply` gives each action the time 1.0, so a
// test that needs another time calls the view directly.
struct History : ::testing::Test {
    Fixture f;
    PatchView v = f.view();
    kelplugin::Shared shared;

    void apply(Action a) { v.apply(std::move(a), shared, 1.0); }
};

} // namespace

TEST_F(History, KeepsTheLastHundredSnapshots) {
    std::vector<Patch> after;
    for (int i = 0; i < 101; ++i) {
        apply(Action::SetText{1, "text " + std::to_string(i)});
        after.push_back(*v.patch);
    }
    // The 101st edit drops the oldest snapshot, the patch before any edit. A hundred undos
    // therefore end at after[0], not at the fixture's patch, while edit_count is not capped.
    EXPECT_EQ(v.undo.size(), undo_limit);
    EXPECT_EQ(v.edit_count, 101u);
    for (int i = 0; i < 100; ++i)
        apply(Action::Undo{});
    EXPECT_EQ(*v.patch, after[0]);
    EXPECT_TRUE(v.undo.empty());
    EXPECT_EQ(v.redo.size(), 100u);

    const std::uint64_t count = v.edit_count;
    apply(Action::Undo{});
    EXPECT_EQ(*v.patch, after[0]);
    EXPECT_EQ(v.edit_count, count);

    apply(Action::Redo{});
    EXPECT_EQ(*v.patch, after[1]);
    EXPECT_EQ(v.redo.size(), 99u);
    EXPECT_EQ(*view_test::published(shared), after[1]);

    apply(Action::Rename{1, "Lead"});
    EXPECT_TRUE(v.redo.empty());
    // The redo put one snapshot back on the empty undo list and the rename added the second.
    EXPECT_EQ(v.undo.size(), 2u);
}

TEST_F(History, UndoAndRedoWantARebuildEvenAfterCheapEdits) {
    apply(Action::Rename{1, "Lead"});
    EXPECT_FALSE(v.rebuild_wanted);
    apply(Action::Undo{});
    // The rename alone asks for no rebuild, but undoing it does.
    EXPECT_TRUE(v.rebuild_wanted);
    EXPECT_EQ(v.patch->find(1)->name, "VCO1");
}

TEST_F(History, SelectionAndFocusKeepOnlyModulesInThePatch) {
    v.selection = {1, 2, 3};
    v.focused = 2;
    v.selected_cable = 1;
    apply(Action::Delete{{2}});
    EXPECT_EQ(v.selection, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(v.focused, std::nullopt);
    EXPECT_EQ(v.selected_cable, std::nullopt);
}

TEST_F(History, UndoOfAPasteDropsThePastedIdsFromTheSelection) {
    apply(Action::Paste{v.patch->extract(std::vector<std::uint32_t>{3}), Area::voice, {51, 0}});
    // The paste selects and focuses its new module, so the undo below has something to clear.
    ASSERT_EQ(v.selection, std::vector<std::uint32_t>{5});
    EXPECT_EQ(v.focused, std::optional<std::uint32_t>(5));
    apply(Action::Undo{});
    EXPECT_TRUE(v.selection.empty());
    EXPECT_EQ(v.focused, std::nullopt);
}

TEST_F(History, FollowedModulesLeaveWhenAnotherEditChangesTheirText) {
    apply(Action::SetTextLive{1, "live"});
    apply(Action::SetTextLive{1, "live 2"});
    // Two live edits list the module once, and moving another module leaves it followed.
    EXPECT_EQ(v.followed, std::vector<std::uint32_t>{1});
    apply(Action::Move{3, {68, 0}});
    EXPECT_EQ(v.followed, std::vector<std::uint32_t>{1});
    apply(Action::SetText{1, "other"});
    EXPECT_TRUE(v.followed.empty());

    apply(Action::SetTextLive{2, "live"});
    apply(Action::Delete{{2}});
    EXPECT_TRUE(v.followed.empty());
}

TEST_F(History, AFailedEditKeepsTheOlderMessageAndALosslessSwapTooKeepsIt) {
    apply(Action::MoveCable{9, 1, rovivev::patch::Destination::to_knob(0)});
    const std::optional<Status> failed = v.status;
    ASSERT_EQ(failed, (Status{"No such cable.", 1.0}));
    v.apply(Action::Swap{&f.spec("kel/LFO"), 4}, shared, 3.0);
    // The failed move left no snapshot, so this one is the swap's. The status still carries time
    // 1.0, not the swap's 3.0.
    EXPECT_EQ(v.undo.size(), 1u);
    EXPECT_EQ(v.status, failed);
}

TEST(ApplyWithoutPatch, DropsEditsButTakesTheLearnTarget) {
    PatchView v;
    kelplugin::Shared shared;
    // A count other than zero shows that learning_since is taken from here and not left at a
    // default.
    shared.learned_cc = 3;
    v.apply(Action::Undo{}, shared, 0.0);
    v.apply(Action::Delete{{1}}, shared, 0.0);
    v.apply(Action::Amount{0, 1.0f, false}, shared, 0.0);
    EXPECT_EQ(v.edit_count, 0u);
    v.apply(Action::LearnTarget{rovivev::patch::ParamRef::macro(9)}, shared, 0.0);
    EXPECT_EQ(v.learning, std::optional(rovivev::patch::ParamRef::macro(9)));
    EXPECT_EQ(v.learning_since, 3u);
}
