/*
 * Checks how knob values become seconds, then sample counts, and then the per-sample factors of
 * decays and curves. The curves are tested by running the recurrence p = m * p + a from zero, as
 * opposed to inspecting its coefficients.
 */
#include "modules/common/time_law.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovivev::modules::common;

TEST(TimeLaw, KnobValuesGiveTheirTimes) {
    // Values outside 0 to 127 behave like the nearer end, so -5 gives the time of 0 and 200 that
    // of 127.
    struct Case {
        float v;
        double seconds;
        double tolerance;
    } cases[] = {
        {0, 0.0005, 0.000002}, {14, 0.0055, 0.0001},   {32, 0.0543, 0.0001},
        {54, 0.456, 0.001},    {64, 1.0225, 0.0005},   {100, 11.0, 0.05},
        {127, 45.0, 0.00001},  {-5, 0.0005, 0.000002}, {200, 45.0, 0.00001},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(legacy_time(c.v), c.seconds, c.tolerance) << "v = " << c.v;
    EXPECT_FLOAT_EQ(legacy_time(127), 45.0f);
    EXPECT_EQ(legacy_time(NAN), legacy_time(0));
}

TEST(TimeLaw, SegmentLengthNeverBelowOneSample) {
    EXPECT_DOUBLE_EQ(knob_samples(0, 48000), static_cast<double>(legacy_time(0)) * 48000.0);
    EXPECT_NEAR(knob_samples(0, 48000), 24.0, 0.1);
    // 0.0005 s at 100 Hz is 0.05 samples, raised to one. segment_samples already gives one sample
    // for knob 0 at 48 kHz, where knob_samples gives about 24.
    EXPECT_EQ(knob_samples(0, 100), 1.0);
    EXPECT_EQ(segment_samples(0, 48000), 1.0);
}

TEST(TimeLaw, DecayFactorReachesOnePercent) {
    // The factor is the nth root of 0.01, and n need not be whole.
    for (double n : {1.0, 24.0, 1000.5, 48000.0})
        EXPECT_NEAR(std::pow(decay_factor(n), n), 0.01, 1e-12) << n;
}

TEST(TimeLaw, EveryCurveReachesOneAfterNSamples) {
    for (unsigned shape : {0u, 1u, 2u, 3u, 9u}) {
        for (double n : {1.0, 7.0, 480.0}) {
            const Curve c = curve(shape, n);
            double p = 0;
            // The first step from zero yields just c.a, so n = 1 demands c.a = 1. Shape 9 checks
            // that numbers past 3 also give a usable curve.
            for (int k = 0; k < static_cast<int>(n); ++k)
                p = std::max(c.m * p + c.a, 0.0);
            EXPECT_NEAR(p, 1.0, 1e-9) << "shape " << shape << " n " << n;
        }
    }
    // Shape 0 is ahead of the straight line half-way, shape 2 behind it.
    auto half = [](unsigned shape) {
        const Curve c = curve(shape, 100);
        double p = 0;
        // Half of 100 steps; a straight line adds 0.01 each time and stands at 0.5.
        for (int k = 0; k < 50; ++k)
            p = c.m * p + c.a;
        return p;
    };
    EXPECT_GT(half(0), 0.6);
    EXPECT_NEAR(half(1), 0.5, 1e-12);
    EXPECT_LT(half(2), 0.4);
}
