#include "rovivev/workers.hpp"

#include "rovivev/block_scope.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>

#if defined(__linux__)
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace rovivev {

namespace {

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// How long a helper keeps looking for the next job before it parks.
constexpr auto spin_time = std::chrono::microseconds(30);

// Sleeps while `word` holds `seen`; may return early.
void park(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
#if defined(__linux__)
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
            nullptr, 0);
#else
    word.wait(seen, std::memory_order_acquire);
#endif
}

void wake_all(std::atomic<std::uint32_t>& word) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
#else
    word.notify_all();
#endif
}

} // namespace

struct ThreadPool::State {
    std::atomic<std::uint32_t> epoch{0}; // one step per published job, and one to stop; a word the
                                         // system can wait on directly
    std::atomic<std::uint32_t> sleepers{0}; // helpers parked or about to park
    std::atomic<bool> stop{false};
    std::atomic<bool> has_job{false};
    std::atomic<bool> busy{false};
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> active{0}; // helpers inside the job
    std::optional<Job> job;             // written before has_job is set
    std::size_t count = 0;
    std::atomic<bool> failed{false};
    std::mutex failure_lock; // taken only when a call raised a fault
    std::exception_ptr failure;

    // Takes indices until none is left.
    void work(Job f, std::size_t n) {
        for (;;) {
            std::size_t j = next.fetch_add(1, std::memory_order_relaxed);
            if (j >= n)
                return;
            try {
                f(j);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failure_lock);
                if (!failure)
                    failure = std::current_exception();
                failed.store(true, std::memory_order_release);
            }
            done.fetch_add(1, std::memory_order_acq_rel);
        }
    }

    void helper() {
        // The epoch when the pool was made: a helper that starts late still
        // sees every job and the stop that came before it.
        std::uint32_t seen = 0;
        for (;;) {
            auto start = std::chrono::steady_clock::now();
            std::uint32_t now = seen;
            for (unsigned reads = 1;; ++reads) {
                now = epoch.load(std::memory_order_acquire);
                if (now != seen)
                    break;
                spin_pause();
                if (reads % 64 == 0 && std::chrono::steady_clock::now() - start >= spin_time) {
                    // Counted before the last look at the epoch, so that a job
                    // published meanwhile either is seen here or wakes us.
                    sleepers.fetch_add(1, std::memory_order_seq_cst);
                    if (epoch.load(std::memory_order_seq_cst) == seen)
                        park(epoch, seen);
                    sleepers.fetch_sub(1, std::memory_order_seq_cst);
                    start = std::chrono::steady_clock::now();
                }
            }
            seen = now;
            if (stop.load(std::memory_order_acquire))
                return;
            active.fetch_add(1, std::memory_order_seq_cst);
            if (has_job.load(std::memory_order_seq_cst)) {
                // The engine's hooks once for the job, not once per voice.
                const BlockScope scope;
                work(*job, count);
            }
            active.fetch_sub(1, std::memory_order_seq_cst);
        }
    }
};

ThreadPool::ThreadPool(std::size_t threads) : state_(std::make_unique<State>()) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([s = state_.get()] { s->helper(); });
}

ThreadPool::~ThreadPool() {
    state_->stop.store(true, std::memory_order_release);
    state_->epoch.fetch_add(1, std::memory_order_seq_cst);
    wake_all(state_->epoch);
    for (std::thread& t : threads_)
        t.join();
}

std::size_t ThreadPool::suggested_threads() {
    unsigned n = std::thread::hardware_concurrency();
    if (n == 0)
        return 0;
    return std::min<std::size_t>(n - 1, 15);
}

void ThreadPool::run(std::size_t count, Job job) {
    State& s = *state_;
    if (count == 0)
        return;
    if (count == 1 || threads_.empty() || s.busy.exchange(true, std::memory_order_acquire)) {
        for (std::size_t i = 0; i < count; ++i)
            job(i);
        return;
    }

    s.job.emplace(job);
    s.count = count;
    s.next.store(0, std::memory_order_relaxed);
    s.done.store(0, std::memory_order_relaxed);
    s.has_job.store(true, std::memory_order_seq_cst);
    s.epoch.fetch_add(1, std::memory_order_seq_cst);
    if (s.sleepers.load(std::memory_order_seq_cst) != 0)
        wake_all(s.epoch);

    s.work(job, count);
    while (s.done.load(std::memory_order_acquire) < count)
        spin_pause();
    // No helper may still be inside the job once this returns: the job lives on
    // the caller's stack.
    s.has_job.store(false, std::memory_order_seq_cst);
    while (s.active.load(std::memory_order_seq_cst) != 0)
        spin_pause();
    s.job.reset();

    std::exception_ptr failure;
    if (s.failed.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(s.failure_lock);
        std::swap(failure, s.failure);
        s.failed.store(false, std::memory_order_relaxed);
    }
    s.busy.store(false, std::memory_order_release);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace rovivev
