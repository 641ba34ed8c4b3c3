#pragma once

// Running the independent jobs of one block side by side: the engine hands the
// voices of a block to a `Workers` object, which the plug-in's voice pool
// implements. `ThreadPool` is a complete implementation on plain threads, used
// by the tests, the benchmarks and the tools.

#include "rovivev/function_ref.hpp"

#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace rovivev {

using Job = FunctionRef<void(std::size_t)>;

class Workers {
public:
    virtual ~Workers() = default;
    // Calls job(i) exactly once for every i below count, possibly several at a
    // time on other threads (the calling thread may take part), and returns when
    // every call has returned. A fault raised by a call is raised again here
    // once all calls are done.
    virtual void run(std::size_t count, Job job) = 0;
};

// Helper threads that spin for a short while after each job, so that the next
// block's job finds them awake, and then park until woken. The calling thread
// works on the job too. A second caller that finds the pool busy runs its whole
// job itself. Running a job allocates nothing and takes no lock unless a call
// raises a fault.
class ThreadPool final : public Workers {
public:
    // A pool with this many helper threads (0: every job runs on the caller).
    explicit ThreadPool(std::size_t threads);
    // Stops and joins the threads.
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The helper threads that suit this machine: one fewer than its processors,
    // at most 15.
    static std::size_t suggested_threads();

    void run(std::size_t count, Job job) override;
    std::size_t threads() const { return threads_.size(); }

    struct State;

private:
    std::unique_ptr<State> state_;
    std::vector<std::thread> threads_;
};

} // namespace rovivev
