#include "kel_testing/wait.hpp"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

TEST(WaitUntil, ReturnsWhenTheConditionHoldsAndStepsBetweenChecks) {
    int steps = 0;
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
