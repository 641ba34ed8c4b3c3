#include "faust_host/guard.hpp"

#include "rovivev/block_scope.hpp"

#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

// The threads inside a block scope of the engine's, each in a place of its
// own while it is, with what the scope's entry changed. Only the thread
// itself writes its place's fields; the handler reads them on that thread.
struct Scoped {
    std::atomic<pthread_t> thread{0}; // 0 for a free place
    int depth = 0;                    // scopes entered and not yet left
    sigset_t mask;                    // the thread's mask when the outermost began
    sigset_t inside;                  // its mask inside: the same with SIGFPE unblocked
    detail::Held held;
};
constexpr int most_scoped = 64;
Scoped SCOPED[most_scoped];
std::atomic<int> SCOPED_USED{0}; // places ever taken: none above is looked at

Scoped* scoped_of(pthread_t thread) {
    const int n = SCOPED_USED.load(std::memory_order_acquire);
    for (int k = 0; k < n; ++k)
        if (SCOPED[k].thread.load(std::memory_order_relaxed) == thread)
            return &SCOPED[k];
    return nullptr;
}

// A free place for the thread, or none when every place is taken.
Scoped* take_scoped(pthread_t thread) {
    for (int k = 0; k < most_scoped; ++k) {
        pthread_t free = 0;
        if (!SCOPED[k].thread.compare_exchange_strong(free, thread, std::memory_order_acq_rel))
            continue;
        int used = SCOPED_USED.load(std::memory_order_relaxed);
        while (used < k + 1 &&
               !SCOPED_USED.compare_exchange_weak(used, k + 1, std::memory_order_acq_rel)) {
        }
        return &SCOPED[k];
    }
    return nullptr;
}

// The handlers that were in place before ours: the one found when ours went
// in, then each other one that took our place later. Each has a turn, which
// grows with every time ours found it in its place, so that one that comes
// back is the newest again without taking another place. What ours doesn't
// take goes to the newest; if that one hands it back to ours (as a handler
// does with the one it found), on to the next older, and so on. A place is
// claimed first and marked ready once written, so that the handler, which
// may run at any moment on any thread, reads only whole records.
constexpr int most_before = 32;
struct Before {
    std::atomic<bool> ready{false};
    std::atomic<std::uint32_t> turn{0};
    struct sigaction action {};
};
Before BEFORE[most_before];
std::atomic<int> BEFORES{0};        // places claimed
std::atomic<std::uint32_t> TURN{0}; // the newest turn given

// A signal ours handed on carries, in the unused end of its record, the turn
// of the handler it went to: a handler that hands it back to ours (as a
// handler installed after ours does with the one it found) has it go on to
// an older one. Each step goes to a smaller turn, so it ends. The mark lives
// and dies with the signal's record, whichever way its handlers leave.
struct Mark {
    std::uint32_t tag;
    std::uint32_t turn;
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

// The place of the newest handler older than the turn `below`, or -1.
int newest_before(std::uint32_t below) {
    int place = -1;
    std::uint32_t newest = 0;
    const int n = BEFORES.load(std::memory_order_acquire);
    for (int k = 0; k < n; ++k) {
        if (!BEFORE[k].ready.load(std::memory_order_acquire))
            continue;
        const std::uint32_t turn = BEFORE[k].turn.load(std::memory_order_relaxed);
        if (turn < below && turn > newest) {
            newest = turn;
            place = k;
        }
    }
    return place;
}

void hand_on(int signal, siginfo_t* info, void* context) {
    Mark mark{0, 0};
    if (info != nullptr)
        std::memcpy(&mark, mark_place(info), sizeof mark);
    const bool handed_back = mark.tag == mark_tag;
    const std::uint32_t below = handed_back ? mark.turn : UINT32_MAX;
    const int place = newest_before(below);
    if (place < 0) {
        act_by_default(signal, info);
        return;
    }
    // The turn it is handed on with is below the one it came with, even if
    // the handler's turn grew meanwhile.
    const std::uint32_t turn =
        std::min(BEFORE[place].turn.load(std::memory_order_relaxed), below - 1);
    if (info != nullptr) {
        const Mark now{mark_tag, turn};
        std::memcpy(mark_place(info), &now, sizeof now);
    }
    call(BEFORE[place].action, signal, info, context);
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

// Keeps back a signal sent by a process that reached this thread only
// because the guard unblocked SIGFPE on it: it is sent again once the
// thread's mask is back, to wait for whoever takes it there (sigwait).
bool hold_back(detail::Held& held, const siginfo_t* info) {
    if (!held.blocked)
        return false;
    std::memcpy(&held.sent, info, sizeof held.sent);
    held.deferred = true;
    return true;
}

void on_fpe(int signal, siginfo_t* info, void* context) {
    const pthread_t self = pthread_self();
    detail::Slot* slot = seat_of(self);
    // Only a fault of the processor's, on a thread inside a guarded call, is
    // a script's.
    if (slot != nullptr && info != nullptr && info->si_code > 0 && context != nullptr) {
        slot->trap.store(trap_of(info, context), std::memory_order_relaxed);
        keep_float_modes(*static_cast<const ucontext_t*>(context));
        siglongjmp(slot->jump, 1);
    }
    if (info != nullptr && info->si_code <= 0) {
        if (slot != nullptr && hold_back(slot->held, info))
            return;
        if (Scoped* scoped = scoped_of(self); scoped != nullptr && hold_back(scoped->held, info))
            return;
    }
    hand_on(signal, info, context);
}

bool is_ours(const struct sigaction& a) {
    return (a.sa_flags & SA_SIGINFO) && a.sa_sigaction == on_fpe;
}

bool same(const struct sigaction& a, const struct sigaction& b) {
    const bool info = (a.sa_flags & SA_SIGINFO) != 0;
    return info == ((b.sa_flags & SA_SIGINFO) != 0) &&
           (info ? a.sa_sigaction == b.sa_sigaction : a.sa_handler == b.sa_handler);
}

// Keeps a handler that was in our place as the newest: in its place when it
// has one, else in a new one. Beyond `most_before` different ones, a new one
// isn't kept: what ours doesn't take then goes to the newest kept.
void keep_before(const struct sigaction& found) {
    const std::uint32_t turn = TURN.fetch_add(1, std::memory_order_relaxed) + 1;
    int n = BEFORES.load(std::memory_order_acquire);
    for (int k = 0; k < n; ++k)
        if (BEFORE[k].ready.load(std::memory_order_acquire) && same(BEFORE[k].action, found)) {
            BEFORE[k].turn.store(turn, std::memory_order_relaxed);
            return;
        }
    do {
        if (n == most_before)
            return;
    } while (!BEFORES.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel));
    BEFORE[n].action = found;
    BEFORE[n].turn.store(turn, std::memory_order_relaxed);
    BEFORE[n].ready.store(true, std::memory_order_release);
}

sigset_t only_fpe() {
    sigset_t fpe;
    sigemptyset(&fpe);
    sigaddset(&fpe, SIGFPE);
    return fpe;
}

// Sends again what the handler kept back while the call ran: to this thread
// when it was sent to the thread, else to the process, with its record when
// the system lets it.
void send_again(detail::Held& held) noexcept {
    if (!held.deferred)
        return;
    held.deferred = false;
    const pid_t process = ::getpid();
    if (held.sent.si_code == SI_TKILL) {
        ::syscall(SYS_tgkill, process, static_cast<pid_t>(::syscall(SYS_gettid)), SIGFPE);
        return;
    }
    if (::syscall(SYS_rt_sigqueueinfo, process, SIGFPE, &held.sent) != 0)
        ::kill(process, SIGFPE);
}

// SIGFPE unblocked on this thread, `mask` its mask before; `held` counts it
// blocked until the mask is known, so that a signal sent meanwhile is sent
// again at worst.
void unblock_fpe(sigset_t& mask, detail::Held& held) noexcept {
    held.blocked = true;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const sigset_t fpe = only_fpe();
    pthread_sigmask(SIG_UNBLOCK, &fpe, &mask);
    const bool blocked = sigismember(&mask, SIGFPE) == 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    held.blocked = blocked;
}

// The engine's block scope on this thread: the first one entered puts our
// handler on top and unblocks SIGFPE, the last one left puts the mask back.
// A thread that finds no free place is left unmarked, and its guarded calls
// do that themselves.
void enter_block() noexcept {
    const pthread_t self = ::pthread_self();
    if (Scoped* scoped = scoped_of(self)) {
        ++scoped->depth;
        return;
    }
    Scoped* scoped = take_scoped(self);
    if (scoped == nullptr)
        return;
    scoped->depth = 1;
    install();
    unblock_fpe(scoped->mask, scoped->held);
    scoped->inside = scoped->mask;
    sigdelset(&scoped->inside, SIGFPE);
}

void leave_block() noexcept {
    Scoped* scoped = scoped_of(::pthread_self());
    if (scoped == nullptr || --scoped->depth > 0)
        return;
    if (scoped->held.blocked)
        pthread_sigmask(SIG_SETMASK, &scoped->mask, nullptr);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    scoped->held.blocked = false;
    // Sent before the place is free, while its record is still this thread's.
    send_again(scoped->held);
    scoped->thread.store(0, std::memory_order_release);
}

} // namespace

void install() noexcept {
    // One look first: the call before every guarded call costs one system
    // call while ours is on top.
    struct sigaction now {};
    if (sigaction(SIGFPE, nullptr, &now) != 0 || is_ours(now))
        return;
    struct sigaction ours {};
    ours.sa_sigaction = on_fpe;
    // Not deferred: SIGFPE stays unblocked in the handler, so that the jump
    // back out of it leaves the thread's mask as it was.
    ours.sa_flags = SA_SIGINFO | SA_NODEFER | (now.sa_flags & SA_ONSTACK);
    sigemptyset(&ours.sa_mask);
    // The exchange is one step: of threads that retake the top at once, one
    // finds the other handler and keeps it, the others find ours.
    struct sigaction found {};
    if (sigaction(SIGFPE, &ours, &found) == 0 && !is_ours(found))
        keep_before(found);
}

namespace detail {

Slot& take() {
    install();
    static std::atomic<bool> hooked{false};
    if (!hooked.exchange(true))
        rovivev::BlockScope::add_hooks(enter_block, leave_block);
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

void enter(Slot& slot) noexcept {
    const pthread_t self = ::pthread_self();
    // Inside a block scope the handler and the mask are seen to: no system call.
    slot.scoped = scoped_of(self) != nullptr;
    if (slot.scoped) {
        slot.held.blocked = false;
        slot.thread.store(self, std::memory_order_relaxed);
        return;
    }
    install();
    // The thread is the slot's before SIGFPE is unblocked: from then on a
    // signal sent to it is the slot's to keep back.
    slot.held.blocked = true;
    slot.thread.store(self, std::memory_order_relaxed);
    unblock_fpe(slot.mask, slot.held);
}

void leave(Slot& slot) noexcept {
    if (slot.held.blocked)
        pthread_sigmask(SIG_SETMASK, &slot.mask, nullptr);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.thread.store(0, std::memory_order_relaxed);
    send_again(slot.held);
}

Trap after_trap(Slot& slot) noexcept {
    // Whoever called our handler may have blocked signals around the call:
    // the mask the call began with is put back.
    const Scoped* scoped = slot.scoped ? scoped_of(::pthread_self()) : nullptr;
    if (!slot.scoped)
        pthread_sigmask(SIG_SETMASK, &slot.mask, nullptr);
    else if (scoped != nullptr)
        pthread_sigmask(SIG_SETMASK, &scoped->inside, nullptr);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.thread.store(0, std::memory_order_relaxed);
    send_again(slot.held);
    return slot.trap.exchange(Trap::none, std::memory_order_relaxed);
}

} // namespace detail

} // namespace faust_host::guard
