/*
 * Spreads a counted job over several threads, the caller among them, and returns once each index
 * is done. run publishes the job and raises epoch_; the threads, spinning or parked, notice the
 * change and draw indices from next_ through work, as the caller does. run then waits until done_
 * reaches the count and active_ falls to zero, because the job lives on its stack. acquire shares
 * one pool among all who hold it.
 */
#include "kelplugin/pool.hpp"

#include "rovivev/block_scope.hpp"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <string>

namespace kelplugin::workers {

namespace {

inline void spin_hint() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Linux keeps 15 bytes of a thread's name.
void name_thread(std::thread& t, const std::string& name) {
    std::string shortened = name.substr(0, 15);
    pthread_setname_np(t.native_handle(), shortened.c_str());
}

} // namespace

// Leaves one processor for the calling thread: 8 processors give 7 threads, 32 give 15. Zero,
// meaning the number is unknown, gives none.
std::size_t Pool::thread_count(unsigned processors) {
    if (processors == 0)
        return 0;
    return std::min<std::size_t>(processors - 1, 15);
}

Pool::Pool(std::size_t threads) {
    sleepers_ = std::make_unique<Sleeper[]>(threads);
    sleeper_count_ = threads;
    threads_.reserve(threads);
    // The index is threads_.size() and not i, so that after a failed start the threads and their
    // sleepers still match one to one. No thread passes started_ until the vector is complete.
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this, index = threads_.size()] { thread_main(index); });
            name_thread(threads_.back(),
                        "Kelvane Rivirav voices " + std::to_string(threads_.size()));
        } catch (const std::system_error&) {
            // Left out: the pool has fewer threads.
        }
    }
    started_.store(true);
    started_.notify_all();
}

Pool::~Pool() {
    stop_.store(true);
    started_.store(true);
    started_.notify_all();
    // Each thread gets a token, parked or not: one just about to sleep then finds it and goes on
    // to see stop_.
    for (std::size_t i = 0; i < threads_.size(); ++i)
        unpark(i);
    for (auto& t : threads_)
        t.join();
}

std::size_t Pool::parked() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < sleeper_count_; ++i)
        n += sleepers_[i].parked.load() ? 1 : 0;
    return n;
}

void Pool::unpark(std::size_t i) {
    sleepers_[i].token.store(1);
    sleepers_[i].token.notify_one();
}

void Pool::thread_main(std::size_t i) {
    started_.wait(false);
    sched_param param{};
    param.sched_priority = 40;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param); // refused: normal priority
    using clock = std::chrono::steady_clock;
    constexpr auto spin_time = std::chrono::microseconds(30);
    Sleeper& me = sleepers_[i];
    // A job published before this read is not joined by this thread; the caller and the other
    // threads finish it.
    std::uint64_t seen = epoch_.load();
    while (!stop_.load(std::memory_order_relaxed)) {
        auto since = clock::now();
        std::uint64_t now_epoch = seen;
        for (std::uint64_t reads = 1;; ++reads) {
            now_epoch = epoch_.load(std::memory_order_acquire);
            if (now_epoch != seen || stop_.load(std::memory_order_relaxed))
                break;
            spin_hint();
            // The clock is read only once in 64 spins, to keep the polling cheap.
            if (reads % 64 == 0 && clock::now() - since >= spin_time) {
                // parked is set before epoch_ is read again, while run raises epoch_ before it
                // looks at parked. One side must therefore see the other, and no wake-up is lost.
                me.parked.exchange(true);
                now_epoch = epoch_.load();
                if (now_epoch == seen && !stop_.load()) {
                    // A token left from an earlier wake-up only ends one sleep early; the loop
                    // then spins again.
                    while (me.token.exchange(0) == 0)
                        me.token.wait(0);
                }
                me.parked.exchange(false);
                since = clock::now();
                now_epoch = epoch_.load();
                if (now_epoch != seen || stop_.load())
                    break;
            }
        }
        if (stop_.load())
            break;
        // active_ rises before has_job_ is read, and run clears has_job_ before it reads active_.
        // Either this thread sees no job or run waits for it, so the job pointer can't dangle.
        active_.fetch_add(1);
        if (has_job_.load()) {
            if (const Job* job = job_.load()) {
                // The engine's hooks once for the job, not once per voice.
                const rovivev::BlockScope scope;
                work(*job, count_.load());
            }
        }
        active_.fetch_sub(1);
        seen = now_epoch;
    }
}

void Pool::work(Job job, std::size_t count) {
    for (;;) {
        std::size_t j = next_.fetch_add(1);
        if (j >= count)
            return;
        try {
            job(j);
        } catch (...) {
            // Only the first exception is kept. The index still counts as done, or run would wait
            // forever.
            std::lock_guard lock(failure_lock_);
            if (!failure_)
                failure_ = std::current_exception();
        }
        done_.fetch_add(1);
    }
}

void Pool::run(std::size_t count, Job job) {
    if (count == 0)
        return;
    if (count == 1) {
        job(0);
        return;
    }
    bool expected = false;
    // If the pool is busy with another run, the caller does all the work itself. Here an exception
    // ends the loop at once, while on the threads the other indices still run.
    if (threads_.empty() || !busy_.compare_exchange_strong(expected, true)) {
        for (std::size_t j = 0; j < count; ++j)
            job(j);
        return;
    }
    job_.store(&job);
    count_.store(count);
    next_.exchange(0);
    done_.exchange(0);
    // Set after the job, count and counters, since a thread that sees it true reads them straight
    // away.
    has_job_.store(true);
    epoch_.fetch_add(1);
    for (std::size_t i = 0; i < std::min(threads_.size(), sleeper_count_); ++i)
        if (sleepers_[i].parked.exchange(false))
            unpark(i);
    work(job, count);
    while (done_.load() < count)
        spin_hint();
    has_job_.store(false);
    while (active_.load() != 0)
        spin_hint();
    job_.store(nullptr);
    std::exception_ptr fault;
    {
        std::lock_guard lock(failure_lock_);
        fault = std::exchange(failure_, nullptr);
    }
    // Released after the exception is taken, so the next run can't pick up this one's failure.
    busy_.store(false);
    if (fault)
        std::rethrow_exception(fault);
}

std::shared_ptr<Pool> acquire() {
    static std::mutex lock;
    // A weak pointer, so the pool and its threads end with the last holder and the next call
    // builds a new one.
    static std::weak_ptr<Pool> current;
    std::lock_guard guard(lock);
    if (auto p = current.lock())
        return p;
    auto p = std::make_shared<Pool>(Pool::thread_count(std::thread::hardware_concurrency()));
    current = p;
    return p;
}

} // namespace kelplugin::workers
