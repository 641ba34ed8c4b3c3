#include "modules/common/exp2.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <cstring>
#include <string>
#include <vector>

namespace common = rovivev::modules::common;

namespace {

std::uint64_t ulps(double a, double b) {
    const auto d = std::bit_cast<std::int64_t>(a) - std::bit_cast<std::int64_t>(b);
    return d < 0 ? static_cast<std::uint64_t>(-d) : static_cast<std::uint64_t>(d);
}

} // namespace

TEST(Exp2, WithinAnUlpOfTheLibrary) {
    // Pitches in octaves as an operator forms them, and the whole reach.
    std::mt19937_64 random(57);
    std::uniform_real_distribution<double> octaves(-12.0, 12.0),
        far(-common::exp2_reach, common::exp2_reach);
    std::size_t misses = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const double x = i % 4 == 0 ? far(random) : octaves(random);
        if (ulps(common::exp2(x), std::exp2(x)) > 1)
            ++misses;
    }
    EXPECT_EQ(misses, 0u);
}

TEST(Exp2, EdgesOfTheReductionAndBeyondTheReach) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {0.0,
                            -0.0,
                            1e-300,
                            0.5,
                            -0.5,
                            std::nextafter(0.5, 0.0), // where the nearest whole number changes
                            std::nextafter(0.5, 1.0),
                            1.0,
                            -1.0,
                            -1022.0,
                            common::exp2_reach,
                            -common::exp2_reach,
                            std::nextafter(common::exp2_reach, inf),
                            1023.5,
                            -1074.0,
                            -2000.0,
                            1e300,
                            inf,
                            -inf};
    for (double x : cases) {
        SCOPED_TRACE(std::to_string(x));
        EXPECT_LE(ulps(common::exp2(x), std::exp2(x)), 1u);
    }
    EXPECT_TRUE(std::isnan(common::exp2(std::numeric_limits<double>::quiet_NaN())));
    // Whole numbers come out exact.
    for (int k = -1000; k <= 1000; ++k)
        EXPECT_EQ(common::exp2(k), std::ldexp(1.0, k)) << k;
}
