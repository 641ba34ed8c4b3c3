#include "faust_host/guard.hpp"

#include <signal.h>
#include <ucontext.h>
#include <xmmintrin.h>

#include <array>
#include <cstring>
#include <mutex>

namespace faust_host::guard {

std::string_view text(Trap trap) {
    switch (trap) {
    case Trap::none:
        return "nothing";
    case Trap::division_by_zero:
        return "integer division by zero";
    case Trap::division_overflow:
        return "integer division overflow (the smallest integer divided by -1)";
    case Trap::integer_overflow:
        return "integer overflow";
    case Trap::float_division_by_zero:
        return "floating-point division by zero";
    case Trap::float_overflow:
        return "floating-point overflow";
    case Trap::float_underflow:
        return "floating-point underflow";
    case Trap::float_inexact:
        return "inexact floating-point result";
    case Trap::float_invalid:
        return "invalid floating-point operation";
    case Trap::subscript:
        return "subscript out of range";
    case Trap::index_outside:
        return "delay or table index out of range";
    case Trap::arithmetic:
        break;
    }
    return "an arithmetic fault";
}

namespace {

// Slots come in blocks that are never freed, so that the handler may walk
// them at any moment.
struct Block {
    std::array<detail::Slot, 64> slots;
    Block* next = nullptr;
};
std::atomic<Block*> BLOCKS{nullptr};
std::mutex& blocks_lock() {
    static auto* lock = new std::mutex;
    return *lock;
}

detail::Slot* seat_of(pthread_t thread) {
    for (Block* b = BLOCKS.load(std::memory_order_acquire); b; b = b->next)
        for (detail::Slot& s : b->slots)
            if (s.thread.load(std::memory_order_relaxed) == thread)
                return &s;
    return nullptr;
}

// The handlers that were in place before ours, oldest first: the first one
// found when ours went in, then any that took our place later. What ours
// doesn't take goes to the newest; if that one hands it back to ours (as a
// handler does with the one it found), on to the one before, and so on.
constexpr int most_before = 16;
struct sigaction BEFORE[most_before];
std::atomic<int> BEFORES{0};

// A signal ours handed on carries, in the unused end of its record, the level
// it went to: a handler that hands it back to ours (as a handler installed
// after ours does with the one it found) has it go on below that level. The
// mark lives and dies with the signal's record, whichever way its handlers
// leave.
struct Mark {
    std::uint32_t tag;
    std::int32_t level;
};
constexpr std::uint32_t mark_tag = 0x4b656c46;

unsigned char* mark_place(siginfo_t* info) {
    return reinterpret_cast<unsigned char*>(info) + sizeof(siginfo_t) - sizeof(Mark);
}

void set_default(int signal) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
}

// What the system would do for a SIGFPE without a handler: end the process.
// A fault's instruction runs again on return and ends it; a signal sent by
// someone is sent again.
void act_by_default(int signal, const siginfo_t* info) {
    set_default(signal);
    if (info == nullptr || info->si_code <= 0)
        raise(signal);
}

// Calls a handler as the system would have: its mask blocked meanwhile.
void call(const struct sigaction& h, int signal, siginfo_t* info, void* context) {
    const bool with_info = (h.sa_flags & SA_SIGINFO) != 0;
    if (!with_info && h.sa_handler == SIG_DFL) {
        act_by_default(signal, info);
        return;
    }
    if (!with_info && h.sa_handler == SIG_IGN) {
        // The system doesn't let a fault be ignored: it ends the process.
        if (info != nullptr && info->si_code > 0)
            act_by_default(signal, info);
        return;
    }
    if (h.sa_flags & SA_RESETHAND)
        set_default(signal);
    sigset_t block = h.sa_mask, before;
    if (!(h.sa_flags & SA_NODEFER))
        sigaddset(&block, signal);
    pthread_sigmask(SIG_BLOCK, &block, &before);
    if (with_info)
        h.sa_sigaction(signal, info, context);
    else
        h.sa_handler(signal);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void hand_on(int signal, siginfo_t* info, void* context) {
    Mark mark{0, 0};
    if (info != nullptr)
        std::memcpy(&mark, mark_place(info), sizeof mark);
    const bool handed_back = mark.tag == mark_tag;
    const int level = (handed_back ? mark.level : BEFORES.load(std::memory_order_acquire)) - 1;
    if (level < 0) {
        act_by_default(signal, info);
        return;
    }
    if (info != nullptr) {
        const Mark now{mark_tag, level};
        std::memcpy(mark_place(info), &now, sizeof now);
    }
    call(BEFORE[level], signal, info, context);
    if (info != nullptr)
        std::memcpy(mark_place(info), &mark, sizeof mark);
}

Trap trap_of(const siginfo_t* info, void* context) {
    switch (info->si_code) {
    case FPE_INTDIV: {
        const auto* uc = static_cast<const ucontext_t*>(context);
        const greg_t* g = uc->uc_mcontext.gregs;
        Registers r;
        const int order[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                               REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                               REG_R12, REG_R13, REG_R14, REG_R15};
        for (int k = 0; k < 16; ++k)
            r.r[k] = static_cast<std::uint64_t>(g[order[k]]);
        r.rip = static_cast<std::uint64_t>(g[REG_RIP]);
        // The processor read the instruction and its divisor just now.
        const auto read = [](std::uint64_t address, int bytes) -> std::optional<std::uint64_t> {
            std::uint64_t v = 0;
            std::memcpy(&v, reinterpret_cast<const void*>(address),
                        static_cast<std::size_t>(bytes));
            return v;
        };
        return division_fault(reinterpret_cast<const std::uint8_t*>(r.rip), r, read);
    }
    case FPE_INTOVF:
        return Trap::integer_overflow;
    case FPE_FLTDIV:
        return Trap::float_division_by_zero;
    case FPE_FLTOVF:
        return Trap::float_overflow;
    case FPE_FLTUND:
        return Trap::float_underflow;
    case FPE_FLTRES:
        return Trap::float_inexact;
    case FPE_FLTINV:
        return Trap::float_invalid;
    case FPE_FLTSUB:
        return Trap::subscript;
    default:
        return Trap::arithmetic;
    }
}

// The handler runs with the default floating-point modes, and the jump back
// skips the return that would bring the interrupted ones back: the thread's
// own (flush to zero, rounding, masked exceptions) are put back by hand, or
// what plays after the trapped module would lose them.
void keep_float_modes(const ucontext_t& uc) {
    if (const fpregset_t fp = uc.uc_mcontext.fpregs) {
        _mm_setcsr(fp->mxcsr & ~0x3fu); // the modes without the flags raised
        const std::uint16_t control = fp->cwd;
        asm volatile("fldcw %0" : : "m"(control));
    }
}

void on_fpe(int signal, siginfo_t* info, void* context) {
    // Only a fault of the processor's, on a thread inside a guarded call,
    // is a script's; a signal sent by a process never is.
    if (info != nullptr && info->si_code > 0 && context != nullptr)
        if (detail::Slot* slot = seat_of(pthread_self())) {
            slot->trap.store(trap_of(info, context), std::memory_order_relaxed);
            keep_float_modes(*static_cast<const ucontext_t*>(context));
            siglongjmp(slot->jump, 1);
        }
    hand_on(signal, info, context);
}

bool is_ours(const struct sigaction& a) {
    return (a.sa_flags & SA_SIGINFO) && a.sa_sigaction == on_fpe;
}

} // namespace

void install() {
    static auto* lock = new std::mutex;
    std::lock_guard hold(*lock);
    struct sigaction now {};
    if (sigaction(SIGFPE, nullptr, &now) != 0 || is_ours(now))
        return;
    const int n = BEFORES.load(std::memory_order_relaxed);
    if (n == most_before)
        return;
    BEFORE[n] = now;
    BEFORES.store(n + 1, std::memory_order_release);
    struct sigaction ours {};
    ours.sa_sigaction = on_fpe;
    // Not deferred: SIGFPE stays unblocked in the handler, so that the jump
    // back out of it leaves the thread's mask as it was.
    ours.sa_flags = SA_SIGINFO | SA_NODEFER | (now.sa_flags & SA_ONSTACK);
    sigemptyset(&ours.sa_mask);
    sigaction(SIGFPE, &ours, nullptr);
}

namespace detail {

Slot& take() {
    install();
    std::lock_guard hold(blocks_lock());
    for (Block* b = BLOCKS.load(std::memory_order_acquire); b; b = b->next)
        for (Slot& s : b->slots) {
            bool free = false;
            if (s.taken.compare_exchange_strong(free, true))
                return s;
        }
    auto* block = new Block;
    block->next = BLOCKS.load(std::memory_order_relaxed);
    block->slots[0].taken.store(true, std::memory_order_relaxed);
    BLOCKS.store(block, std::memory_order_release);
    return block->slots[0];
}

void give_back(Slot& slot) noexcept {
    slot.thread.store(0, std::memory_order_relaxed);
    slot.trap.store(Trap::none, std::memory_order_relaxed);
    slot.taken.store(false, std::memory_order_release);
}

Trap after_trap(Slot& slot) noexcept {
    slot.thread.store(0, std::memory_order_relaxed);
    // Whoever called our handler may have blocked SIGFPE around the call.
    sigset_t fpe;
    sigemptyset(&fpe);
    sigaddset(&fpe, SIGFPE);
    pthread_sigmask(SIG_UNBLOCK, &fpe, nullptr);
    return slot.trap.exchange(Trap::none, std::memory_order_relaxed);
}

} // namespace detail

} // namespace faust_host::guard
