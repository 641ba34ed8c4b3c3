#pragma once

// The end of the process, as the threads of a plug-in meet it. The plug-in
// lives in a host's process, and a host may call exit() at any moment, on any
// thread, without deleting the plug-in first: its exit handlers and static
// destructors then tear down what our threads use (the engine's tables, the
// libraries' own state). The end's exit handler runs before every one of them
// (process_end.cpp says why): it marks the process as ending, asks for
// `stop_token()`'s stop, and waits (`deadline` at most) until every piece of
// work under way (`Pass`) has ended or stands still. From then on no piece
// begins: a host's call into the plug-in returns at once, and a thread of ours
// stands still for good where it looks.
//
// The deadline counts from the start of the end, what the stop does
// included. A child the host forks has none of our threads, and what they
// held (locks, work, the processes they started) is its parent's: its exit
// marks the end and returns at once, asking for no stop and waiting for
// nothing.
//
// Another thread that calls exit once the end has begun (glibc lets two run
// the exit handlers at once) stands still: the first exit ends the process.
// Should it not have done so a deadline after the end (it may wait for a lock
// the second holds), the second ends it with status 1 and a warning.
//
// A host that deletes its plug-ins before it exits, or exits while none of
// them works, sees nothing of this.

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace rovivev::process_end {

// How long the end waits for work under way: far longer than building an
// engine or a scan of the modules folder takes.
inline constexpr std::chrono::seconds deadline{10};

// Whether the process has begun to end.
bool begun() noexcept;

// Whether this process is a child forked from the one the plug-in was loaded
// in (or from such a child): an exit handler of ours that takes a lock or
// waits for a thread does nothing there.
bool in_forked_child() noexcept;

// Stopped as the end begins, before it waits: a wait or a transfer inside a
// piece of work ends with it.
std::stop_token stop_token() noexcept;

// One piece of work that uses what the process's end tears down.
class Pass {
public:
    // On any thread, the audio thread too (it takes no lock and allocates
    // nothing): entered unless the end has begun. Only a thread of our own
    // stands still (`work`).
    Pass() noexcept;
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    explicit operator bool() const noexcept { return entered_; }

private:
    friend Pass work();
    struct Own {};
    explicit Pass(Own);

    bool entered_ = false;
    bool own_ = false;
    int slot_ = -1; // where the end sees the thread that holds it
};

// A piece of work of a thread of our own. Once the end has begun the thread
// stands still here for good instead: this never returns then.
Pass work();

// A place inside a long piece of work of a thread of our own (a wait, a
// transfer): once the end has begun, the thread stands still here for good
// instead of going on. It does nothing on a thread that holds no piece of
// work from `work` (a host's thread). Called where the thread holds no lock.
void checkpoint();

// Gives back the calling thread's pieces of work and waits for good.
[[noreturn]] void stand_still();

// Puts the end's exit handler before every exit handler registered so far:
// after a library was loaded, or one that registers its own handler at its
// start was started.
void keep_first() noexcept;

// Like `keep_first`, but only when a library was loaded since the last call:
// for a place reached again and again (each GL context made) where only the
// load of a library (the GL driver) registers exit handlers.
void keep_first_after_loads() noexcept;

// Takes the calling thread's pieces of work out of what the end waits for,
// and tells how many they were; `take_back` counts them in again, unless the
// end has begun meanwhile: then it gives them back for good and says false,
// and the thread must stand still (`stand_still`). For `wait_aside`.
std::uint32_t set_aside() noexcept;
bool take_back(std::uint32_t held) noexcept;

// Runs `wait`, a wait for something that a thread calling exit may hold for
// good (a lock of a library shared with a thread that may end the process
// from inside it, as Xlib's exit on a lost display does), with the calling
// thread's pieces of work set aside: the end doesn't wait for a thread stuck
// there. Should the end have begun by the time the wait is over, `undo` gives
// back what the wait took, and the thread, whose work may meet torn-down
// state from then on, stands still for good.
template <class Wait, class Undo> void wait_aside(Wait&& wait, Undo&& undo) {
    const std::uint32_t held = set_aside();
    std::forward<Wait>(wait)();
    if (!take_back(held)) {
        std::forward<Undo>(undo)();
        stand_still();
    }
}

// Runs `job` on a thread that nobody joins, as one piece of work of its own
// (`work`); what the job captured goes inside that piece. Throws
// std::system_error, as std::thread does, when no thread can start.
template <class F> void start_detached(F&& job) {
    std::thread([job = std::forward<F>(job)]() mutable {
        const Pass pass = work();
        std::decay_t<F>(std::move(job))();
    }).detach();
}

} // namespace rovivev::process_end
