#pragma once

// The voice-render pool: real-time threads on which the engine renders the
// voices of one block side by side. One pool serves every instance of the
// process; it is started by the first instance that prepares for playing and
// stopped and joined when the last instance that holds it goes. Its threads
// run the engine's code only inside `run`, within a block, which the
// process's end waits for (rovivev/process_end.hpp); between blocks they spin
// and park on the pool's own state.

#include "rovivev/function_ref.hpp"
#include "rovivev/workers.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelplugin::workers {

using Job = rovivev::Job;

class Pool final : public rovivev::Workers {
public:
    // Starts up to `threads` threads; those that cannot be started are left out.
    explicit Pool(std::size_t threads);
    // Stops and joins the threads.
    ~Pool() override;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Calls job(i) once for every i below count and returns when all are done;
    // the caller takes part. A caller that finds the pool busy runs the whole
    // job itself. The first fault raised by a call is raised again here.
    void run(std::size_t count, Job job) override;

    std::size_t threads() const { return threads_.size(); }
    // Threads currently parked (for tests).
    std::size_t parked() const;

    // Logical processors minus one, at most 15; 0 when the count is unknown.
    static std::size_t thread_count(unsigned processors);

private:
    struct Sleeper {
        std::atomic<bool> parked{false};
        std::atomic<std::uint32_t> token{0};
    };

    void thread_main(std::size_t index);
    void work(Job job, std::size_t count);
    void unpark(std::size_t index);

    std::vector<std::thread> threads_;
    std::unique_ptr<Sleeper[]> sleepers_;
    std::size_t sleeper_count_ = 0;
    std::atomic<std::uint64_t> epoch_{0};
    std::atomic<const Job*> job_{nullptr};
    std::atomic<std::size_t> count_{0};
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> active_{0};
    std::mutex failure_lock_;
    std::exception_ptr failure_;
    std::atomic<bool> has_job_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> stop_{false};
};

// The process-wide pool, started on the first call. Holders keep it alive;
// when the last holder lets go its threads are stopped and joined.
std::shared_ptr<Pool> acquire();

} // namespace kelplugin::workers
