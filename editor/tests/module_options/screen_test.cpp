// Screen events of native modules on the "module-screen" thread: what one
// batch does to its instance, and the queue's waiting, numbering and answers.

#include "fake_native.hpp"

#include "kelplugin/editor/module_options/live.hpp"
#include "kelplugin/editor/module_options/screen.hpp"

#include "kel_testing/threads.hpp"
#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace kelplugin::editor::module_options;

namespace {

// A number that none of the engines here hands out, for a view that can't be found.
constexpr std::uint64_t unknown_view = std::uint64_t{1} << 60;

// The module is 9 in every job, which is the 9 that the expected answers and owners carry.
ScreenJob job(std::uint64_t view, std::vector<ScreenInput> events, bool start, bool finish) {
    return {std::move(events), view, 9, start, finish};
}

// Drains the answers until `done` holds; false once the shared deadline has passed.
template <class F> bool drain_until(ScreenEvents& e, F done) {
    // Answers take effect when the queue is drained, so waiting has to keep draining; looking at
    // the queue alone would not move it on.
    return kel_testing::wait_until(done, [&] { e.drain(); });
}

} // namespace

TEST(ScreenJobs, OneBatchOnItsInstance) {
    // The four flags set up the instance, `start` and `finish` mark the batch as the beginning and
    // the end of a gesture, and the last two fields are what should come back.
    struct Case {
        const char* name;
        bool live, turns, refuse, drop;
        std::vector<ScreenInput> events;
        bool start, finish;
        bool used;
        std::optional<Chosen> chosen;
    } cases[] = {
        {"a used press of a screen that turns knobs",
         false,
         true,
         false,
         false,
         {Press{7, 0, 1, 2}, Release{7, 0, 1, 2}},
         true,
         true,
         true,
         Chosen{{{0, 0.75f}}, std::nullopt, 9, true}},
        {"a click with nothing used reports nothing",
         false,
         true,
         true,
         false,
         {Press{7, 0, 1, 2}, Release{7, 0, 1, 2}},
         true,
         true,
         false,
         std::nullopt},
        {"neither live nor turning knobs never reports",
         false,
         false,
         false,
         false,
         {Press{7, 0, 1, 2}},
         true,
         true,
         true,
         std::nullopt},
        {"a live kind reports its state without knob changes",
         true,
         false,
         false,
         false,
         {Wheel{1, 2, 0, 1}},
         true,
         true,
         true,
         Chosen{{}, "mode=slow level=0", 9, true}},
        {"only the first event decides used",
         false,
         false,
         true,
         false,
         {Leave{}, native_host::KeyEvent::press(KELVANE_KEY_TAB, 0)},
         true,
         true,
         false,
         std::nullopt},
        {"an empty batch is unused",
         true,
         false,
         false,
         false,
         {},
         true,
         true,
         false,
         std::nullopt},
        {"a dropped instance answers unused",
         true,
         true,
         false,
         true,
         {Press{}},
         true,
         true,
         false,
         std::nullopt},
    };
    // A new engine for each case, so knobs turned by one case aren't the starting point of the
    // next.
    for (const Case& c : cases) {
        fake_native::Engine engine(1, c.live);
        engine.with(0, [&](fake_native::Instance& i) {
            i.turns = c.turns;
            i.refuse = c.refuse;
        });
        // Dropped after it was set up, so the view is one that was known and whose instance has
        // gone.
        if (c.drop)
            engine.drop(0);
        Snapshots kept;
        // The number 5 has no meaning to the job; it must come back unchanged, as the queue
        // matches answers to batches by it.
        const ScreenAnswer a = run_job(kept, 5, job(engine.views[0], c.events, c.start, c.finish));
        EXPECT_EQ(a.number, 5u) << c.name;
        EXPECT_EQ(a.used, c.used) << c.name;
        EXPECT_EQ(a.chosen, c.chosen) << c.name;
    }
    Snapshots kept;
    // A view that was never known is answered like one that has gone, so the sender isn't left
    // waiting.
    EXPECT_EQ(run_job(kept, 1, job(unknown_view, {Press{}}, true, true)).used, false);
}

// One batch with five different events makes five calls in the same order, which the lists kept by
// the instance show.
TEST(ScreenJobs, EventsGoAskingInOrder) {
    fake_native::Engine engine(1, false);
    Snapshots kept;
    run_job(kept, 1,
            job(engine.views[0],
                {Press{0, 3, 1, 2}, Move{1, 2, 3, 4}, DoubleClick{5, 6},
                 native_host::KeyEvent::text(U'é'), Release{0, 1, 1, 2}},
                true, true));
    engine.with(0, [](fake_native::Instance& i) {
        EXPECT_EQ(i.calls_kind, (std::vector<std::uint32_t>{1, 3, 5, 104, 2}));
        // The text event passes its character as a number: é is U+00E9, which is 233.
        EXPECT_EQ(i.calls_first, (std::vector<std::uint32_t>{0, 0, 0, 233, 0}));
        // Bit 16 is set in each call. Below it are the second fields of the press and the release,
        // 3 and 1, which give 0x10003 and 0x10001; the others have 0 there.
        EXPECT_EQ(i.calls_second,
                  (std::vector<std::uint32_t>{0x10003, 0x10000, 0x10000, 0x10000, 0x10001}));
    });
}

// The snapshot is taken at the start and compared at the end, so a drag made of several batches
// comes back as one change.
TEST(ScreenJobs, ADragReportsTheDifferenceFromItsPress) {
    fake_native::Engine engine(1, false);
    engine.with(0, [](fake_native::Instance& i) { i.turns = true; });
    const std::uint64_t view = engine.views[0];
    Snapshots kept;
    // A click with nothing used leaves its snapshot; the drag's press replaces it.
    engine.with(0, [](fake_native::Instance& i) { i.refuse = true; });
    // Start and finish in one batch, but the module refuses the press, so there is nothing to
    // report.
    EXPECT_FALSE(run_job(kept, 1, job(view, {Press{}}, true, true)).chosen);
    EXPECT_EQ(kept.count(view), 1u);
    engine.with(0, [](fake_native::Instance& i) { i.refuse = false; });

    // The drag isn't finished, so nothing is reported yet, although the press is used and may turn
    // a knob.
    EXPECT_FALSE(run_job(kept, 2, job(view, {Press{}}, true, false)).chosen);
    // Moves reach the module directly meanwhile.
    engine.with(0, [](fake_native::Instance& i) {
        i.knobs[0] = 0.5f;
        i.knobs[1] = 0.25f;
        i.refuse = true; // the release itself is not used
    });
    // This batch doesn't start a gesture, so it compares with the snapshot from the press: knob 0
    // is now 0.5 and knob 1 is 0.25, and both were 0 before.
    const ScreenAnswer end = run_job(kept, 3, job(view, {Release{}}, false, true));
    EXPECT_FALSE(end.used);
    // Reported although the release was refused, since the start of the drag was used. The 0.75
    // that a press sets doesn't appear, just the values at the end.
    EXPECT_EQ(end.chosen, (Chosen{{{0, 0.5f}, {1, 0.25f}}, std::nullopt, 9, true}));
    // The finished drag removes its snapshot, so it can't serve as the starting point of a later
    // one.
    EXPECT_EQ(kept.count(view), 0u);
}

TEST(ScreenEventsQueue, UsedAndUnusedPresses) {
    fake_native::Engine engine(2, false);
    engine.with(1, [](fake_native::Instance& i) { i.refuse = true; });
    ScreenEvents e;
    // Waits for the answer and takes it in, which is why the owner is set and nothing is pending
    // when it returns.
    EXPECT_TRUE(e.send(job(engine.views[0], {Press{}}, true, false)));
    EXPECT_EQ(e.taken, (ScreenOwner{9, engine.views[0]}));
    EXPECT_TRUE(e.pending.empty());

    // Cleared by hand, so that an owner seen after the refused press could come only from that
    // press.
    e.taken.reset();
    EXPECT_FALSE(e.send(job(engine.views[1], {Press{}}, true, false)));
    EXPECT_FALSE(e.taken);
    EXPECT_TRUE(e.pending.empty());
    // Unused batches are counted too.
    EXPECT_EQ(e.count, 2u);
}

TEST(ScreenEventsQueue, ASlowModuleCountsAsUsedAndItsLateAnswerIsKept) {
    fake_native::Engine engine(1, false);
    fake_native::Gate gate;
    // The instance keeps a plain pointer to the gate. The gate is declared before the queue and so
    // is destroyed after it.
    engine.with(0, [&](fake_native::Instance& i) {
        i.turns = true;
        i.gate = &gate;
    });
    ScreenEvents e;
    // A steady clock, so a change of the system's time can't distort the measured wait.
    const auto before = std::chrono::steady_clock::now();
    // The module stands at the gate, so no answer comes; after `answer_wait` the press counts as
    // used and is left pending.
    EXPECT_TRUE(e.send(job(engine.views[0], {Press{7, 0, 1, 1}}, true, true)));
    EXPECT_GE(std::chrono::steady_clock::now() - before, answer_wait);
    EXPECT_EQ(e.pending.size(), 1u);
    // Counting as used isn't the same as taken: the owner is set when the real answer arrives.
    EXPECT_FALSE(e.taken);
    gate.release();
    // With the gate open the module finishes the same press, and draining settles it.
    ASSERT_TRUE(drain_until(e, [&] { return e.pending.empty(); }));
    EXPECT_EQ(e.taken, (ScreenOwner{9, engine.views[0]}));
    // The change of a late answer is kept like any other, so waiting too long loses no knob turn.
    EXPECT_EQ(e.chosen, (std::vector<Chosen>{{{{0, 0.75f}}, std::nullopt, 9, true}}));
}

TEST(ScreenEventsQueue, NumbersFromOneIncludingBatchesLostWithTheThread) {
    fake_native::Engine engine(1, false);
    ScreenEvents e;
    // Posting gives the batch's number without waiting for its answer.
    EXPECT_EQ(e.post(job(engine.views[0], {Move{}}, true, true)), 1u);
    EXPECT_EQ(e.post(job(engine.views[0], {Press{}}, true, true)), 2u);
    // Everything sent so far is settled first, so an entry left in `pending` afterwards would have
    // to come from the lost batches.
    ASSERT_TRUE(drain_until(e, [&] { return e.pending.empty(); }));

    // The thread is gone: its end of the channel with it.
    auto [jobs, lost] = channel<std::pair<std::uint64_t, ScreenJob>>();
    { auto gone = std::move(lost); }
    *e.jobs = std::move(jobs);
    // Sending into a channel without a receiver fails, and the caller gets no number to wait for.
    EXPECT_EQ(e.post(job(engine.views[0], {Press{}}, true, true)), std::nullopt);
    EXPECT_FALSE(e.send(job(engine.views[0], {Press{}}, true, true)));
    // Both lost batches used up a number: two that arrived and two that didn't.
    EXPECT_EQ(e.count, 4u);
    EXPECT_TRUE(e.pending.empty());
}

TEST(ScreenEventsQueue, AnswersSettleOnlyPendingPresses) {
    ScreenEvents e;
    // Filled in by hand as a press of module 9 in view 77 that waits under number 3; no thread
    // runs here.
    e.pending[3] = {9, 77};
    // Number 4 isn't pending, so being used doesn't make it an owner, but its change is kept.
    e.answered({4, true, Chosen{{}, "x", 9, true}});
    EXPECT_FALSE(e.taken);
    EXPECT_EQ(e.chosen.size(), 1u);
    // The press was waiting, but the module didn't use it: it leaves `pending` without becoming
    // the owner.
    e.answered({3, false, std::nullopt});
    EXPECT_FALSE(e.taken);
    EXPECT_TRUE(e.pending.empty());
}

TEST(ScreenEventsQueue, TheThreadsEndWhenTheirOwnersGo) {
    fake_native::Engine engine(1, true);
    // Counted beforehand, since threads of earlier tests may still be running; the end is compared
    // with these counts, not with zero.
    const int screens = kel_testing::threads_named("module-screen");
    const int menus = kel_testing::threads_named("module-menu");
    {
        ScreenEvents e;
        LiveChoices live;
        // Both queues are given work first, so their threads have started before the block ends.
        EXPECT_TRUE(e.send(job(engine.views[0], {Press{}}, true, true)));
        EXPECT_TRUE(live.send({engine.views, 9, 30, 0, true}));
        // Other tests' threads may still be ending: only this one is sure.
        EXPECT_GE(kel_testing::threads_named("module-screen"), 1);
    }
    // A thread needs a moment to end after its owner is gone, so the counts are waited for and not
    // read once.
    EXPECT_TRUE(kel_testing::wait_until([&] {
        return kel_testing::threads_named("module-screen") <= screens &&
               kel_testing::threads_named("module-menu") <= menus;
    }));
}
