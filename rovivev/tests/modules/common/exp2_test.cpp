/*
 * Measures the module's exp2 against the long double std::exp2 and bounds the error in units in
 * the last place. Random arguments cover the ordinary range, and a hand-picked list covers points
 * where the calculation changes. Past exp2_reach the result must equal the standard library's
 * exactly.
 */
#include "modules/common/exp2.hpp"

#include "support/ulps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace common = rovivev::modules::common;

using rovivev::testkit::ulps_off;

namespace {

// As far as exp2 may be from the exact value.
constexpr double most_ulps = 1.03;

} // namespace

TEST(Exp2, NearTheExactValue) {
    // Pitches in octaves as an operator forms them, and the whole reach.
    std::mt19937_64 random(57);
    // The upper end of each range is excluded, so exactly exp2_reach is left to the list of edge
    // cases.
    std::uniform_real_distribution<double> octaves(-12.0, 12.0),
        far(-common::exp2_reach, common::exp2_reach);
    double worst = 0.0;
    for (int i = 0; i < 1'000'000; ++i) {
        // Every fourth argument, 250,000 in all, comes from the whole reach, and the rest from the
        // 24 octaves around zero.
        const double x = i % 4 == 0 ? far(random) : octaves(random);
        // The cast selects the long double overload; a double result would already carry rounding
        // of its own.
        worst = std::max(worst, ulps_off(common::exp2(x), std::exp2(static_cast<long double>(x))));
    }
    EXPECT_LE(worst, most_ulps);
}

TEST(Exp2, EdgesOfTheReductionAndBeyondTheReach) {
    const double inf = std::numeric_limits<double>::infinity();
    const double within[] = {0.0,
                             -0.0,
                             1e-300,
                             0.5,
                             -0.5,
                             std::nextafter(0.5, 0.0), // where the nearest whole number changes
                             std::nextafter(0.5, 1.0),
                             1.0,
                             -1.0,
                             0.9636996703288998,
                             17.963959451276878,
                             common::exp2_reach,
                             -common::exp2_reach};
    for (double x : within) {
        SCOPED_TRACE(std::to_string(x));
        EXPECT_LE(ulps_off(common::exp2(x), std::exp2(static_cast<long double>(x))), most_ulps);
    }
    // Beyond the reach, the library's.
    for (double x :
         {std::nextafter(common::exp2_reach, inf), 1023.5, -1074.0, -2000.0, 1e300, inf, -inf})
        EXPECT_EQ(common::exp2(x), std::exp2(x)) << x;
    // NaN is unequal even to itself, so it can't join the equality loop above.
    EXPECT_TRUE(std::isnan(common::exp2(std::numeric_limits<double>::quiet_NaN())));
    // Whole numbers come out exact.
    for (int k = -1000; k <= 1000; ++k)
        EXPECT_EQ(common::exp2(k), std::ldexp(1.0, k)) << k;
}
