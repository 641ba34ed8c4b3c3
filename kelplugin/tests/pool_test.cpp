/*
 * Runs jobs of numbered items on a small thread pool and checks that each item runs once, that
 * faults reach the caller and that a busy pool never makes a second caller wait. A call to run
 * returns only when its items are done, so the tests read their counters straight after it.
 */
#include "kel_testing/wait.hpp"
#include "kelplugin/pool.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace kelplugin::workers {
namespace {

TEST(Pool, ThreadCountFollowsTheProcessors) {
    // One thread fewer than the processors, at most 15. The standard library may report 0
    // processors when it can't tell, and that must not wrap around.
    EXPECT_EQ(Pool::thread_count(0), 0u);
    EXPECT_EQ(Pool::thread_count(1), 0u);
    EXPECT_EQ(Pool::thread_count(4), 3u);
    EXPECT_EQ(Pool::thread_count(16), 15u);
    EXPECT_EQ(Pool::thread_count(64), 15u);
}

TEST(Pool, EveryItemRunsExactlyOnce) {
    Pool pool(3);
    // Covers no items, fewer items than threads and many more; slots past the count must stay at
    // 0.
    for (std::size_t count : {0u, 1u, 2u, 8u, 100u}) {
        std::array<std::atomic<int>, 100> hits{};
        pool.run(count, [&](std::size_t j) { hits[j].fetch_add(1); });
        for (std::size_t j = 0; j < hits.size(); ++j)
            EXPECT_EQ(hits[j].load(), j < count ? 1 : 0) << count << " " << j;
    }
}

TEST(Pool, AFaultIsRaisedAfterAllItemsRan) {
    Pool pool(3);
    std::atomic<int> ran{0};
    // The throw from item 2 doesn't cancel the others: all 8 run before the caller sees it.
    EXPECT_THROW(pool.run(8,
                          [&](std::size_t j) {
                              ran.fetch_add(1);
                              if (j == 2)
                                  throw std::runtime_error("job 2");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 8);
    // The pool is free again afterwards.
    pool.run(4, [&](std::size_t) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 12);
}

TEST(Pool, ASecondCallerRunsItsWholeJobItself) {
    Pool pool(2);
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::thread first([&] {
        pool.run(2, [&](std::size_t j) {
            if (j == 0) {
                inside = true;
                // Item 0 keeps the pool busy until release is set, which happens only after the
                // second job has returned. A second caller that queued behind the first would hang
                // here.
                while (!release)
                    std::this_thread::yield();
            }
        });
    });
    while (!inside)
        std::this_thread::yield();
    std::thread::id me = std::this_thread::get_id();
    std::atomic<int> on_me{0};
    pool.run(5, [&](std::size_t) { on_me += std::this_thread::get_id() == me ? 1 : 0; });
    EXPECT_EQ(on_me.load(), 5);
    release = true;
    first.join();
}

TEST(Pool, ThreadsParkWhenIdleAndWakeForTheNextJob) {
    Pool pool(3);
    // The threads start on their own time, so the test waits until all three are parked before it
    // checks that a job wakes them.
    kel_testing::wait_until([&] { return pool.parked() >= 3; });
    EXPECT_EQ(pool.parked(), 3u);
    std::array<std::atomic<int>, 8> hits{};
    pool.run(8, [&](std::size_t j) { hits[j] += 1; });
    for (auto& h : hits)
        EXPECT_EQ(h.load(), 1);
}

TEST(Pool, RunningAJobAllocatesNothing) {
    Pool pool(3);
    std::array<float, 32> out{};
    auto job = [&](std::size_t j) { out[j] = static_cast<float>(j); };
    // A first run outside the trap, so that only a repeated run is measured.
    pool.run(32, job);
    EXPECT_NO_HEAP(pool.run(32, job));
}

TEST(Pool, TheSharedPoolLivesWhileHeld) {
    auto a = acquire();
    auto b = acquire();
    EXPECT_EQ(a.get(), b.get());
    Pool* first = a.get();
    a.reset();
    b.reset();
    auto c = acquire(); // a new pool after the last holder let go
    // The new pool can't be told from the old by address, as the allocator may hand out the freed
    // one again.
    EXPECT_NE(c, nullptr);
    (void)first;
}

} // namespace
} // namespace kelplugin::workers
