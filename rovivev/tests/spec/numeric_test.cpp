/*
 * Pins down number conversions that plain C++ leaves undefined: out-of-range and NaN inputs to
 * casts, crossed bounds in a clamp, and the replacement of non-finite values.
 */
#include "rovivev/numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovivev::numeric;

TEST(Numeric, SaturatingCastsAreDefinedEverywhere) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(sat_cast<std::uint8_t>(300.0f), 255);
    EXPECT_EQ(sat_cast<std::uint8_t>(-3.0f), 0);
    EXPECT_EQ(sat_cast<std::uint8_t>(NAN), 0);
    EXPECT_EQ(sat_cast<std::int32_t>(inf), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(sat_cast<std::int32_t>(-inf), std::numeric_limits<std::int32_t>::min());
    // 2^31 is one past the largest int32, which float cannot hold exactly, so the limit itself
    // must be caught.
    EXPECT_EQ(sat_cast<std::int32_t>(2147483648.0f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(sat_cast<std::uint32_t>(4294967296.0), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(sat_cast<std::uint32_t>(4294967295.0), 4294967295u);
    EXPECT_EQ(sat_cast<std::int64_t>(-1.9), -1);
    EXPECT_EQ(sat_round<std::int32_t>(-2.5f), -3);
    EXPECT_EQ(sat_round<std::int32_t>(2.5f), 3);
}

TEST(Numeric, ClampNeverUndefined) {
    EXPECT_EQ(clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(clamp(NAN, 0.0f, 1.0f), 0.0f);
    // With crossed bounds the upper one wins; std::clamp would be undefined here.
    EXPECT_EQ(clamp(0.5f, 2.0f, 1.0f), 1.0f);
    EXPECT_EQ(finite_or_zero(INFINITY), 0.0f);
    EXPECT_EQ(finite_or_zero(-0.5f), -0.5f);
}
