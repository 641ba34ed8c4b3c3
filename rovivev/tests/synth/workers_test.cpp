/*
 * Checks that the thread pool's run calls the job once for each index and returns only when all
 * are done, also when a job throws or calls run on the same pool.
 */
#include "rovivev/workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using rovivev::Job;
using rovivev::ThreadPool;

TEST(ThreadPool, EveryIndexRunsExactlyOnce) {
    for (std::size_t threads : {0u, 1u, 3u}) {
        ThreadPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        for (std::size_t count : {0u, 1u, 2u, 8u, 100u}) {
            // Repeating on one pool shows whether a run leaves work behind for the next. A lost
            // index would read 0, a doubled one 2.
            for (int round = 0; round < 20; ++round) {
                std::vector<std::atomic<int>> seen(count);
                pool.run(count, [&](std::size_t i) { seen[i].fetch_add(1); });
                for (std::size_t i = 0; i < count; ++i)
                    ASSERT_EQ(seen[i].load(), 1) << threads << " " << count << " " << i;
            }
        }
    }
}

TEST(ThreadPool, AFaultIsRaisedAfterEveryIndexRan) {
    ThreadPool pool(3);
    std::atomic<int> ran{0};
    auto job = [&](std::size_t i) {
        // Counted before the throw, so the failing index is among the 8.
        ran.fetch_add(1);
        if (i == 3)
            throw std::runtime_error("index 3");
    };
    EXPECT_THROW(pool.run(8, job), std::runtime_error);
    EXPECT_EQ(ran.load(), 8);
    // The pool works on afterwards.
    ran = 0;
    pool.run(8, [&](std::size_t) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 8);
}

TEST(ThreadPool, ABusyPoolRunsASecondCallerOnItsOwnThread) {
    ThreadPool pool(2);
    std::atomic<int> inner{0};
    std::atomic<int> outer{0};
    pool.run(4, [&](std::size_t) {
        outer.fetch_add(1);
        // The outer run still holds the pool here, so waiting for it to come free would hang. Four
        // outer calls of five give 20.
        pool.run(5, [&](std::size_t) { inner.fetch_add(1); });
    });
    EXPECT_EQ(outer.load(), 4);
    EXPECT_EQ(inner.load(), 20);
}
