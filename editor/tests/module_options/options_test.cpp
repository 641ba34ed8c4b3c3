// Option menus of native modules: the face path (picks go to a private
// instance; the patch changes once, at the final pick) and the live path
// (picks go to the engine's instances on the "module-menu" thread).

#include "fake_native.hpp"
#include "kel_testing/wait.hpp"

#include "kelplugin/editor/module_options/live.hpp"
#include "kelplugin/editor/module_options/section.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace kelplugin::editor::module_options;
using kelplugin::editor::patch::Action;
using kelplugin::editor::patch::FrameLists;
using kelplugin::editor::patch::KnobTurn;
using kelplugin::editor::patch::PatchView;

namespace {

// The first parameter and the level in the text agree at 0.40, so a test sees the same starting
// point whether it looks at the knobs or at the state.
rovivev::patch::ModuleInst module_of(std::string kind, std::uint32_t id) {
    rovivev::patch::ModuleInst m;
    m.kind = std::move(kind);
    m.id = id;
    m.params = {0.4f, 0.0f};
    m.text = "mode=slow level=0.40";
    return m;
}

// A pick that changed something. `let_go` keeps its default, so a slider's release has to be built
// by hand with `picked` left out.
Pick pick(std::uint32_t id, float value, bool final) {
    return {.picked = true, .id = id, .value = value, .final = final};
}

// Turns actions into strings that name the action, the module and the text, so one comparison
// checks their order and number as well. An action of another kind becomes "other" and makes the
// comparison fail instead of going unnoticed.
std::vector<std::string> texts(const std::vector<Action>& actions) {
    std::vector<std::string> out;
    for (const Action& a : actions) {
        if (const auto* t = std::get_if<Action::SetText>(&a.kind))
            out.push_back("SetText " + std::to_string(t->module) + " " + t->text);
        else if (const auto* l = std::get_if<Action::SetTextLive>(&a.kind))
            out.push_back("SetTextLive " + std::to_string(l->module) + " " + l->text);
        else
            out.push_back("other");
    }
    return out;
}

// The view's live answers as they come, until `n` have come or the shared
// deadline has passed.
std::vector<Chosen> answers(LiveChoices& live, std::size_t n) {
    // Hands back whatever has come when the deadline passes, possibly fewer than `n`, so callers
    // compare the size or the whole list.
    std::vector<Chosen> out;
    kel_testing::wait_until([&] { return out.size() >= n; },
                            [&] {
                                for (Chosen& c : live.drain())
                                    out.push_back(std::move(c));
                            });
    return out;
}

} // namespace

TEST(FaceOptions, SetUpFromTheModuleAndTidied) {
    fake_native::Registered kind;
    // With no views there is no engine instance to ask, so the menu comes from a face, an instance
    // of its own.
    const Options o = Options::make(module_of(kind.kind, 5), {});
    ASSERT_TRUE(o.face);
    EXPECT_FALSE(o.live());
    EXPECT_TRUE(o.views.empty());
    EXPECT_EQ(o.module, 5u);
    EXPECT_EQ(o.state, "mode=slow level=0.40");
    ASSERT_EQ(o.params.size(), 2u);
    EXPECT_EQ(o.params[0], 0.4f);
    // The trailing separator is gone.
    ASSERT_EQ(o.entries.size(), 4u);
    // Index 2 is the slider throughout these tests, and it shows the module's 0.4, so the face
    // took over the parameters before its menu was read.
    EXPECT_EQ(o.entries[2].kind, "slider");
    EXPECT_EQ(o.entries[2].value, 0.4f);
    // The change is measured against the state at opening, so before the first pick it is empty.
    EXPECT_EQ(o.change(), OptionChanges{});
}

TEST(FaceOptions, WithoutAFaceNothingIsOffered) {
    // The kind isn't registered and there are no views, so neither way to a menu is open. The
    // state stays unset, which is different from an empty text.
    const Options o = Options::make(module_of("native/OptTest/Unknown", 5), {});
    EXPECT_FALSE(o.face);
    EXPECT_TRUE(o.views.empty());
    EXPECT_TRUE(o.entries.empty());
    EXPECT_TRUE(o.params.empty());
    EXPECT_FALSE(o.state);
}

TEST(FaceOptions, OnlyTheFinalPickChangesThePatchByTheDifference) {
    fake_native::Registered kind;
    PatchView v;
    v.options.emplace(Options::make(module_of(kind.kind, 5), {}));
    FrameLists lists;

    // Two slider picks that aren't final reach the face alone. The patch lists stay empty, so a
    // drag doesn't fill them with steps between.
    handle_pick(v, pick(10, 0.6f, false), lists);
    handle_pick(v, pick(10, 0.7f, false), lists);
    EXPECT_TRUE(lists.actions.empty());
    EXPECT_TRUE(lists.turns.empty());
    EXPECT_EQ(v.options->entries[2].value, 0.7f); // the shown menu follows the face

    // The final pick is on another entry, yet the result holds the slider's change too: knob 0
    // went from 0.4 to 0.7 and knob 1 from 0 to 1 since the menu opened. The turns carry the new
    // values, not the distances.
    handle_pick(v, pick(20, 0.0f, true), lists);
    EXPECT_EQ(texts(lists.actions), std::vector<std::string>{"SetText 5 mode=fast level=0.70"});
    EXPECT_EQ(lists.turns, (std::vector<KnobTurn>{{0, 5, 0.7f}, {1, 5, 1.0f}}));
    EXPECT_TRUE(v.options->entries[0].checked);

    // A slider let go without a change of its own still completes the pick.
    FrameLists again;
    // `picked` is false here and `final` alone completes it. Both knobs are reported again because
    // the starting point is still the menu's opening, not the final pick before.
    handle_pick(v, Pick{.id = 10, .value = 0.7f, .final = true, .let_go = true}, again);
    EXPECT_EQ(again.turns.size(), 2u); // still measured from menu opening
}

TEST(LiveOptions, FirstVoiceTakesThePickAndTheOthersFollow) {
    // Four voices of a live kind; the order of their views decides which one is asked first.
    fake_native::Engine engine(4, true);
    PatchView v;
    v.patch.emplace();
    auto m = module_of("native/OptTest/Live", 4);
    v.patch->modules.push_back(m);
    v.options.emplace(Options::make(m, engine.views));
    ASSERT_TRUE(v.options->live());
    EXPECT_FALSE(v.options->face);
    EXPECT_EQ(v.options->views, engine.views);
    // The live path keeps no parameters from opening: what changed comes with each answer instead.
    EXPECT_TRUE(v.options->params.empty());
    EXPECT_FALSE(v.options->entries[0].checked);

    FrameLists lists;
    // Sends the pick off and returns; the actions list stays empty even though the pick is final.
    handle_pick(v, pick(20, 0.0f, true), lists);
    EXPECT_TRUE(lists.actions.empty()); // the answer comes back later
    const std::vector<Chosen> got = answers(v.live_choices, 1);
    ASSERT_EQ(got.size(), 1u);
    // Knob 1 went to 1, followed by the state after the pick, the module's id and the pick's own
    // final flag. The level reads 0 and not the patch's 0.40, since the text comes from the
    // instance.
    EXPECT_EQ(got[0], (Chosen{{{1, 1.0f}}, "mode=fast level=0", 4, true}));

    // Voice 0 alone was asked to choose. The other three were given its state once and the changed
    // knob, so they end up equal without making the choice themselves.
    for (std::size_t voice = 0; voice < 4; ++voice)
        engine.with(voice, [&](fake_native::Instance& i) {
            EXPECT_TRUE(i.fast) << voice;
            EXPECT_EQ(i.knobs[1], 1.0f) << voice;
            EXPECT_EQ(i.chosen.size(), voice == 0 ? 1u : 0u) << voice;
            EXPECT_EQ(i.state_sets.load(), voice == 0 ? 0 : 1) << voice;
        });

    // Nothing changed: still answered, with the state.
    handle_pick(v, pick(30, 0.0f, false), lists);
    // The list of changes is empty but the text is still there, and `final` is false as in the
    // pick.
    EXPECT_EQ(answers(v.live_choices, 1),
              (std::vector<Chosen>{{{}, "mode=fast level=0", 4, false}}));
}

TEST(LiveOptions, AnswersBecomeKnobTurnsTextOnceFinalAndAFreshMenu) {
    fake_native::Engine engine(2, true);
    PatchView v;
    v.patch.emplace();
    auto m = module_of("native/OptTest/Live", 4);
    // The patch must hold the module under the same id, because a final answer's text is compared
    // with the text found there.
    v.patch->modules.push_back(m);
    v.options.emplace(Options::make(m, engine.views));

    FrameLists lists;
    handle_pick(v, pick(10, 0.5f, false), lists);
    // A slider let go after its last change: the pick completes.
    handle_pick(v, Pick{.id = 10, .value = 0.5f, .final = true, .let_go = true}, lists);
    // A frame without a pick sends nothing.
    handle_pick(v, Pick{}, lists);

    // A second pair of lists, so it is clear that the results come from native_results and not
    // from the picks above.
    FrameLists frame;
    // The turn belongs to the first answer and the text to the final one, and they may arrive in
    // different rounds. Both are waited for, with every round adding to the same lists.
    ASSERT_TRUE(
        kel_testing::wait_until([&] { return !frame.turns.empty() && !frame.actions.empty(); },
                                [&] { v.native_results(frame); }));
    // One turn for two answers: the second pick finds the knob at 0.5 already and reports no
    // change.
    EXPECT_EQ(frame.turns, (std::vector<KnobTurn>{{0, 4, 0.5f}}));
    EXPECT_EQ(texts(frame.actions), std::vector<std::string>{"SetTextLive 4 mode=slow level=0.50"});
    EXPECT_EQ(v.options->entries[2].value, 0.5f);
    // The second voice followed the slider too, not just the one that was asked.
    engine.with(1, [](fake_native::Instance& i) { EXPECT_EQ(i.level, "0.50"); });

    // A final text the module already has sets nothing; one not final only
    // turns knobs.
    v.patch->modules[0].text = "mode=slow level=0.50";
    // Put in by hand as answers of screen events, which go through the same handling as menu
    // picks; no thread is involved in this part.
    v.screen_events.chosen.push_back({{}, "mode=slow level=0.50", 4, true});
    // The text differs from the module's, but the answer isn't final, so the text waits and the
    // knob alone is turned.
    v.screen_events.chosen.push_back({{{1, 0.5f}}, "mode=fast level=0.50", 4, false});
    FrameLists more;
    v.native_results(more);
    EXPECT_TRUE(more.actions.empty());
    EXPECT_EQ(more.turns, (std::vector<KnobTurn>{{1, 4, 0.5f}}));
}

// The first view decides whether there is an answer at all. A later view is only a follower and
// can be missing.
TEST(LiveOptions, DroppedChoices) {
    fake_native::Engine live(2, true);
    fake_native::Engine plain(1, false);
    fake_native::Engine gone(2, true);
    // The view's number stays in the list although its instance is gone, as for a menu that is
    // still open when the engine lets a voice go.
    gone.drop(0);
    struct Case {
        const char* name;
        std::vector<std::uint64_t> views;
        bool answered;
    } cases[] = {
        {"no views", {}, false},
        {"unknown first view", {std::uint64_t{1} << 60, live.views[0]}, false},
        {"instance gone", gone.views, false},
        {"not a live kind", plain.views, false},
        {"a further view gone is skipped", {live.views[0], gone.views[0], live.views[1]}, true},
    };
    // Calls the live step directly on this thread, so a missing answer is known at once and not by
    // waiting for it.
    for (const Case& c : cases) {
        const std::optional<Chosen> got = apply_live({c.views, 3, 20, 0.0f, true});
        EXPECT_EQ(got.has_value(), c.answered) << c.name;
    }
    // Voice 1 appears in the last case alone, so this shows that the views after the missing one
    // were still served.
    live.with(1, [](fake_native::Instance& i) { EXPECT_TRUE(i.fast); });
}

TEST(LiveOptions, BusyOrPlainInstancesFallBackToAFace) {
    fake_native::Registered kind;
    fake_native::Engine plain(1, false);
    // The engine has an instance, but not of a live kind. Its views are dropped and the menu is
    // built from the registered kind's face.
    const Options o = Options::make(module_of(kind.kind, 2), plain.views);
    EXPECT_TRUE(o.face);
    EXPECT_TRUE(o.views.empty());

    fake_native::Engine live(1, true);
    // Held through a shared pointer, so the slot lives as long as the other thread needs its lock.
    std::shared_ptr<native_host::Slot> slot = native_host::VIEWS.find(live.views[0]);
    fake_native::Gate held;
    // The lock is taken on a second thread and kept until the gate opens, which stands for an
    // instance that is busy elsewhere.
    std::thread holder([&] {
        std::lock_guard guard(slot->lock);
        held.pass();
    });
    // Without this wait the menu could be made before the lock is taken, and the instance would
    // look free.
    held.wait_entered();
    const Options busy = Options::make(module_of(kind.kind, 2), live.views);
    // The thread is let go and joined before the checks, as destroying a std::thread that is still
    // joinable ends the program.
    held.release();
    holder.join();
    EXPECT_TRUE(busy.face);
    EXPECT_FALSE(busy.live());
}
