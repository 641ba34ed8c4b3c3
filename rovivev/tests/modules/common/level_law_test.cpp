/*
 * Checks the level curves, the fixed-point conversions and the Follower that smooths a level with
 * them. A Follower is built from an attack and a release knob, and each step takes an input in
 * fixed point together with the sample rate. Its factors are read back as integers scaled by 2^23.
 */
#include "modules/common/level_law.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovivev::modules::common;

TEST(LevelLaw, ExponentialAndLinearValues) {
    // The linear law is v / 128, so 100 gives 0.78125 exactly, except that 127 is full scale and
    // gives 1 instead of 0.992.
    struct Case {
        float v;
        float exponential;
        float linear;
    } cases[] = {
        {0, 0.0f, 0.0f},       {32, 0.018357f, 0.25f},
        {64, 0.131736f, 0.5f}, {100, 0.491182f, 0.78125f},
        {127, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(level_law(c.v, 0), c.exponential, 1e-6) << c.v;
        EXPECT_NEAR(level_law(c.v, 2), c.exponential, 1e-6) << "law 2 is exponential, " << c.v;
        EXPECT_EQ(level_law(c.v, 1), c.linear) << c.v;
    }
    EXPECT_EQ(level_law(127, 0), 1.0f);
}

TEST(LevelLaw, StoredLawIsTheClampedWholePart) {
    EXPECT_EQ(law_of(1.9f), 1);
    EXPECT_EQ(law_of(-3.0f), 0);
    EXPECT_EQ(law_of(1000.0f), 255);
    EXPECT_EQ(law_of(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(LevelLaw, FixedPoint) {
    // One is 2^23, so a half is 2^22. Values at or beyond full scale saturate, and NaN becomes 0.
    EXPECT_EQ(to_fix(0.5f), 1 << 22);
    EXPECT_EQ(to_fix(1.0f), fix_max);
    EXPECT_EQ(to_fix(-3.0f), fix_min);
    EXPECT_EQ(to_fix(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(from_fix(1 << 21), 0.25f);
    // Right shifts of negative values round towards minus infinity.
    EXPECT_EQ(std::int64_t{-3} >> 1, -2);
}

TEST(Follower, FactorsAtTheReferenceRate) {
    Follower f(0, 127);
    // Stepping comes before the factors are read, as it supplies the rate they depend on. At 96
    // kHz the fall factor is 10054, and the release, with a time constant of 0.6527 s or 62659
    // samples, is 134.
    f.step(0, 96000.0f);
    EXPECT_EQ(f.fall(), std::llround((1.0 - 0.9988014698028564) * 8388608.0));
    EXPECT_EQ(f.attack(), fix_max) << "attack 0 follows at once";
    double release = 1.0 - std::exp(-1.0 / (300.7834101382488 * 0.00217 * 96000.0));
    EXPECT_EQ(f.release(), std::llround(release * 8388608.0));
}

TEST(Follower, AttackZeroJumpsAndReleaseFallsWithItsTimeConstant) {
    const float rate = 48000.0f;
    Follower f(0, 127); // release time constant 0.653 s
    std::int64_t x = to_fix(0.5f);
    f.step(x, rate);
    EXPECT_GE(f.level(), x - 2);
    for (int i = 0; i < 100; ++i)
        f.step(x, rate);
    std::int64_t top = f.level();
    // One time constant is 31329 steps here, after which the level should be about 0.368 of where
    // it started.
    int n = static_cast<int>(0.6527 * rate);
    for (int i = 0; i < n; ++i)
        f.step(0, rate);
    EXPECT_NEAR(static_cast<double>(f.level()) / static_cast<double>(top), std::exp(-1.0), 0.02);
}

TEST(Follower, KnobChangeRecomputesFactors) {
    Follower f(0, 20);
    f.step(0, 48000.0f);
    std::int64_t before = f.attack();
    f.set_attack(127);
    f.step(0, 48000.0f);
    // The factor is the share of the gap closed per step, so a slower attack makes it smaller, but
    // at zero the level would stop moving.
    EXPECT_LT(f.attack(), before);
    EXPECT_GT(f.attack(), 0);
}
