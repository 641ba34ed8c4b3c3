#pragma once

// Runs a script's own code (computing, clearing, initialising an instance) so
// that a trap in it, an integer division by zero above all, stops that call
// and nothing else: the call ends there and says what trapped, and the
// program goes on.
//
// A process-wide SIGFPE handler acts only for a thread that is inside a
// guarded call at that moment; every other SIGFPE goes on to the handler that
// was there before ours, as if ours weren't there. The guard needs no
// thread-local storage (whose first use allocates in a library opened with
// dlopen): each seat knows the thread running in it.
//
// Before a script's code runs, the guard makes sure of two things the host
// may have changed since: that ours is the installed handler (a host that put
// its own in our place gets it back below ours), and that SIGFPE isn't
// blocked on the calling thread (a host that takes its signals with sigwait
// blocks them on every thread, and a blocked fault ends the process). That
// costs system calls, so on the engine's threads it is done once per block:
// the guard hooks into the engine's block scope (`rovivev::BlockScope`), whose
// entry does both and marks the thread as inside one, and whose exit puts the
// thread's mask back. A guarded call on a marked thread makes no system call;
// one on any other thread (starting an instance, a test) does both itself,
// and puts the mask back when it ends, trapped or not. A SIGFPE sent to a
// thread while the guard has it unblocked there is sent again once its mask
// is back, to wait for whoever takes it.

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include "rovivev/function_ref.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

namespace faust_host::guard {

// What stopped a call.
enum class Trap : std::uint8_t {
    none,
    division_by_zero,
    division_overflow, // the quotient doesn't fit: the smallest integer divided by -1
    integer_overflow,
    float_division_by_zero,
    float_overflow,
    float_underflow,
    float_inexact,
    float_invalid,
    subscript,
    arithmetic, // any other arithmetic fault
    // A table's or a delay line's index outside it: the host's check before
    // such an access takes the remainder of `index_dividend` by 0.
    index_outside,
};

// The dividend of that remainder, which tells it apart from a script's own
// division by zero.
inline constexpr std::int32_t index_dividend = 0x4b1d0e5e;

// The words for it in a script's note: "integer division by zero", ...; a
// literal, so its characters last and end in a zero.
std::string_view text(Trap trap);

namespace detail {

// A thread's SIGFPE unblocked by the guard, which keeps back what is sent to
// it meanwhile.
struct Held {
    bool blocked = false;  // SIGFPE was blocked on the thread, and is unblocked
    bool deferred = false; // a SIGFPE sent meanwhile waits to be sent again
    siginfo_t sent;        // what it was sent with
};

struct Slot {
    std::atomic<pthread_t> thread{0}; // the thread inside a guarded call, 0 for none
    std::atomic<bool> taken{false};
    std::atomic<Trap> trap{Trap::none};
    sigjmp_buf jump;
    bool scoped = false; // the call runs inside a block scope, which did the system calls
    sigset_t mask;       // else the thread's signal mask when the call began
    Held held;
};
static_assert(std::atomic<pthread_t>::is_always_lock_free);

Slot& take();
void give_back(Slot& slot) noexcept;
// Before a call: the slot this thread's; our handler on top and SIGFPE
// unblocked on it, by the block scope the thread is in or else here.
void enter(Slot& slot) noexcept;
// After a call that returned or threw: the thread's mask as it was, the slot
// free of its thread.
void leave(Slot& slot) noexcept;
// After the jump back from a trap: the slot free of its thread and the
// thread's mask as it was; gives the trap.
Trap after_trap(Slot& slot) noexcept;

} // namespace detail

// Where one script instance's calls run; made and dropped off the audio
// thread (it may allocate and installs the handler), used on any thread, one
// call at a time.
class Seat {
public:
    Seat() : slot_(&detail::take()) {}
    ~Seat() { detail::give_back(*slot_); }
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    // Runs `f`; gives Trap::none when it returned, else what trapped it,
    // `f` then left where it stood. Locks, waits and allocates nothing.
    template <class F> Trap run(F&& f) {
        detail::Slot& slot = *slot_;
        detail::enter(slot);
        if (sigsetjmp(slot.jump, 0) != 0) // the mask is put back by hand: no system call here
            return detail::after_trap(slot);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        try {
            f();
        } catch (...) {
            detail::leave(slot);
            throw;
        }
        std::atomic_signal_fence(std::memory_order_seq_cst);
        detail::leave(slot);
        return Trap::none;
    }

private:
    detail::Slot* slot_;
};

// Installs the handler if it isn't the current one (again, when someone put
// theirs in its place since; theirs then gets what ours doesn't take, however
// often that happens). Seats do it when they are made (and add the guard's
// hooks to the engine's block scope then), the block scope as it is entered,
// and a call outside one before it runs; takes no lock and allocates nothing.
void install() noexcept;

// The general registers of x86-64 in their encoding order (rax, rcx, rdx,
// rbx, rsp, rbp, rsi, rdi, r8 ... r15) and the address of the instruction.
struct Registers {
    std::uint64_t r[16] = {};
    std::uint64_t rip = 0;
};
// Reads `bytes` (1, 2, 4 or 8) at an address; none when it can't.
using Memory = rovivev::FunctionRef<std::optional<std::uint64_t>(std::uint64_t address, int bytes)>;

// Of an integer division that faulted (the processor reports both alike): by
// zero, or a quotient too large; read from the instruction at `code` and the
// divisor it names. An instruction it doesn't know counts as by zero.
Trap division_fault(const std::uint8_t* code, const Registers& registers, Memory memory);

} // namespace faust_host::guard
