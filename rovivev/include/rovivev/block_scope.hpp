#pragma once

// The work the engine does for one block on one thread, as a scope others may
// hook into: a library whose code runs inside modules (the Faust host's guard)
// registers a pair of plain functions, and the engine calls `enter` on the
// thread that renders before that thread's work for a block and `leave` after
// it, so that what such a library would otherwise do before every call of its
// code is done once per block. Scopes nest: a thread may enter one while it
// is inside another, and each `leave` ends the `enter` it pairs with.
//
// Entering and leaving take no lock and allocate nothing beyond what the
// hooks do themselves.

#include <cstdint>

namespace rovivev {

class BlockScope {
public:
    using Hook = void (*)() noexcept;
    // The most pairs of hooks the process keeps.
    static constexpr int most_hooks = 8;

    // Adds a pair for the rest of the process, called on every scope entered
    // from then on; a pair already added isn't added again. False when the
    // table is full. Takes no lock, on any thread.
    static bool add_hooks(Hook enter, Hook leave) noexcept;

    // Calls every `enter` added, in the order they were added.
    BlockScope() noexcept;
    // Calls the `leave` of each of them, in the reverse order.
    ~BlockScope();
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;

private:
    std::uint32_t entered_ = 0; // one bit per pair whose `enter` was called
};

} // namespace rovivev
