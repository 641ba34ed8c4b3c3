#include "modules/common/sine.hpp"

#include "support/ulps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

using namespace rovivev::modules::common;

using rovivev::testkit::ulps_off;

namespace {

// As far as the sine and cosine of turns were found from the exact value: the
// most, 3.631, lies where the folded phase nears a quarter turn.
constexpr double most_ulps = 3.64;

// A phase 2^-30 to 2^-13 turns to either side of `fold`, spread evenly over
// the exponents: where the folded phase nears a quarter turn (the sine's odd
// quarter turns, the cosine's whole and half turns), the series' error is at
// its largest.
double close_to(double fold, std::mt19937_64& random) {
    std::uniform_real_distribution<double> exponent(-30.0, -13.0);
    const double d = std::exp2(exponent(random));
    return random() % 2 == 0 ? fold - d : fold + d;
}

// The sample an operator makes of the sine at gain `amp`, as a float.
float sample(double amp, double s) {
    return static_cast<float>(amp * s);
}

// sin(2 pi u) in long double, with the same exact folding into a quarter turn,
// so that no rounding of a large argument stands in the way.
long double sine_of_turns_exactly(double u) {
    long double r = static_cast<long double>(u) - std::nearbyintl(static_cast<long double>(u));
    r = r > 0.25L ? 0.5L - r : r < -0.25L ? -0.5L - r : r;
    return std::sin(2.0L * std::numbers::pi_v<long double> * r);
}

// cos(2 pi u) in long double, as the sine of the exact quarter turn less the
// distance to the nearest turn.
long double cosine_of_turns_exactly(double u) {
    const long double r =
        static_cast<long double>(u) - std::nearbyintl(static_cast<long double>(u));
    return std::sin(2.0L * std::numbers::pi_v<long double> * (0.25L - std::fabs(r)));
}

} // namespace

TEST(Sine, OfTurnsNearTheExactValueGivingTheSameFloatSamples) {
    // Phases as an operator forms them: its phase plus up to eight turns of
    // modulation either way; and as many near the whole and quarter turns.
    std::mt19937_64 random(57);
    std::uniform_real_distribution<double> turns(-9.0, 9.0), near(-0.004, 0.004);
    const double amps[] = {1.0, 0.25, 0.25 * 0.7071, 1e-3};
    std::size_t float_misses = 0;
    double worst = 0.0;
    for (int i = 0; i < 1'000'000; ++i) {
        const double u = turns(random);
        const double ours = sine_of_turns(u);
        const long double exact = sine_of_turns_exactly(u);
        worst = std::max(worst, ulps_off(ours, exact));
        for (double amp : amps)
            if (sample(amp, ours) != sample(amp, static_cast<double>(exact)))
                ++float_misses;
        const double folded = 0.25 * static_cast<int>(random() % 8) + near(random);
        const double close = close_to(0.25 + 0.5 * static_cast<int>(random() % 4), random);
        for (double v : {folded, close})
            worst = std::max(worst, ulps_off(sine_of_turns(v), sine_of_turns_exactly(v)));
    }
    EXPECT_LE(worst, most_ulps);
    // A float sample may round the other way only right at a float's rounding edge.
    EXPECT_LE(float_misses, 2u);
}

TEST(Sine, OfTurnsAtTheFoldsAndBeyondTheReach) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double u, sine;
    };
    // Whole and half turns are exactly 0.
    const Case exact[] = {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}, {-7.5, 0.0}, {1e6, 0.0}};
    for (const Case& c : exact)
        EXPECT_EQ(sine_of_turns(c.u), c.sine) << c.u;
    const double near[] = {
        0.25, -0.25, 0.75, 1e6 + 0.25, std::nextafter(0.25, 0.0), std::nextafter(0.25, 1.0),
        std::nextafter(0.5, 0.0), std::nextafter(-0.5, 0.0), 1e-300, 7.5000018997755085,
        0.25015876630499595,
        // The most found, and another close to it.
        0x1.ffffc4af434c7p-3, 0x1.7fffed7701dbdp-1, std::nextafter(turns_reach, 0.0)};
    for (double u : near)
        EXPECT_LE(ulps_off(sine_of_turns(u), sine_of_turns_exactly(u)), most_ulps) << u;
    // Beyond the reach, the library's sine of the argument in radians.
    for (double u : {std::nextafter(turns_reach, inf), -1e9, 1e300})
        EXPECT_EQ(sine_of_turns(u), std::sin(2.0 * std::numbers::pi * u)) << u;
    for (double u : {inf, -inf, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(sine_of_turns(u))) << u;
}

TEST(Sine, CosineOfTurnsNearTheExactValue) {
    std::mt19937_64 random(60);
    std::uniform_real_distribution<double> turns(-9.0, 9.0), near(-0.004, 0.004);
    double worst = 0.0;
    for (int i = 0; i < 1'000'000; ++i) {
        const double u = turns(random);
        const double folded = 0.25 * static_cast<int>(random() % 8) + near(random);
        const double close = close_to(0.5 * static_cast<int>(random() % 4), random);
        for (double v : {u, folded, close})
            worst = std::max(worst, ulps_off(cosine_of_turns(v), cosine_of_turns_exactly(v)));
    }
    EXPECT_LE(worst, most_ulps);
    // Near a whole turn, where 1/4 - |r| rounds, and near a half turn, where
    // it does not: the most found, and another close to it.
    for (double u : {-3.3220446261569836e-07, 0x1.da85e59c8p-22, 0x1.00000c3bcb33ep-1})
        EXPECT_LE(ulps_off(cosine_of_turns(u), cosine_of_turns_exactly(u)), most_ulps) << u;
    EXPECT_LE(ulps_off(cosine_of_turns(0.0), 1.0L), most_ulps);
    EXPECT_EQ(cosine_of_turns(0.25), 0.0);
    EXPECT_EQ(cosine_of_turns(-0.75), 0.0);
    EXPECT_TRUE(std::isnan(cosine_of_turns(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(cosine_of_turns(1e9 + 0.5), std::cos(2.0 * std::numbers::pi * (1e9 + 0.5)));
}
