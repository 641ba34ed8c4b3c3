#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <concepts>
#include <csignal>
#include <optional>
#include <thread>

namespace kel_testing {

// How long a test waits for another thread, a process, a window or a file before it
// gives up. Generous, since the machine may be busy with other work; a wait that is
// met returns at once, so a passing run costs nothing extra.
inline constexpr std::chrono::milliseconds wait_deadline{60'000};

// Checks `done` until it holds or the deadline passes, calling `step` (one editor
// frame, one pump of an event loop) between checks. Returns whether `done` held.
template <class Done, std::invocable Step>
bool wait_until(Done&& done, Step&& step, std::chrono::milliseconds deadline = wait_deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(5))
            pause *= 2;
        step();
    }
}

template <class Done>
bool wait_until(Done&& done, std::chrono::milliseconds deadline = wait_deadline) {
    return wait_until(
        std::forward<Done>(done), [] {}, deadline);
}

// Waits for the child process `pid` to end and returns its wait status; once the
// deadline has passed, ends it and returns none.
inline std::optional<int> wait_for_exit(pid_t pid,
                                        std::chrono::milliseconds deadline = wait_deadline) {
    int status = 0;
    pid_t got = 0;
    if (wait_until(
            [&] {
                got = ::waitpid(pid, &status, WNOHANG);
                return got != 0;
            },
            deadline))
        return got == pid ? std::optional<int>(status) : std::nullopt;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

} // namespace kel_testing
