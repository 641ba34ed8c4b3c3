/*
 * Checks that saturate_cast gives NaN as 0, holds values out of range at the nearest limit and
 * cuts fractions toward zero, so -2.7 becomes -2.
 */
#include "rovivev/saturate.hpp"

#include <gtest/gtest.h>

#include <cstdint>

using rovivev::saturate_cast;

TEST(SaturateCast, EveryInputHasADefinedResult) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(saturate_cast<std::uint64_t>(std::nan("")), 0u);
    EXPECT_EQ(saturate_cast<std::uint64_t>(-3.5), 0u);
    EXPECT_EQ(saturate_cast<std::uint64_t>(2.9), 2u);
    EXPECT_EQ(saturate_cast<std::uint64_t>(inf), UINT64_MAX);
    EXPECT_EQ(saturate_cast<std::uint64_t>(18446744073709551616.0), UINT64_MAX);
    EXPECT_EQ(saturate_cast<std::int32_t>(-1e20f), INT32_MIN);
    // This is 2^31, one above INT32_MAX. A float cannot hold INT32_MAX itself, which rounds up to
    // this value, so the limit needs care.
    EXPECT_EQ(saturate_cast<std::int32_t>(2147483648.0f), INT32_MAX);
    EXPECT_EQ(saturate_cast<std::int32_t>(-2.7f), -2);
    EXPECT_EQ(saturate_cast<std::uint8_t>(300.0f), 255);
    EXPECT_EQ(saturate_cast<std::int64_t>(-inf), INT64_MIN);
    static_assert(saturate_cast<std::uint16_t>(70000.0) == 65535);
}
