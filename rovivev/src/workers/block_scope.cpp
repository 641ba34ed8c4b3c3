#include "rovivev/block_scope.hpp"

#include <atomic>

namespace rovivev {

namespace {

// A place is claimed first and marked ready once written, so that a scope
// entered meanwhile on another thread reads only whole pairs.
struct Pair {
    std::atomic<bool> ready{false};
    std::atomic<BlockScope::Hook> enter{nullptr};
    std::atomic<BlockScope::Hook> leave{nullptr};
};
static_assert(std::atomic<BlockScope::Hook>::is_always_lock_free);
static_assert(BlockScope::most_hooks <= 32);

Pair PAIRS[BlockScope::most_hooks];
std::atomic<int> CLAIMED{0};

} // namespace

bool BlockScope::add_hooks(Hook enter, Hook leave) noexcept {
    int n = CLAIMED.load(std::memory_order_acquire);
    do {
        // Two threads adding the same pair at once may both keep it: its
        // hooks then nest, which they bear.
        for (int k = 0; k < n; ++k)
            if (PAIRS[k].ready.load(std::memory_order_acquire) &&
                PAIRS[k].enter.load(std::memory_order_relaxed) == enter &&
                PAIRS[k].leave.load(std::memory_order_relaxed) == leave)
                return true;
        if (n == most_hooks)
            return false;
    } while (!CLAIMED.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel));
    PAIRS[n].enter.store(enter, std::memory_order_relaxed);
    PAIRS[n].leave.store(leave, std::memory_order_relaxed);
    PAIRS[n].ready.store(true, std::memory_order_release);
    return true;
}

BlockScope::BlockScope() noexcept {
    const int n = CLAIMED.load(std::memory_order_acquire);
    for (int k = 0; k < n; ++k) {
        if (!PAIRS[k].ready.load(std::memory_order_acquire))
            continue;
        PAIRS[k].enter.load(std::memory_order_relaxed)();
        entered_ |= 1u << k;
    }
}

BlockScope::~BlockScope() {
    for (int k = most_hooks - 1; k >= 0; --k)
        if (entered_ & (1u << k))
            PAIRS[k].leave.load(std::memory_order_relaxed)();
}

} // namespace rovivev
