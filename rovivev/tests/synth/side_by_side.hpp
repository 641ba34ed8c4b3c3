#pragma once

// Workers for the engine's tests: each run starts its threads, which take the
// job's items in turn with the caller, and joins them. It allocates, so it
// serves tests of what runs where, not of the heap.

#include "rovivev/workers.hpp"

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace rovivev::testkit {

class SideBySide final : public Workers {
public:
    explicit SideBySide(std::size_t threads) : threads_(threads) {}

    void run(std::size_t count, Job job) override {
        std::atomic<std::size_t> next{0};
        std::mutex lock;
        std::exception_ptr failure;
        auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                try {
                    job(i);
                } catch (...) {
                    const std::lock_guard guard(lock);
                    if (!failure)
                        failure = std::current_exception();
                }
            }
        };
        {
            std::vector<std::jthread> helpers;
            for (std::size_t t = 0; t < threads_; ++t)
                helpers.emplace_back(work);
            work();
        }
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    std::size_t threads_;
};

} // namespace rovivev::testkit
