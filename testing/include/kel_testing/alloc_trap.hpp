#pragma once

#include <cstddef>

namespace kel_testing {

// Counts heap allocations and frees made on the current thread while an
// AudioPathScope is alive. Code that runs on the audio thread must leave the
// count at zero.
class AudioPathScope {
public:
    AudioPathScope();
    ~AudioPathScope();
    AudioPathScope(const AudioPathScope&) = delete;
    AudioPathScope& operator=(const AudioPathScope&) = delete;

    // Allocations and frees seen on this thread since the scope began.
    std::size_t allocations() const;
    std::size_t frees() const;

private:
    std::size_t start_allocations_;
    std::size_t start_frees_;
    bool outer_;
};

// Runs f with the trap armed and returns the number of allocations plus frees.
template <class F> std::size_t heap_calls_during(F&& f) {
    AudioPathScope scope;
    f();
    return scope.allocations() + scope.frees();
}

} // namespace kel_testing

// Fails the test when the statement allocates or frees on this thread.
#define EXPECT_NO_HEAP(statement)                                                                  \
    EXPECT_EQ(::kel_testing::heap_calls_during([&] { statement; }), 0u)                            \
        << "heap used on the audio path by: " #statement
