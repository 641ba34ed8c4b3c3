/*
 * Tests RepaintDeadline, which holds at most one time for the next repaint: requests can only
 * bring it forward, and take_due clears it once reached. The first two tests pass in times counted
 * from t0, so nothing sleeps. The last one feeds it from a Context through watch_repaints, on the
 * real clock.
 */
#include "gui_host/editor/repaint.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using gui_host::editor::RepaintDeadline;
using namespace std::chrono_literals;
using Clock = RepaintDeadline::Clock;

TEST(RepaintDeadline, EarliestRequestWinsAndLongDelaysAreCapped) {
    const auto t0 = Clock::now();
    RepaintDeadline d;
    EXPECT_FALSE(d.get());

    d.request(1s, t0);
    d.request(10s, t0);
    EXPECT_EQ(d.get(), t0 + 1s) << "a later, longer request keeps the first";
    d.request(0s, t0 + 100ms);
    EXPECT_EQ(d.get(), t0 + 100ms) << "zero delay moves it to now";

    d.clear();
    // 24 h is 86400 s, cut to 3600 s.
    d.request(24h, t0);
    EXPECT_EQ(d.get(), t0 + 3600s) << "a day is capped";

    d.clear();
    d.request(10s, t0);
    EXPECT_EQ(d.get(), t0 + 10s) << "after a clear any request stores its own";
}

TEST(RepaintDeadline, TakeDueClearsOnlyWhenReached) {
    const auto t0 = Clock::now();
    RepaintDeadline d;
    EXPECT_FALSE(d.take_due(t0));
    d.request(2s, t0);
    EXPECT_FALSE(d.take_due(t0 + 1s));
    // A take that comes too early leaves the deadline in place.
    EXPECT_TRUE(d.get());
    EXPECT_TRUE(d.take_due(t0 + 2s)) << "due at the deadline itself";
    EXPECT_FALSE(d.get());
    EXPECT_FALSE(d.take_due(t0 + 3s));
}

TEST(RepaintDeadline, ContextRequestsFromAnyThreadReachTheDeadline) {
    auto deadline = std::make_shared<RepaintDeadline>();
    kelvane_ui::gui::Context ctx;
    // Fails the test if watch_repaints leaves this callback installed.
    ctx.set_repaint_callback([](std::chrono::duration<double>) { FAIL() << "replaced"; });
    gui_host::editor::watch_repaints(ctx, deadline);

    // The clock is read before the request and again after it, bracketing a deadline whose exact
    // time can't be known.
    const auto before = Clock::now();
    auto signal = ctx.repaint_signal();
    std::thread helper([signal] { signal->request_after(std::chrono::duration<double>(30)); });
    helper.join();
    auto at = deadline->get();
    ASSERT_TRUE(at);
    EXPECT_GE(*at, before + 30s);
    EXPECT_LE(*at, Clock::now() + 30s);

    // An immediate request must beat the 30 s already stored.
    ctx.request_repaint();
    ASSERT_TRUE(deadline->get());
    EXPECT_LE(*deadline->get(), Clock::now());
    EXPECT_TRUE(deadline->take_due());
}

} // namespace
