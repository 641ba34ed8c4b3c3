// The background rebuild after edits: one build at a time, edits during a
// build folded into one more, the hand-over, and builds outliving the view.

#include "latch_kit.hpp"
#include "view_fixture.hpp"

#include "kelplugin/params.hpp"
#include "kelplugin/patch_files.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using kelplugin::testing::FakeEngine;
using rovivev::patch::Patch;
using view_test::Fixture;
using view_test::LatchKit;

namespace {

struct Rebuild : ::testing::Test {
    Fixture f;
    LatchKit kit;
    kelplugin::testing::KitScope scope{kit};
    std::unique_ptr<kelplugin::KelParams> params = std::make_unique<kelplugin::KelParams>();
    kelplugin::Shared& shared = *params->shared();
    std::unique_ptr<PatchView> v = std::make_unique<PatchView>(f.view());

    Rebuild() {
        shared.engine_rate = 48000.0f;
        shared.engine_block = 256;
        // The plug-in side plays the fixture patch under the id the view saw.
        kelplugin::keep_edit(shared, v->published_seen, *v->patch);
    }
    ~Rebuild() override {
        // Builds still running end, and every engine is freed, before the kit
        // goes away.
        v.reset();
        params.reset();
        kit.set_open(true);
        view_test::until([] {}, [&] { return kit.freed.load() == kit.built.load(); });
    }

    void edit(std::string text) { v->apply(Action::SetText{1, std::move(text)}, shared, 1.0); }
    void tick() { v->tick(*params, shared); }
    // Ticks until no build runs.
    bool settle() {
        return view_test::until([&] { tick(); }, [&] { return !v->rebuild && !v->rebuild_wanted; });
    }
    FakeEngine* pending() {
        std::lock_guard guard(shared.pending.lock);
        return shared.pending.value ? static_cast<FakeEngine*>(shared.pending.value->engine.get())
                                    : nullptr;
    }
};

} // namespace

TEST_F(Rebuild, TenEditsDuringABuildMakeOneMoreBuildOfTheLastPatch) {
    edit("first");
    v->start_rebuild(shared);
    ASSERT_TRUE(kit.wait_asked(1));
    for (int i = 1; i <= 10; ++i) {
        edit("edit " + std::to_string(i));
        tick();
    }
    const Patch tenth = *v->patch;
    kit.set_open(true);
    ASSERT_TRUE(settle());
    std::vector<Patch> asked = kit.patches();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].find(1)->text, std::optional<std::string>("first"));
    EXPECT_EQ(asked[1], tenth);
    ASSERT_NE(pending(), nullptr);
    EXPECT_EQ(kit.built.load(), 2);
    // The first engine was handed over and then replaced before any block took it.
    EXPECT_TRUE(view_test::until([] {}, [&] { return kit.freed.load() == 1; }));
}

TEST_F(Rebuild, AKnobTurnDuringABuildStillGetsAFollowUpBuild) {
    edit("first");
    v->start_rebuild(shared);
    ASSERT_TRUE(kit.wait_asked(1));
    v->turn_knobs(std::vector<KnobTurn>{{0, 1, 0.75f}}, shared);
    EXPECT_FALSE(v->rebuild_wanted);
    kit.set_open(true);
    ASSERT_TRUE(settle());
    std::vector<Patch> asked = kit.patches();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].param(0, 1, 0), std::optional<float>(0.75f));
}

// Another patch loaded while the edit's build runs: that build is dropped and
// the loaded patch is built, before and after the view goes on editing.
TEST_F(Rebuild, APatchLoadedDuringABuildIsTheOneBuilt) {
    struct Case {
        const char* what;
        bool edit_after_load;
    };
    for (const Case c : {Case{"load only", false}, Case{"load, then an edit of it", true}}) {
        SCOPED_TRACE(c.what);
        kit.set_open(false);
        const std::size_t before = kit.patches().size();
        const int built_before = kit.built.load();
        edit("edited A");
        v->start_rebuild(shared);
        ASSERT_TRUE(kit.wait_asked(before + 1));
        Patch b = f.patch();
        b.name = "B";
        b.remove_module(3);
        shared.publish(kelplugin::PatchInfo{}, b, 0);
        tick();
        ASSERT_EQ(v->patch->name, "B");
        if (c.edit_after_load)
            v->apply(Action::Rename{2, "B filter"}, shared, 1.0);
        const Patch shown = *v->patch;
        kit.set_open(true);
        ASSERT_TRUE(settle());
        const std::vector<Patch> asked = kit.patches();
        ASSERT_EQ(asked.size(), before + 2);
        EXPECT_EQ(asked.back(), shown);
        // The engine waiting for the audio thread is the one built from B.
        ASSERT_NE(pending(), nullptr);
        EXPECT_EQ(pending()->level, static_cast<float>(before + 2));
        EXPECT_EQ(kit.built.load(), built_before + 2);
    }
}

TEST_F(Rebuild, WithoutASampleRateNothingIsBuiltUntilTheNextEdit) {
    shared.engine_rate = 0.0f;
    edit("no rate");
    tick();
    EXPECT_FALSE(v->rebuild);
    EXPECT_FALSE(v->rebuild_wanted);
    EXPECT_TRUE(kit.patches().empty());

    shared.engine_rate = 96000.0f;
    tick();
    EXPECT_TRUE(kit.patches().empty());
    kit.set_open(true);
    edit("rate known");
    ASSERT_TRUE(settle());
    ASSERT_EQ(kit.patches().size(), 1u);
    ASSERT_NE(pending(), nullptr);
    EXPECT_EQ(pending()->rate(), 96000.0f);
}

TEST_F(Rebuild, TheBuiltEngineFollowsTheLiveModulesAndCarriesTheWarnings) {
    kit.set_open(true);
    v->apply(Action::SetTextLive{2, "live state"}, shared, 1.0);
    edit("rebuild");
    ASSERT_TRUE(settle());
    ASSERT_NE(pending(), nullptr);
    EXPECT_EQ(pending()->followed, std::vector<std::uint32_t>{2});
    EXPECT_TRUE(shared.pending.value->carry_modules);
    std::lock_guard guard(shared.info.lock);
    EXPECT_EQ(shared.info.value.warnings, std::vector<std::string>{"a warning"});
}

TEST_F(Rebuild, AResultForAViewWithoutAPatchIsDropped) {
    edit("first");
    v->start_rebuild(shared);
    ASSERT_TRUE(kit.wait_asked(1));
    v->patch.reset();
    kit.set_open(true);
    ASSERT_TRUE(view_test::until([&] { v->tick(*params, shared); }, [&] { return !v->rebuild; }));
    EXPECT_EQ(pending(), nullptr);
}

TEST_F(Rebuild, AViewAndPlugInClosedDuringABuildLeaveItToEndOnItsOwn) {
    edit("first");
    v->start_rebuild(shared);
    ASSERT_TRUE(kit.wait_asked(1));
    v.reset();
    params.reset();
    kit.set_open(true);
    EXPECT_TRUE(view_test::until([] {}, [&] { return kit.freed.load() == 1; }));
    EXPECT_EQ(kit.built.load(), 1);
}
