// How long the end of the process takes: its deadline holds from its start,
// and the exit of a child the host forked does nothing of the parent's: it
// waits for none of the parent's work and runs none of its stop callbacks.

#include "kel_testing/quitting.hpp"
#include "kel_testing/wait.hpp"
#include "rovivev/process_end.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace quitting = kel_testing::quitting;
namespace process_end = rovivev::process_end;

// What a child forked now writes on its standard error until it calls exit,
// and how it ended; none when it didn't end by the deadline.
struct Child {
    std::string said;
    std::optional<int> status;
};

// With `depth` above 1 the child forks a child of its own first, which does
// the same, and ends with status 5 when that one failed.
Child fork_and_exit(int depth = 1) {
    int err[2];
    if (::pipe(err) != 0)
        quitting::fail(2, "no pipe");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        quitting::fail(2, "no fork");
    if (pid == 0) {
        ::dup2(err[1], STDERR_FILENO);
        ::close(err[0]);
        ::close(err[1]);
        if (depth > 1) {
            const Child child = fork_and_exit(depth - 1);
            if (!child.status || !WIFEXITED(*child.status) || WEXITSTATUS(*child.status) != 0)
                std::exit(5);
            std::fputs(child.said.c_str(), stderr);
        }
        std::exit(0);
    }
    ::close(err[1]);
    Child child;
    // What it writes is a line or two, which the pipe holds.
    child.status = kel_testing::wait_for_exit(pid);
    if (child.status) {
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(err[0], buffer, sizeof buffer);
            if (n > 0)
                child.said.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
    }
    ::close(err[0]);
    return child;
}

// A thread of ours and a host's thread each inside a piece of work that
// never ends, a stop callback that takes a lock the host's thread holds for
// good, and the host forks; its child (and a child of that child) calls exit.
void fork_while_threads_work() {
    static std::atomic<int> working{0};
    static std::mutex held;
    // Never destroyed: it must be there as a child's end would run it.
    (void)new std::stop_callback(process_end::stop_token(),
                                 [] { const std::lock_guard take(held); });
    process_end::start_detached([] {
        ++working;
        for (;;)
            ::pause();
    });
    std::thread([] {
        const process_end::Pass pass;
        const std::lock_guard hold(held);
        ++working;
        for (;;)
            ::pause();
    }).detach();
    if (!kel_testing::wait_until([] { return working.load() == 2; }))
        quitting::fail(2, "the threads never began to work");
    for (const int depth : {1, 2}) {
        const Child child = fork_and_exit(depth);
        if (!child.status)
            quitting::fail(3, "the child's exit never ended");
        if (child.said.find("still at work") != std::string::npos)
            quitting::fail(3, "the child's end waited for the parent's threads");
        if (!WIFEXITED(*child.status) || WEXITSTATUS(*child.status) != 0)
            quitting::fail(4, "the child didn't end with its status");
    }
    // This process's own threads are at work for good.
    std::_Exit(0);
}

TEST(ProcessEnd, AForkedChildsExitWaitsForAndStopsNothingOfTheParent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fork_while_threads_work(), ::testing::ExitedWithCode(0), "");
}

// The stop the end asks for takes the whole deadline, and a thread of ours
// is at work for good: the end gives up once the deadline is over, counted
// from its start, rather than waiting a deadline more after the stop.
void quit_while_the_stop_takes_the_deadline() {
    using clock = std::chrono::steady_clock;
    static std::atomic<clock::time_point> exited{};
    static std::atomic<bool> working{false};
    // Never destroyed: it must be there as the end begins.
    (void)new std::stop_callback(process_end::stop_token(), [] {
        std::this_thread::sleep_until(clock::now() + process_end::deadline);
    });
    process_end::start_detached([] {
        working = true;
        for (;;)
            ::pause();
    });
    quitting::check_at_teardown([] {
        // Half a deadline to spare either way.
        if (clock::now() - exited.load() >= process_end::deadline * 3 / 2)
            quitting::fail(3, "the end waited a deadline more after the stop");
    });
    if (!kel_testing::wait_until([] { return working.load(); }))
        quitting::fail(2, "the thread never began to work");
    quitting::exit_from_another_thread([] { exited = clock::now(); });
}

TEST(ProcessEnd, TheDeadlineCountsFromTheStartOfTheEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quit_while_the_stop_takes_the_deadline(), ::testing::ExitedWithCode(0),
                ::testing::HasSubstr("A thread of the plug-in was still at work"));
}

} // namespace
