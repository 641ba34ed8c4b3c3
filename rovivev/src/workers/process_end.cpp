#include "rovivev/process_end.hpp"

#include <link.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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
// The handler runs its work once. Each place registers it twice, one copy
// right after the other: glibc lets two threads that call exit at once run
// the handlers side by side, each taking the next one. The first copy either
// thread meets begins the end; the other thread meets the second copy before
// any destructor below it, and stands still there (`a_second_exit`). The
// copies that the ending thread itself meets afterwards return at once.

extern "C" {
int __real___cxa_atexit(void (*handler)(void*), void* arg, void* dso);
int __wrap___cxa_atexit(void (*handler)(void*), void* arg, void* dso);
extern void* __dso_handle __attribute__((visibility("hidden")));
}

namespace rovivev::process_end {

namespace {

struct Gate {
    // The process the plug-in was loaded in. A child forked from it has its
    // memory but none of its other threads: what those held (locks, pieces
    // of work) stays held there for good, and the compiles and dialogs they
    // started are the parent's.
    const pid_t loaded_in = ::getpid();
    std::atomic<bool> begun{false};
    // The thread that runs the end, and whether the end is over (a futex
    // word); another thread that calls exit from then on stands still.
    std::atomic<std::uintptr_t> ender{0};
    std::atomic<std::uint32_t> over{0};
    // Pieces of work under way, on every thread; the end waits on it.
    std::atomic<std::uint32_t> inside{0};
    // The thread of each piece of work under way, in a slot of its own (none
    // once all are taken), so that the end knows the pieces the thread that
    // calls exit holds itself. Not a thread-local count: its first use on a
    // thread (the audio thread) may allocate in a library loaded at run time;
    // only a piece that finds every slot taken is counted so (`UNSLOTTED`).
    std::array<std::atomic<std::uintptr_t>, 256> holders{};
    // Pieces of work under way that found every slot taken (more threads at
    // work at once than slots); each thread counts its own (`UNSLOTTED`).
    std::atomic<std::uint32_t> unslotted{0};
    std::stop_source stop;
    // Where threads of ours stand still.
    std::mutex still_lock;
    std::condition_variable still;
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free &&
              sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

void end_at_exit(void*);

void register_twice() noexcept {
    (void)__real___cxa_atexit(end_at_exit, nullptr, &__dso_handle);
    (void)__real___cxa_atexit(end_at_exit, nullptr, &__dso_handle);
}

// Never destroyed: threads of ours stand still on it while the statics go.
// Its exit handler is registered as it is made.
Gate& gate() noexcept {
    static Gate* const made = [] {
        auto* g = new Gate;
        register_twice();
        return g;
    }();
    return *made;
}

// Made as the library loads, before any thread of ours starts.
[[maybe_unused]] const bool MADE_AT_LOAD = (gate(), true);

// The pieces of work this thread holds from `work`.
thread_local std::uint32_t OWN = 0;
// The pieces of work this thread holds that found no free slot. Touched only
// then, and where a thread counts what it holds (its exit, a wait set aside,
// its standing still), so that a thread that has no slot is still known by
// the end as the holder of its own work.
thread_local std::uint32_t UNSLOTTED = 0;

std::uintptr_t this_thread() noexcept {
    return static_cast<std::uintptr_t>(pthread_self());
}

// A slot for a piece of work of this thread; -1 when all are taken.
int take_slot(Gate& g) noexcept {
    const std::uintptr_t me = this_thread();
    const std::size_t n = g.holders.size();
    const std::size_t first = (me >> 12) % n;
    for (std::size_t i = 0; i < n; ++i) {
        auto& slot = g.holders[(first + i) % n];
        std::uintptr_t free = 0;
        if (slot.load(std::memory_order_relaxed) == 0 && slot.compare_exchange_strong(free, me))
            return static_cast<int>((first + i) % n);
    }
    return -1;
}

// The pieces of work this thread holds; with `give_up`, their slots go.
std::uint32_t held_here(Gate& g, bool give_up) noexcept {
    const std::uintptr_t me = this_thread();
    std::uint32_t held = 0;
    if (g.unslotted.load() > 0 && UNSLOTTED > 0) {
        held = UNSLOTTED;
        if (give_up) {
            g.unslotted.fetch_sub(UNSLOTTED);
            UNSLOTTED = 0;
        }
    }
    for (auto& slot : g.holders) {
        if (slot.load() != me)
            continue;
        ++held;
        if (give_up)
            slot.store(0);
    }
    return held;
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

// Gives back every piece of work the calling thread holds.
void give_back_own(Gate& g) noexcept {
    OWN = 0;
    if (const std::uint32_t mine = held_here(g, true))
        leave(g, mine);
}

// Waits on the futex word `w` while it holds `was`, until `until` at most.
// Returns false once the deadline has passed.
bool wait_while(std::atomic<std::uint32_t>& w, std::uint32_t was,
                std::chrono::steady_clock::time_point until) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero())
        return false;
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec wait{static_cast<std::time_t>(s.count()), static_cast<long>((left - s).count())};
    syscall(SYS_futex, word(w), FUTEX_WAIT_PRIVATE, was, &wait, nullptr, 0);
    return true;
}

// Waits until every piece of work under way but the calling thread's own has
// ended, `until` at most.
void wait_for_work(Gate& g, std::chrono::steady_clock::time_point until) {
    // A thread that calls exit inside its own pieces of work (a host's call,
    // a library's exit on an error inside ours) waits for the others only.
    const std::uint32_t mine = held_here(g, false);
    for (;;) {
        const std::uint32_t now = g.inside.load();
        if (now <= mine)
            return;
        if (!wait_while(g.inside, now, until)) {
            std::fputs("Warning: A thread of the plug-in was still at work as the program ended\n",
                       stderr);
            return;
        }
    }
}

// Another thread calls exit once the end has begun. It gives back its own
// pieces of work, which the end would otherwise wait for, and stands still:
// the exit that began the end runs the handlers left and ends the process.
// Going on instead would tear statics down under the end's wait, and glibc's
// own walk of the handlers isn't safe for two threads: one frees a block of
// the list that the other still reads. But the first exit may come to wait for
// what this thread holds (Xlib exits holding its display's lock, which the GL
// library's clean-up takes): once the end is over and the first exit still
// hasn't ended the process a deadline later, this thread ends it.
void a_second_exit(Gate& g) {
    // A child forked once the end had begun has the parent's mark of it, but
    // its end is its own, and over at once.
    if (g.ender.load() == this_thread() || in_forked_child())
        return;
    give_back_own(g);
    const auto over_by = std::chrono::steady_clock::now() + deadline;
    while (g.over.load() == 0 && wait_while(g.over, 0, over_by)) {
    }
    std::this_thread::sleep_for(deadline);
    std::fputs("Warning: Two threads ended the program at once, and the first never finished\n",
               stderr);
    ::_exit(EXIT_FAILURE);
}

void end_at_exit(void*) {
    Gate& g = gate();
    if (g.begun.exchange(true)) {
        a_second_exit(g);
        return;
    }
    g.ender.store(this_thread());
    // A forked child's end is its own: no host call begins from here on, as
    // in any end, but it stops, waits for and ends nothing of its parent's.
    if (!in_forked_child()) {
        // The deadline holds for the whole end, what the stop does included.
        const auto until = std::chrono::steady_clock::now() + deadline;
        g.stop.request_stop();
        wait_for_work(g, until);
    }
    // A second exit that came meanwhile may have freed the block of the
    // handler list that holds this copy, once this copy was its last entry:
    // glibc's walk on this thread would read it on return. A handler added now
    // makes that walk start again from the list's head instead.
    (void)__real___cxa_atexit(end_at_exit, nullptr, &__dso_handle);
    g.over.store(1);
    syscall(SYS_futex, word(g.over), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace

bool begun() noexcept {
    return gate().begun.load();
}

bool in_forked_child() noexcept {
    return ::getpid() != gate().loaded_in;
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
    if (g.begun.load()) {
        leave(g, 1);
    } else {
        entered_ = true;
        slot_ = take_slot(g);
        if (slot_ < 0) {
            ++UNSLOTTED;
            g.unslotted.fetch_add(1);
        }
    }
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
    Gate& g = gate();
    if (slot_ >= 0) {
        g.holders[static_cast<std::size_t>(slot_)].store(0);
    } else {
        --UNSLOTTED;
        g.unslotted.fetch_sub(1);
    }
    leave(g, 1);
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
    give_back_own(g);
    std::unique_lock hold(g.still_lock);
    for (;;)
        g.still.wait(hold);
}

void keep_first() noexcept {
    (void)gate();
    register_twice();
}

void keep_first_after_loads() noexcept {
    static std::atomic<unsigned long long> seen{0};
    unsigned long long loads = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            *static_cast<unsigned long long*>(out) = info->dlpi_adds;
            return 1;
        },
        &loads);
    if (seen.exchange(loads) != loads)
        keep_first();
}

std::uint32_t set_aside() noexcept {
    Gate& g = gate();
    const std::uint32_t held = held_here(g, false);
    if (held > 0)
        leave(g, held);
    return held;
}

bool take_back(std::uint32_t held) noexcept {
    if (held == 0)
        return true;
    Gate& g = gate();
    g.inside.fetch_add(held);
    if (!g.begun.load())
        return true;
    // The end may have gone on meanwhile: the pieces stay given back, and the
    // thread stands still next.
    leave(g, held);
    (void)held_here(g, true);
    OWN = 0;
    return false;
}

} // namespace rovivev::process_end

// Every destructor and exit handler that code of this binary registers is
// followed by the end's handler, which thus runs before it.
extern "C" int __wrap___cxa_atexit(void (*handler)(void*), void* arg, void* dso) {
    const int registered = __real___cxa_atexit(handler, arg, dso);
    rovivev::process_end::keep_first();
    return registered;
}
