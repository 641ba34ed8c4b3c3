// The guard around a script's code: a division that traps inside a guarded
// call ends that call alone and says what trapped, with no heap used; the
// instruction's divisor tells a division by zero from one too large; every
// other SIGFPE reaches the handler that was there before, also one installed
// after ours, and without one it ends the process as it always did.

#include "faust_host/guard.hpp"

#include "kel_testing/alloc_trap.hpp"
#include "rovivev/block_scope.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using faust_host::guard::Trap;
namespace guard = faust_host::guard;

// Divisions written as the processor's own instructions, so that no compiler
// check stands before the trap.
[[gnu::noinline]] int divide(int a, int b) {
    asm volatile("cltd\n\tidivl %[b]" : "+a"(a) : [b] "r"(b) : "rdx", "cc");
    return a;
}
[[gnu::noinline]] int remainder_in_memory(int a, const int& b) {
    asm volatile("cltd\n\tidivl %[b]\n\tmovl %%edx, %%eax" : "+a"(a) : [b] "m"(b) : "rdx", "cc");
    return a;
}
[[gnu::noinline]] std::int64_t divide64(std::int64_t a, std::int64_t b) {
    asm volatile("cqto\n\tidivq %[b]" : "+a"(a) : [b] "r"(b) : "rdx", "cc");
    return a;
}
[[gnu::noinline]] unsigned divide_unsigned(unsigned a, unsigned b) {
    asm volatile("xorl %%edx, %%edx\n\tdivl %[b]" : "+a"(a) : [b] "r"(b) : "rdx", "cc");
    return a;
}

volatile int SINK = 0;

struct DivisionCase {
    const char* what;
    void (*call)();
    Trap trap;
};
const DivisionCase division_cases[] = {
    {"an integer divided by zero", [] { SINK = divide(7, 0); }, Trap::division_by_zero},
    {"a remainder by zero in memory",
     [] {
         static const int zero_cell = 0;
         SINK = remainder_in_memory(7, zero_cell);
     },
     Trap::division_by_zero},
    {"the smallest integer divided by -1", [] { SINK = divide(INT_MIN, -1); },
     Trap::division_overflow},
    {"its remainder by -1 in memory",
     [] {
         static const int minus_one_cell = -1;
         SINK = remainder_in_memory(INT_MIN, minus_one_cell);
     },
     Trap::division_overflow},
    {"64 bits divided by zero", [] { SINK = static_cast<int>(divide64(1, 0)); },
     Trap::division_by_zero},
    {"the smallest of 64 bits divided by -1",
     [] { SINK = static_cast<int>(divide64(INT64_MIN, -1)); }, Trap::division_overflow},
    {"unsigned divided by zero", [] { SINK = static_cast<int>(divide_unsigned(5, 0)); },
     Trap::division_by_zero},
    {"the index checks' dividend by zero", [] { SINK = divide(guard::index_dividend, 0); },
     Trap::index_outside},
    {"its remainder by zero in memory",
     [] {
         static const int zero_cell = 0;
         SINK = remainder_in_memory(guard::index_dividend, zero_cell);
     },
     Trap::index_outside},
    {"64 bits whose low half is that dividend, divided by zero",
     [] { SINK = static_cast<int>(divide64(guard::index_dividend, 0)); },
     Trap::division_by_zero},
};

// Each case in a guarded call on this thread: the trap ends that call alone,
// says what trapped and leaves the thread's floating-point modes and its
// signal mask as they were.
void each_division_traps_alone() {
    sigset_t mask_before;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask_before);
    guard::Seat seat;
    // The thread's floating-point modes, as an audio thread sets them: flush
    // to zero, denormals as zero, rounding down; the x87 at double precision.
    const unsigned modes = 0x9fc0 | 0x2000;
    const std::uint16_t x87 = 0x027f;
    const unsigned modes_before = _mm_getcsr();
    std::uint16_t x87_before = 0;
    asm volatile("fnstcw %0" : "=m"(x87_before));
    for (const auto& c : division_cases) {
        Trap trap = Trap::none;
        bool after = false;
        _mm_setcsr(modes);
        asm volatile("fldcw %0" : : "m"(x87));
        EXPECT_NO_HEAP(trap = seat.run([&] {
            c.call();
            after = true;
        }));
        std::uint16_t x87_after = 0;
        asm volatile("fnstcw %0" : "=m"(x87_after));
        EXPECT_EQ(_mm_getcsr() & ~0x3fu, modes) << c.what << ": the trap changed the modes";
        EXPECT_EQ(x87_after, x87) << c.what;
        _mm_setcsr(modes_before);
        asm volatile("fldcw %0" : : "m"(x87_before));
        EXPECT_EQ(trap, c.trap) << c.what;
        EXPECT_FALSE(after) << c.what << ": the call went on past the trap";
        // The seat serves again, and a call that doesn't trap runs whole.
        int q = 0;
        EXPECT_EQ(seat.run([&] { q = divide(12, 4); }), Trap::none) << c.what;
        EXPECT_EQ(q, 3);
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        for (int signal = 1; signal < NSIG; ++signal)
            EXPECT_EQ(sigismember(&mask, signal), sigismember(&mask_before, signal))
                << c.what << ": signal " << signal;
    }
}

TEST(Guard, ATrapEndsOnlyTheGuardedCallAndSaysWhatTrapped) {
    each_division_traps_alone();
}

TEST(Guard, SeatsOnManyThreadsTrapApart) {
    std::vector<std::thread> threads;
    std::vector<int> trapped(6, 0), ran(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            guard::Seat seat;
            for (int n = 0; n < 500; ++n) {
                int q = 0;
                const int divisor = (n + t) % 3 == 0 ? 0 : 1;
                if (seat.run([&] { q = divide(n, divisor); }) == Trap::division_by_zero)
                    ++trapped[t];
                else if (q == n)
                    ++ran[t];
            }
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(trapped[t] + ran[t], 500) << "thread " << t;
        EXPECT_GT(trapped[t], 150) << "thread " << t;
    }
}

// The divisor of each form of division libfaust's interpreter uses (and a
// few more), read from the instruction's bytes, the registers and memory.
TEST(Guard, TheDivisorTellsZeroFromTooLarge) {
    enum { rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8, r9, r10, r11, memory = -1 };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> code;
        int bytes;
        int divisor_in; // a register, or memory at `address`
        std::map<int, std::uint64_t> registers;
        std::uint64_t address = 0;
    };
    const std::uint64_t rip = 0x4000;
    const Case cases[] = {
        {"idivl 0xa50(%rsp,%rcx,4)",
         {0xf7, 0xbc, 0x8c, 0x50, 0x0a, 0, 0},
         4,
         memory,
         {{rsp, 0x10000}, {rcx, 3}},
         0x10000 + 0xa50 + 12},
        {"idivl 0x2c(%rdi)", {0xf7, 0x7f, 0x2c}, 4, memory, {{rdi, 0x2000}}, 0x202c},
        {"idivl (%r11,%rcx,4)",
         {0x41, 0xf7, 0x3c, 0x8b},
         4,
         memory,
         {{r11, 0x3000}, {rcx, 2}},
         0x3008},
        {"idivl -0x8(%rbp)", {0xf7, 0x7d, 0xf8}, 4, memory, {{rbp, 0x5000}}, 0x5000 - 8},
        {"idivl 0x10(%rip)", {0xf7, 0x3d, 0x10, 0, 0, 0}, 4, memory, {}, rip + 6 + 0x10},
        {"idiv %ecx", {0xf7, 0xf9}, 4, rcx, {}},
        {"idiv %r9", {0x49, 0xf7, 0xf9}, 8, r9, {}},
        {"idiv %cx", {0x66, 0xf7, 0xf9}, 2, rcx, {}},
        {"div %esi", {0xf7, 0xf6}, 4, rsi, {}},
        {"idiv %ah", {0xf6, 0xfc}, 1, rax, {}},
    };
    for (const Case& c : cases)
        for (const std::int64_t divisor : {0, -1}) {
            const std::uint64_t width = c.bytes == 8 ? ~0ull : (1ull << (8 * c.bytes)) - 1;
            const std::uint64_t value = static_cast<std::uint64_t>(divisor) & width;
            guard::Registers regs;
            for (auto [r, v] : c.registers)
                regs.r[r] = v;
            regs.rip = rip;
            // Bits the instruction doesn't read must not count.
            if (c.divisor_in != memory)
                regs.r[c.divisor_in] = c.bytes == 1 ? (value << 8) | 0x1007f : value | ~width;
            std::uint64_t asked = 0;
            const auto read = [&](std::uint64_t address,
                                  int bytes) -> std::optional<std::uint64_t> {
                asked = address;
                EXPECT_EQ(bytes, c.bytes) << c.what;
                return value;
            };
            const Trap trap = guard::division_fault(c.code.data(), regs, read);
            EXPECT_EQ(trap, divisor == 0 ? Trap::division_by_zero : Trap::division_overflow)
                << c.what << " by " << divisor;
            EXPECT_EQ(asked, c.address) << c.what;
        }
    // An instruction that isn't a division, or whose divisor lies where the
    // registers can't tell (past the thread's segment base), reads as the
    // system reports it, and no memory is read for it.
    const std::uint8_t nop[] = {0x90, 0x90, 0x90};
    const std::uint8_t thread_local_divisor[] = {0x64, 0xf7, 0x78, 0x10}; // idivl %fs:0x10(%rax)
    for (const std::uint8_t* code : {nop, thread_local_divisor}) {
        bool read = false;
        EXPECT_EQ(guard::division_fault(code, {},
                                        [&](std::uint64_t, int) {
                                            read = true;
                                            return std::optional<std::uint64_t>(1);
                                        }),
                  Trap::division_by_zero);
        EXPECT_FALSE(read);
    }
}

// Each in a process of its own: the handlers are the process's.
class GuardHandlers : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Under the sanitizers their own handler is the one that was there before.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// A fault outside a guarded call goes where it went before ours: without a
// handler it ends the process by SIGFPE, under the sanitizers theirs reports
// it and ends the process.
TEST_F(GuardHandlers, AFaultOutsideEndsTheProcessAsBefore) {
    const auto ended_as_before = [](int status) {
        if (sanitized)
            return WIFEXITED(status) && WEXITSTATUS(status) != 0;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGFPE;
    };
    EXPECT_EXIT(
        {
            guard::Seat seat;
            EXPECT_EQ(seat.run([] { SINK = divide(1, 0); }), Trap::division_by_zero);
            SINK = divide(1, 0);
        },
        ended_as_before, sanitized ? "FPE" : "");
}

// A stand-in for a host's handlers: each counts its calls and, when it
// doesn't hand the signal on, goes back to where the test asked it to.
sigjmp_buf BACK;
int CALLS[3];
struct sigaction FOUND[3];

template <int N> void counting(int signal, siginfo_t* info, void* context) {
    ++CALLS[N];
    // The second one hands on to the one it found, as a crash reporter does.
    if (N == 1 && (FOUND[N].sa_flags & SA_SIGINFO)) {
        FOUND[N].sa_sigaction(signal, info, context);
        return;
    }
    siglongjmp(BACK, 1);
}

template <int N> void install_counting() {
    struct sigaction a {};
    a.sa_sigaction = counting<N>;
    a.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&a.sa_mask);
    sigaction(SIGFPE, &a, &FOUND[N]);
}

// Runs f; gives the calls each handler got meanwhile.
template <class F> std::vector<int> calls_during(F&& f) {
    std::memset(CALLS, 0, sizeof CALLS);
    if (sigsetjmp(BACK, 1) == 0)
        f();
    return {CALLS[0], CALLS[1], CALLS[2]};
}

std::vector<int> counts(int a, int b, int c) {
    return {a, b, c};
}

void host_handlers_around_ours() {
    install_counting<0>();
    guard::Seat seat;
    // A fault outside a guarded call, and a SIGFPE sent to the thread inside
    // one, go to the host's handler; a fault inside one stays ours.
    EXPECT_EQ(calls_during([] { SINK = divide(1, 0); }), counts(1, 0, 0));
    Trap trap = Trap::arithmetic;
    EXPECT_EQ(calls_during([&] { trap = seat.run([] { pthread_kill(pthread_self(), SIGFPE); }); }),
              counts(1, 0, 0));
    EXPECT_EQ(calls_during([&] { trap = seat.run([] { SINK = divide(1, 0); }); }), counts(0, 0, 0));
    EXPECT_EQ(trap, Trap::division_by_zero);

    // A handler installed after ours that hands on to the one it found: a
    // script's fault never reaches it (ours takes the top back before the
    // call), any other goes to it and on to the first one; nothing goes
    // round in a circle.
    install_counting<1>();
    EXPECT_EQ(calls_during([&] { trap = seat.run([] { SINK = divide(INT_MIN, -1); }); }),
              counts(0, 0, 0));
    EXPECT_EQ(trap, Trap::division_overflow);
    EXPECT_EQ(calls_during([] { SINK = divide(1, 0); }), counts(1, 1, 0));

    // One installed after ours that keeps everything to itself gets every
    // fault but a script's; the one before it, put in again, is the newest
    // again.
    install_counting<2>();
    EXPECT_EQ(calls_during([&] { trap = seat.run([] { SINK = divide(1, 0); }); }), counts(0, 0, 0));
    EXPECT_EQ(trap, Trap::division_by_zero);
    EXPECT_EQ(calls_during([] { SINK = divide(1, 0); }), counts(0, 0, 1));
    install_counting<1>();
    EXPECT_EQ(calls_during([&] { trap = seat.run([] { SINK = divide(1, 0); }); }), counts(0, 0, 0));
    EXPECT_EQ(calls_during([] { SINK = divide(1, 0); }), counts(0, 1, 1));
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(GuardHandlers, OtherSignalsReachTheHostsHandlersInstalledBeforeOrAfter) {
    EXPECT_EXIT(host_handlers_around_ours(), ::testing::ExitedWithCode(0), "");
}

// A host that installs its handler again and again after the instances
// exist, each time before another instance is made: ours takes the top back
// every time, a script's fault is always ours, and the host's handler gets
// every other fault once.
void host_installs_again_and_again() {
    install_counting<0>();
    guard::Seat first;
    for (int cycle = 0; cycle < 100; ++cycle) {
        // By turns a handler that hands on to the one it found and one that
        // keeps everything.
        const int host = cycle % 2 == 0 ? 1 : 2;
        if (host == 1)
            install_counting<1>();
        else
            install_counting<2>();
        Trap trap = Trap::none;
        EXPECT_EQ(calls_during([&] { trap = first.run([] { SINK = divide(1, 0); }); }),
                  counts(0, 0, 0))
            << "cycle " << cycle;
        EXPECT_EQ(trap, Trap::division_by_zero) << "cycle " << cycle;
        EXPECT_EQ(calls_during([] { SINK = divide(1, 0); })[host], 1) << "cycle " << cycle;
        guard::Seat another;
        EXPECT_EQ(calls_during([&] { trap = another.run([] { SINK = divide(INT_MIN, -1); }); }),
                  counts(0, 0, 0))
            << "cycle " << cycle;
        EXPECT_EQ(trap, Trap::division_overflow) << "cycle " << cycle;
        if (::testing::Test::HasFailure())
            break;
    }
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(GuardHandlers, AHostInstallingItsHandlerAfterTheInstancesNeverGetsAScriptsFault) {
    EXPECT_EXIT(host_installs_again_and_again(), ::testing::ExitedWithCode(0), "");
}

// A SIGFPE waits on this thread or the process, and is taken off.
void expect_a_sigfpe_waiting(const char* what) {
    sigset_t pending;
    sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGFPE)) << what;
    sigset_t fpe;
    sigemptyset(&fpe);
    sigaddset(&fpe, SIGFPE);
    const timespec none{0, 0};
    siginfo_t info{};
    EXPECT_EQ(sigtimedwait(&fpe, &info, &none), SIGFPE) << what;
}

// Threads that block every signal, as a host that takes its signals with
// sigwait has them do: a script's fault is still the guard's, the thread's
// mask is as it was after each call, and a SIGFPE sent to the process or the
// thread during a call waits for a thread to take it, as it would without the
// guard.
void on_a_thread_blocking_every_signal() {
    sigset_t every;
    sigfillset(&every);
    pthread_sigmask(SIG_BLOCK, &every, nullptr);
    std::thread([] {
        each_division_traps_alone();
        const struct {
            const char* what;
            void (*send)();
        } senders[] = {
            {"sent to the process", [] { ::kill(::getpid(), SIGFPE); }},
            {"sent to the thread", [] { pthread_kill(pthread_self(), SIGFPE); }},
        };
        guard::Seat seat;
        for (const auto& s : senders) {
            EXPECT_EQ(seat.run(s.send), Trap::none) << s.what;
            expect_a_sigfpe_waiting(s.what);
        }
    }).join();
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(GuardHandlers, OnAThreadThatBlocksEverySignalAFaultIsStillTheGuards) {
    EXPECT_EXIT(on_a_thread_blocking_every_signal(), ::testing::ExitedWithCode(0), "");
}

bool fpe_blocked() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGFPE) == 1;
}

// Inside the engine's block scope (where guarded calls make no system call
// of their own), on a thread that blocks every signal, with a host's handler
// installed after the instances were made and before the block: a script's
// fault is the guard's, every other fault the host's; scopes nest, and the
// thread's mask is as it was once the outermost is left; a SIGFPE sent to
// the process or the thread during the block, in a guarded call or not,
// waits for a thread to take it.
void in_a_block_scope() {
    install_counting<0>();
    guard::Seat seat;
    sigset_t every;
    sigfillset(&every);
    pthread_sigmask(SIG_BLOCK, &every, nullptr);
    std::thread([&seat] {
        install_counting<2>();
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, nullptr, &before);
        {
            const rovivev::BlockScope block;
            EXPECT_FALSE(fpe_blocked());
            Trap trap = Trap::none;
            EXPECT_EQ(calls_during([&] { trap = seat.run([] { SINK = divide(1, 0); }); }),
                      counts(0, 0, 0));
            EXPECT_EQ(trap, Trap::division_by_zero);
            EXPECT_EQ(calls_during([] { SINK = divide(1, 0); }), counts(0, 0, 1));
            {
                const rovivev::BlockScope nested;
                each_division_traps_alone();
            }
            EXPECT_FALSE(fpe_blocked());
            EXPECT_EQ(calls_during([&] { trap = seat.run([] { SINK = divide(INT_MIN, -1); }); }),
                      counts(0, 0, 0));
            EXPECT_EQ(trap, Trap::division_overflow);
        }
        sigset_t after;
        pthread_sigmask(SIG_BLOCK, nullptr, &after);
        for (int signal = 1; signal < NSIG; ++signal)
            EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal))
                << "signal " << signal;

        const struct {
            const char* what;
            void (*send)();
            bool in_a_call;
        } senders[] = {
            {"sent to the process", [] { ::kill(::getpid(), SIGFPE); }, false},
            {"sent to the thread", [] { pthread_kill(pthread_self(), SIGFPE); }, false},
            {"sent to the process in a call", [] { ::kill(::getpid(), SIGFPE); }, true},
            {"sent to the thread in a call", [] { pthread_kill(pthread_self(), SIGFPE); }, true},
        };
        for (const auto& s : senders) {
            {
                const rovivev::BlockScope block;
                if (s.in_a_call)
                    EXPECT_EQ(seat.run(s.send), Trap::none) << s.what;
                else
                    s.send();
            }
            EXPECT_TRUE(fpe_blocked()) << s.what;
            expect_a_sigfpe_waiting(s.what);
        }
    }).join();
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(GuardHandlers, InsideTheEnginesBlockScopeAFaultIsStillTheGuards) {
    EXPECT_EXIT(in_a_block_scope(), ::testing::ExitedWithCode(0), "");
}

} // namespace
