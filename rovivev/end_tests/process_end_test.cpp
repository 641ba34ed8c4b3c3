// The end of the process where what the end would wait for can't finish: the
// thread that calls exit holds pieces of work itself, or a piece waits for a
// lock that the thread calling exit holds for good (as Xlib's exit on a lost
// display does). And the exit handlers the end adds as GL contexts are made.
#include "rovivev/process_end.hpp"

#include "kel_testing/quitting.hpp"
#include "kel_testing/wait.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "registered.hpp"

namespace {

namespace end = rovivev::process_end;
namespace quitting = kel_testing::quitting;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* waited_out = "still at work";

// The thread that calls exit holds a piece of work as it does: a host's call
// (a host quitting from inside a call of ours into it) or a piece of a thread
// of ours (a library ending the process on an error inside our work).
void exit_inside_own_work(bool ours) {
    quitting::QUITTING = true;
    std::thread([ours] {
        if (ours) {
            const end::Pass piece = end::work();
            std::exit(0);
        }
        const end::Pass piece;
        std::exit(0);
    }).detach();
    for (;;)
        ::pause();
}

TEST(ProcessEnd, AThreadThatExitsInsideItsOwnWorkWaitsForNoneOfIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_inside_own_work(false), ::testing::ExitedWithCode(0),
                Not(HasSubstr(waited_out)))
        << "a host's call";
    EXPECT_EXIT(exit_inside_own_work(true), ::testing::ExitedWithCode(0),
                Not(HasSubstr(waited_out)))
        << "a thread of ours";
}

// Every slot in which the end sees the thread of a piece of work is taken:
// more host threads than slots are inside calls at once, and one more calls
// exit from inside its own call, which found no slot. The end waits for the
// others, which leave once it has begun, and not for the exiting thread's own
// call: the exit ends long before the deadline, and says nothing of work.
void exit_inside_work_with_every_slot_taken() {
    using clock = std::chrono::steady_clock;
    constexpr int callers = 300; // more than the 256 slots
    static std::atomic<int> inside{0};
    static std::atomic<clock::time_point> exited{};
    quitting::QUITTING = true;
    quitting::check_at_teardown([] {
        if (clock::now() - exited.load() >= std::chrono::seconds(5))
            quitting::fail(3, "the end waited for the call of the thread that called exit");
    });
    for (int i = 0; i < callers; ++i)
        std::thread([] {
            {
                const end::Pass call;
                ++inside;
                while (!end::begun())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            for (;;)
                ::pause();
        }).detach();
    if (!kel_testing::wait_until([] { return inside.load() == callers; }))
        quitting::fail(2, "the calls never began");
    std::thread([] {
        const end::Pass call; // every slot is taken
        exited = clock::now();
        std::exit(0);
    }).detach();
    for (;;)
        ::pause();
}

TEST(ProcessEnd, AThreadThatFoundNoSlotWaitsForNoneOfItsOwnWork) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_inside_work_with_every_slot_taken(), ::testing::ExitedWithCode(0),
                Not(HasSubstr(waited_out)));
}

// Whether the thread waits on a lock or a condition now.
bool waits(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return tid != 0 && static_cast<bool>(in >> number) && number == SYS_futex;
}

// Two threads call exit at once (a host's thread, and Xlib's exit on the
// host's lost display) while a thread of ours is at work: neither exit tears
// down a static object before that work is over, whichever begins the end;
// and a second exit from inside a host's call isn't work the end waits for.
// When the second exit's thread holds what the first needs after the end (as
// Xlib holds its display's lock), the second ends the process.
struct TwoExits {
    bool second_inside_a_call;
    bool second_holds_what_the_first_needs;
    const char* what;
};

void two_exits_at_once(TwoExits how) {
    quitting::QUITTING = true;
    static const TwoExits the = how;
    static std::atomic<bool> working{false};
    static std::atomic<pid_t> exiting[2]{};
    static std::mutex needed;
    static const struct Torn {
        ~Torn() {
            if (working)
                quitting::fail(3, "a static object went while a thread of ours was at work");
            if (the.second_holds_what_the_first_needs)
                needed.lock(); // for good: the second exit holds it
        }
    } torn{};
    static std::atomic<bool> go{false};
    end::start_detached([] {
        working = true;
        // Both exiting threads wait: one in the end, for this work, the other
        // standing still (without that, the second would be destroying statics
        // meanwhile).
        if (!kel_testing::wait_until([] { return waits(exiting[0]) && waits(exiting[1]); }))
            quitting::fail(4, "the exiting threads never both waited");
        working = false;
    });
    for (int i = 0; i < 2; ++i)
        std::thread([i] {
            exiting[i] = static_cast<pid_t>(::syscall(SYS_gettid));
            while (!go)
                std::this_thread::yield();
            if (i == 0) {
                std::exit(0);
            }
            if (the.second_holds_what_the_first_needs) {
                needed.lock();
                if (!kel_testing::wait_until(end::begun))
                    quitting::fail(2, "the first exit never began the end");
            }
            if (the.second_inside_a_call) {
                const end::Pass call;
                std::exit(0);
            }
            std::exit(0);
        }).detach();
    if (!kel_testing::wait_until([] { return working && exiting[0] != 0 && exiting[1] != 0; }))
        quitting::fail(2, "the threads never started");
    go = true;
    for (;;)
        ::pause();
}

TEST(ProcessEnd, TwoThreadsThatExitAtOnceTearNothingDownBeforeTheEndIsOver) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const TwoExits how : {TwoExits{false, false, "neither inside a call"},
                               TwoExits{true, false, "the second inside a host's call"}})
        EXPECT_EXIT(two_exits_at_once(how), ::testing::ExitedWithCode(0),
                    Not(HasSubstr(waited_out)))
            << how.what;
    // The first exit waits for good after the end; the second ends the
    // process a deadline later.
    EXPECT_EXIT(
        two_exits_at_once({false, true, ""}), ::testing::ExitedWithCode(1),
        AllOf(HasSubstr("Two threads ended the program at once"), Not(HasSubstr(waited_out))));
}

// One exit begins the end and waits for a thread of ours at work; a second
// exit comes meanwhile. glibc keeps the exit handlers in blocks of 32 and
// frees a block once it is walked through: whichever block the end's copy of
// its handler falls last in (`fillers` handlers before it move the edge), the
// first exit's walk reads no block the second one freed.
void a_second_exit_while_the_end_waits(int fillers) {
    quitting::QUITTING = true;
    static std::atomic<pid_t> first{0}, second{0};
    for (int i = 0; i < fillers; ++i)
        std::atexit([] {});
    end::keep_first();
    end::start_detached([] {
        if (!kel_testing::wait_until([] { return waits(first) && waits(second); }))
            quitting::fail(4, "the exiting threads never both waited");
    });
    std::thread([] {
        first = static_cast<pid_t>(::syscall(SYS_gettid));
        std::exit(0);
    }).detach();
    std::thread([] {
        if (!kel_testing::wait_until([] { return end::begun() && waits(first); }))
            quitting::fail(2, "the first exit never waited");
        second = static_cast<pid_t>(::syscall(SYS_gettid));
        std::exit(0);
    }).detach();
    for (;;)
        ::pause();
}

TEST(ProcessEnd, ASecondExitFreesNothingTheFirstStillReads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int fillers = 0; fillers < 32; ++fillers)
        EXPECT_EXIT(a_second_exit_while_the_end_waits(fillers), ::testing::ExitedWithCode(0), "")
            << fillers << " handlers before";
}

// A host's thread forks while another's exit waits for a thread of ours at
// work: the child has the parent's mark of the end, but its own exit is no
// second exit of the parent's: it ends at once, with its own status.
void fork_while_the_end_waits() {
    quitting::QUITTING = true;
    static std::atomic<pid_t> exiter{0};
    static std::atomic<bool> forked{false};
    end::start_detached([] {
        if (!kel_testing::wait_until([] { return forked.load(); }))
            quitting::fail(4, "the child never ended");
    });
    std::thread([] {
        exiter = static_cast<pid_t>(::syscall(SYS_gettid));
        std::exit(0);
    }).detach();
    std::thread([] {
        if (!kel_testing::wait_until([] { return end::begun() && waits(exiter); }))
            quitting::fail(2, "the exit never waited");
        const pid_t child = ::fork();
        if (child == 0)
            std::exit(7);
        const auto status = kel_testing::wait_for_exit(child);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 7)
            quitting::fail(5, "the child's exit didn't end it with its own status");
        forked = true;
    }).detach();
    for (;;)
        ::pause();
}

TEST(ProcessEnd, AChildForkedOnceTheEndHasBegunEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The end waits for the work, which waits for the child.
    EXPECT_EXIT(fork_while_the_end_waits(), ::testing::ExitedWithCode(0),
                Not(HasSubstr(waited_out)));
}

std::mutex SHARED; // a library's lock, shared by the threads below
std::atomic<pid_t> CALLER{0};
std::atomic<bool> WENT_ON{false}, UNDONE{false};

// A host's call that waits for the shared lock, set aside; returns once it
// waits there.
void call_waiting_aside() {
    std::thread([] {
        const end::Pass call;
        CALLER = static_cast<pid_t>(::syscall(SYS_gettid));
        end::wait_aside([] { SHARED.lock(); },
                        [] {
                            SHARED.unlock();
                            UNDONE = true;
                        });
        WENT_ON = true;
        SHARED.unlock();
    }).detach();
    if (!kel_testing::wait_until([] { return waits(CALLER.load()); }))
        quitting::fail(2, "the call never waited");
}

// The thread that calls exit holds the lock for good: the end doesn't wait
// for the call stuck behind it.
void exit_holding_the_lock() {
    quitting::QUITTING = true;
    std::thread([] {
        const end::Pass own;
        SHARED.lock();
        call_waiting_aside();
        std::exit(0);
    }).detach();
    for (;;)
        ::pause();
}

// Another thread lets go of the lock once the end has begun: the call, which
// may meet torn-down state from then on, gives the lock back and stands still.
void exit_while_another_holds_the_lock() {
    static std::atomic<bool> holding{false};
    quitting::check_at_teardown([] {
        if (!kel_testing::wait_until([] { return UNDONE.load(); }))
            quitting::fail(91, "the call didn't give the lock back");
        if (WENT_ON)
            quitting::fail(92, "the call went on after the end");
    });
    std::thread([] {
        const end::Pass piece;
        std::lock_guard hold(SHARED);
        holding = true;
        quitting::hold_until_the_exit_waits(end::begun);
    }).detach();
    if (!kel_testing::wait_until([] { return holding.load(); }))
        quitting::fail(2, "the lock was never held");
    call_waiting_aside();
    quitting::exit_from_another_thread();
}

TEST(ProcessEnd, AWaitSetAsideIsNoWorkToWaitFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_holding_the_lock(), ::testing::ExitedWithCode(0), Not(HasSubstr(waited_out)));
    EXPECT_EXIT(exit_while_another_holds_the_lock(), ::testing::ExitedWithCode(0), "");
}

// Made again and again, a GL context adds an exit handler only after a
// library was loaded.
TEST(ProcessEnd, KeepingFirstAfterLoadsAddsAHandlerOnlyAfterALoad) {
    end::keep_first_after_loads();
    int before = REGISTERED;
    for (int i = 0; i < 100; ++i)
        end::keep_first_after_loads();
    EXPECT_EQ(REGISTERED - before, 0) << "nothing loaded";

    before = REGISTERED;
    end::keep_first();
    EXPECT_EQ(REGISTERED - before, 2) << "keep_first itself always adds the pair";

    // A small library of the system's that nothing here links.
    void* loaded = ::dlopen("libutil.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (loaded != nullptr)
        GTEST_SKIP() << "libutil is loaded already";
    loaded = ::dlopen("libutil.so.1", RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr)
        GTEST_SKIP() << "no libutil to load";
    before = REGISTERED;
    for (int i = 0; i < 3; ++i)
        end::keep_first_after_loads();
    EXPECT_EQ(REGISTERED - before, 2) << "after a load";
}

} // namespace
