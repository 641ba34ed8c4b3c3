#pragma once

// A host that quits while the code under test works: exit() called on a
// thread of the host's own, the plug-in not deleted first. For tests that run
// in a process of their own (a death test): the process ends with the status
// the checks give, 0 when every check held.
//
//     kel_testing::quitting::check_at_teardown([] { ... std::_Exit(86) on a fault ... });
//     ... a hook of the code under test calls hold_until_the_exit_waits(...) ...
//     kel_testing::quitting::exit_from_another_thread();

#include "kel_testing/wait.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace kel_testing::quitting {

// The thread that called exit, as the system numbers threads; 0 before.
inline std::atomic<pid_t> EXITER{0};

// Set as the process quits on purpose: the threads standing still keep what
// they hold, so the sanitizers' leak check at the end is left out.
extern std::atomic<bool> QUITTING;

// Calls exit(0) on a thread of its own, `first` before on that thread,
// while the calling thread waits for good.
[[noreturn]] inline void exit_from_another_thread(std::function<void()> first = {}) {
    QUITTING.store(true);
    std::thread([first = std::move(first)] {
        EXITER.store(static_cast<pid_t>(::syscall(SYS_gettid)));
        if (first)
            first();
        std::exit(0);
    }).detach();
    for (;;)
        ::pause();
}

// Whether the thread that called exit waits on a lock or a condition now.
inline bool exiter_waits() {
    const pid_t tid = EXITER.load();
    if (tid == 0)
        return false;
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return static_cast<bool>(in >> number) && number == SYS_futex;
}

// Ends the process with `status` and says why.
[[noreturn]] inline void fail(int status, const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::_Exit(status);
}

// Holds the calling thread (one of the code under test, inside its work)
// until the process has begun to end (`begun`) and the thread that called
// exit waits, as it should for a thread at work. Ends the process with status
// 3 when either doesn't come by the deadline.
template <class Begun> void hold_until_the_exit_waits(Begun&& begun) {
    if (!wait_until(begun))
        fail(3, "the process didn't begin to end");
    if (!wait_until(exiter_waits))
        fail(3, "the thread that called exit never waited");
}

// Runs `check` as the program's static objects are destroyed, once the
// process's own end has done its work: what the code under test would meet
// then. Called once in a process.
inline void check_at_teardown(std::function<void()> check) {
    static const struct Teardown {
        std::function<void()> check;
        ~Teardown() { check(); }
    } teardown{std::move(check)};
}

} // namespace kel_testing::quitting
