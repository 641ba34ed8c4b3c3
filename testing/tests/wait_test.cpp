/*
 * Checks both outcomes of the waiting helpers: success before the deadline, and giving up once it
 * passes, with 30 ms deadlines to keep those cases short.
 */
#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

using namespace std::chrono_literals;

TEST(WaitUntil, ReturnsWhenTheConditionHoldsAndStepsBetweenChecks) {
    int steps = 0;
    // The condition is false at 0, 1 and 2 and true at 3, so a step taken after success would show
    // as 4.
    EXPECT_TRUE(kel_testing::wait_until([&] { return steps == 3; }, [&] { ++steps; }));
    EXPECT_EQ(steps, 3);

    std::atomic<bool> set{false};
    std::thread other([&] {
        std::this_thread::sleep_for(20ms);
        set = true;
    });
    EXPECT_TRUE(kel_testing::wait_until([&] { return set.load(); }));
    other.join();
}

TEST(WaitUntil, GivesUpAtTheDeadline) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(kel_testing::wait_until([] { return false; }, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(WaitForExit, GivesTheStatusOrEndsTheChildAtTheDeadline) {
    const pid_t quick = ::fork();
    // _exit skips the exit handlers and stdio buffers the child copied from the test process.
    if (quick == 0)
        ::_exit(3);
    const auto status = kel_testing::wait_for_exit(quick);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 3);

    const pid_t stuck = ::fork();
    if (stuck == 0) {
        ::pause();
        ::_exit(0);
    }
    // The child sleeps in pause, so it has no status to give before the deadline.
    EXPECT_FALSE(kel_testing::wait_for_exit(stuck, 30ms));
    // Ended and reaped: no child is left.
    EXPECT_EQ(::waitpid(stuck, nullptr, WNOHANG), -1);
}
