#include "rovivev/process_end.hpp"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>

// The order of the exit handlers. exit() runs the handlers registered with
// atexit and __cxa_atexit (static destructors among them) last registered
// first. The end's handler must run before the destructor of anything a
// thread of ours may still use, so it must be registered after each of them:
//
// - Statics of the code in this binary are constructed lazily, at any time,
//   by whichever thread first reaches them. Every binary that holds this
//   library is linked with `--wrap=__cxa_atexit` (rovivev/CMakeLists.txt):
//   each destructor registered by its code, atexit's too, goes through
//   `__wrap___cxa_atexit` below, which registers the end's handler again right
//   after it. So whatever is constructed, the end's handler comes later. A
//   binary linked without the wrap doesn't link: `__real___cxa_atexit` is
//   undefined there.
// - Libraries loaded at run time (libfaust, native modules, the GL driver)
//   are followed by `keep_first`, right after the load. A library that would
//   register a handler of its own as it starts is told not to where it can be
//   (curl's TLS library): its start takes long, and an exit on another thread
//   in the meantime would run that handler first, under the thread starting
//   it.
// - What the host's process had before it loaded us is destroyed after us.
//
// The handler runs its work once; the copies registered after it return at
// once.

extern "C" {
int __real___cxa_atexit(void (*handler)(void*), void* arg, void* dso);
int __wrap___cxa_atexit(void (*handler)(void*), void* arg, void* dso);
extern void* __dso_handle __attribute__((visibility("hidden")));
}

namespace rovivev::process_end {

namespace {

struct Gate {
    std::atomic<bool> begun{false};
    // Pieces of work under way, on every thread; the end waits on it.
    std::atomic<std::uint32_t> inside{0};
    std::stop_source stop;
    // Where threads of ours stand still.
    std::mutex still_lock;
    std::condition_variable still;
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free &&
              sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

void end_at_exit(void*);
void forked();

// Never destroyed: threads of ours stand still on it while the statics go.
// Its exit handler is registered as it is made.
Gate& gate() noexcept {
    static Gate* const made = [] {
        auto* g = new Gate;
        (void)__real___cxa_atexit(end_at_exit, nullptr, &__dso_handle);
        (void)pthread_atfork(nullptr, nullptr, forked);
        return g;
    }();
    return *made;
}

// Made as the library loads, before any thread of ours starts.
[[maybe_unused]] const bool MADE_AT_LOAD = (gate(), true);

// The pieces of work this thread holds from `work`.
thread_local std::uint32_t OWN = 0;

// A forked child has only the thread that forked: the work under way there is
// that thread's own, whatever the parent's other threads were doing. (A
// host's call it was inside isn't counted; `leave` never goes below none.)
void forked() {
    gate().inside.store(OWN);
}

std::uint32_t* word(std::atomic<std::uint32_t>& a) {
    return reinterpret_cast<std::uint32_t*>(&a);
}

// Wakes the end's wait; once the end has begun, without a lock.
void wake_the_end(Gate& g) {
    syscall(SYS_futex, word(g.inside), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void leave(Gate& g, std::uint32_t n) noexcept {
    std::uint32_t was = g.inside.load();
    while (!g.inside.compare_exchange_weak(was, was - std::min(was, n))) {
    }
    if (g.begun.load())
        wake_the_end(g);
}

void end_at_exit(void*) {
    Gate& g = gate();
    if (g.begun.exchange(true))
        return;
    // The deadline holds for the whole end, what the stop does included.
    const auto until = std::chrono::steady_clock::now() + deadline;
    g.stop.request_stop();
    // A thread of ours that calls exit itself waits for the others only.
    const std::uint32_t mine = OWN;
    for (;;) {
        const std::uint32_t now = g.inside.load();
        if (now <= mine)
            return;
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero()) {
            std::fputs("Warning: A thread of the plug-in was still at work as the program ended\n",
                       stderr);
            return;
        }
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec wait{static_cast<std::time_t>(s.count()),
                            static_cast<long>((left - s).count())};
        syscall(SYS_futex, word(g.inside), FUTEX_WAIT_PRIVATE, now, &wait, nullptr, 0);
    }
}

} // namespace

bool begun() noexcept {
    return gate().begun.load();
}

std::stop_token stop_token() noexcept {
    return gate().stop.get_token();
}

// Counted in before the end is looked at, and the end is marked before it
// counts what is inside: either the end sees this piece, or the piece sees
// the end.
Pass::Pass() noexcept {
    Gate& g = gate();
    g.inside.fetch_add(1);
    if (g.begun.load())
        leave(g, 1);
    else
        entered_ = true;
}

Pass::Pass(Own) : Pass() {
    if (!entered_)
        stand_still();
    own_ = true;
    ++OWN;
}

Pass::~Pass() {
    if (!entered_)
        return;
    if (own_)
        --OWN;
    leave(gate(), 1);
}

Pass work() {
    return Pass(Pass::Own{});
}

void checkpoint() {
    if (OWN > 0 && begun())
        stand_still();
}

void stand_still() {
    Gate& g = gate();
    if (const std::uint32_t mine = std::exchange(OWN, 0))
        leave(g, mine);
    std::unique_lock hold(g.still_lock);
    for (;;)
        g.still.wait(hold);
}

void keep_first() noexcept {
    (void)gate();
    (void)__real___cxa_atexit(end_at_exit, nullptr, &__dso_handle);
}

} // namespace rovivev::process_end

// Every destructor and exit handler that code of this binary registers is
// followed by the end's handler, which thus runs before it.
extern "C" int __wrap___cxa_atexit(void (*handler)(void*), void* arg, void* dso) {
    const int registered = __real___cxa_atexit(handler, arg, dso);
    rovivev::process_end::keep_first();
    return registered;
}
