/*
 * Passes the way the window ended from the thread that tells it to the thread that waits, through
 * one optional value under a lock. The first end stored holds.
 */
#include "kelplugin/standalone/window_ending.hpp"

#include "kelplugin/log.hpp"

namespace kelplugin::standalone {

void WindowEnding::tell(WindowEnd end, bool by_window_thread) {
    {
        // The lock is released before the notify, so a woken waiter doesn't run into it.
        std::lock_guard guard(lock_);
        if (!told_)
            told_ = Told{std::move(end), by_window_thread};
    }
    changed_.notify_all();
}

WindowEnding::Told WindowEnding::wait(const std::function<bool()>& asked,
                                      std::chrono::milliseconds grace) {
    using clock = std::chrono::steady_clock;
    std::optional<clock::time_point> deadline;
    std::unique_lock guard(lock_);
    while (!told_) {
        // The flag is raised in a signal handler, which can't wake this
        // wait: it is looked at every few milliseconds.
        changed_.wait_for(guard, std::chrono::milliseconds(20));
        if (told_ || !asked())
            continue;
        const auto now = clock::now();
        // The grace counts from the first look that finds the program asked to end, not from the
        // call.
        if (!deadline)
            deadline = now + grace;
        else if (now >= *deadline) {
            // A late tell finds this value and changes nothing.
            told_ = Told{{WindowEnd::closed, ""}, false};
            log_line("The window didn't close within " + std::to_string(grace.count()) +
                     " ms of being asked to; the program ends without waiting for it");
        }
    }
    return *told_;
}

} // namespace kelplugin::standalone
