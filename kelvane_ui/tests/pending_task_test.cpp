/*
 * Takes a PendingTask through its life with jobs that, where timing matters, wait on a promise
 * until the test lets them go. That makes states such as "started but not done" certain instead of
 * a matter of luck. Results come back through take(), which the tests call directly or by way of
 * poll().
 */
#include "kel_testing/wait.hpp"
#include "kelvane_ui/pending_task.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace kelvane_ui::background {
namespace {

using namespace std::chrono_literals;

// Polls as a frame would, until the task is no longer pending.
template <class T> std::optional<T> poll(PendingTask<T>& task) {
    std::optional<T> v;
    // The value comes from take() alone, so an empty return means that no take ever yielded a
    // result.
    kel_testing::wait_until([&] { return !task.pending(); }, [&] { v = task.take(); });
    return v;
}

TEST(PendingTask, HandsOverTheResultOnce) {
    PendingTask<std::string> task;
    EXPECT_FALSE(task.pending());
    EXPECT_FALSE(task.take());
    std::promise<void> go;
    task.start([ready = go.get_future().share()] {
        ready.wait();
        return std::string("done");
    });
    EXPECT_TRUE(task.pending());
    EXPECT_FALSE(task.take()); // not there yet: no waiting
    EXPECT_TRUE(task.pending());
    go.set_value();
    EXPECT_EQ(poll(task), "done");
    EXPECT_FALSE(task.pending());
    EXPECT_FALSE(task.take());
}

TEST(PendingTask, OnlyTheLastStartedJobCounts) {
    PendingTask<int> task;
    std::promise<void> first_go;
    // Held by the first job's thread until it has sent its result and ended.
    auto first_running = std::make_shared<int>();
    // Blocked until after the second job's result was taken, so the older job is sure to end last.
    task.start([go = first_go.get_future().share(), first_running] {
        go.wait();
        return 1;
    });
    task.start([] { return 2; });
    EXPECT_EQ(poll(task), 2);
    first_go.set_value();
    // A count of 1 means the first job's captures are gone, so its late result had its chance to
    // arrive before the checks below.
    EXPECT_TRUE(kel_testing::wait_until([&] { return first_running.use_count() == 1; }));
    EXPECT_FALSE(task.pending());
    EXPECT_FALSE(task.take());
}

TEST(PendingTask, AThrowingJobLeavesNoResult) {
    PendingTask<int> task;
    task.start([]() -> int { throw std::runtime_error("broken"); });
    EXPECT_FALSE(poll(task));
    EXPECT_FALSE(task.pending());
    // The task can be used again.
    task.start([] { return 7; });
    EXPECT_EQ(poll(task), 7);
}

TEST(PendingTask, DroppedTaskLetsItsJobFinish) {
    std::promise<void> go;
    // Shared with the job, which may outlive both the task and this scope.
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    {
        PendingTask<std::unique_ptr<int>> task;
        task.start([ready = go.get_future().share(), finished] {
            ready.wait();
            finished->set_value();
            return std::make_unique<int>(3);
        });
    }
    // Released only after the task is destroyed: a destructor that waited for its job would hang
    // before getting here.
    go.set_value();
    EXPECT_EQ(done.wait_for(kel_testing::wait_deadline), std::future_status::ready);
}

} // namespace
} // namespace kelvane_ui::background
