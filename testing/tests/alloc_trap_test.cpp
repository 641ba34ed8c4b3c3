/*
 * Checks that heap calls count only while the trap is armed, and that the end of an inner scope
 * leaves the outer one counting.
 */
#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(AllocTrap, CountsAllocationsAndFreesOnlyWhileArmed) {
    auto before = std::make_unique<int>(1);
    std::size_t calls = kel_testing::heap_calls_during([] {
        std::vector<int> v(16);
        v[0] = 1;
    });
    // One allocation for the sixteen ints and one free as `v` ends inside the lambda.
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(kel_testing::heap_calls_during([] {
                  int x = 3;
                  (void)x;
              }),
              0u);
}

TEST(AllocTrap, NestedScopeKeepsOuterArmed) {
    kel_testing::AudioPathScope outer;
    { kel_testing::AudioPathScope inner; }
    auto p = std::make_unique<int>(2);
    EXPECT_EQ(outer.allocations(), 1u);
}
