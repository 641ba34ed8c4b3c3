/*
 * Pins the functions that turn a knob position from 0 to 127 into a gain, a time or a smoothing
 * rate. Two tables compare single points with known values, each with its own tolerance. The other
 * tests check the shape between points: no jumps where pieces of a curve meet, and rates that fall
 * as the sample rate rises.
 */
#include "rovivev/curves.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace curves = rovivev::curves;

namespace {

// A tolerance of 0 demands the exact value, since EXPECT_NEAR then accepts no difference.
struct Point {
    float (*f)(float);
    const char* name;
    float x;
    double expected;
    double tolerance;
};

TEST(Curves, KnobToQuantity) {
    // Positions outside the knob's range count as its ends: -5 gives the gain of 0, and 200 the
    // gain 4.0 of 127.
    const Point cases[] = {
        {curves::lev_amp_gain, "lev_amp_gain", 0, 0.0, 0},
        {curves::lev_amp_gain, "lev_amp_gain", 24, 0.25, 1e-7},
        {curves::lev_amp_gain, "lev_amp_gain", 64, 1.0, 1e-7},
        {curves::lev_amp_gain, "lev_amp_gain", 96, 2.0, 1e-7},
        {curves::lev_amp_gain, "lev_amp_gain", 127, 4.0, 1e-6},
        {curves::lev_amp_gain, "lev_amp_gain", -5, 0.0, 0},
        {curves::lev_amp_gain, "lev_amp_gain", 200, 4.0, 1e-6},
        {curves::segment_time, "segment_time", 0, 0.0005, 1e-10},
        {curves::segment_time, "segment_time", 24, 0.02121, 1e-5},
        {curves::segment_time, "segment_time", 46, 0.22426, 1e-5},
        {curves::segment_time, "segment_time", 64, 1.0225, 1e-4},
        {curves::segment_time, "segment_time", 96, 8.72245, 1e-4},
        {curves::segment_time, "segment_time", 127, 45.0, 1e-5},
        {curves::gate_attack_time, "gate_attack_time", 0, 0.00025, 1e-7},
        {curves::gate_attack_time, "gate_attack_time", 64, 0.02796, 1e-5},
        {curves::gate_attack_time, "gate_attack_time", 127, 0.09999, 1e-5},
        {curves::gate_release_time, "gate_release_time", 0, 0.0004995, 1e-7},
        {curves::gate_release_time, "gate_release_time", 64, 0.08634, 1e-5},
        {curves::gate_release_time, "gate_release_time", 127, 1.002, 1e-4},
    };
    for (const Point& c : cases)
        EXPECT_NEAR(c.f(c.x), c.expected, c.tolerance) << c.name << "(" << c.x << ")";
}

TEST(Curves, LevelCurveIsContinuousAtItsJoins) {
    // The step from x to the next float above it is tiny, so a difference over 1e-5 can only be a
    // jump between two pieces.
    for (float x : {24.0f, 64.0f, 96.0f})
        EXPECT_NEAR(curves::lev_amp_gain(x), curves::lev_amp_gain(std::nextafter(x, 200.0f)), 1e-5)
            << x;
}

struct RateCase {
    double (*f)(float, float);
    const char* name;
    float x;
    float rate;
    double expected;
    double tolerance;
};

TEST(Curves, SmootherRates) {
    // A rate is the share of the remaining distance covered in one sample, 1 - exp(-1 / (seconds *
    // sample rate)). For follow_attack at 127 that is 0.2172 * 96000 = 20851.2 samples. The
    // tolerances are this small because the rates are too, about 1.6e-5 for follow_release at 127.
    // An attack at or below 0 gives exactly 1, which reaches the target at once.
    const RateCase cases[] = {
        {curves::compress_release_rate, "compress_release", 127, 96000,
         1.0 - std::exp(-1.0 / 212544.0), 1e-12},
        {curves::compress_release_rate, "compress_release", 0, 96000,
         1.0 - std::exp(-1.0 / (0.02715 * 96000)), 1e-12},
        {curves::follow_release_rate, "follow_release", 127, 96000,
         1.0 - std::exp(-1.0 / (0.6527 * 96000)), 1e-8},
        {curves::follow_attack_rate, "follow_attack", 127, 96000,
         1.0 - std::exp(-1.0 / (0.2172 * 96000)), 1e-8},
        {curves::compress_attack_rate, "compress_attack", 0, 96000, 1.0, 0},
        {curves::compress_attack_rate, "compress_attack", 0, 44100, 1.0, 0},
        {curves::follow_attack_rate, "follow_attack", -3, 48000, 1.0, 0},
        // Beyond the range the release rates hold at their ends.
        {curves::follow_release_rate, "follow_release", 500, 96000,
         1.0 - std::exp(-1.0 / (0.00217 * 300.7834101382488 * 96000)), 1e-12},
    };
    for (const RateCase& c : cases)
        EXPECT_NEAR(c.f(c.x, c.rate), c.expected, c.tolerance)
            << c.name << "(" << c.x << ", " << c.rate << ")";
}

TEST(Curves, AttackRatesBlendBelowOne) {
    for (auto f : {curves::compress_attack_rate, curves::follow_attack_rate}) {
        // Below position 1 the attack runs in a straight line from 1.0 at position 0 to the rate
        // at position 1, so 0.5 must give their mean.
        double at1 = f(1.0f, 96000.0f);
        EXPECT_NEAR(f(0.5f, 96000.0f), (1.0 + at1) / 2.0, 1e-12);
        // Continuous where the blend meets the time-constant form.
        EXPECT_NEAR(f(std::nextafter(1.0f, 0.0f), 96000.0f), at1, 1e-6);
    }
}

TEST(Curves, RatesFallAsTheSampleRateRises) {
    for (auto f : {curves::follow_attack_rate, curves::follow_release_rate,
                   curves::compress_attack_rate, curves::compress_release_rate}) {
        // A time constant in seconds spans more samples at a higher sample rate, so each sample
        // has to cover less. The upper bound of 1 keeps a smoother from overshooting its target.
        double low = f(64.0f, 22050.0f), mid = f(64.0f, 48000.0f), high = f(64.0f, 192000.0f);
        EXPECT_GT(low, mid);
        EXPECT_GT(mid, high);
        EXPECT_GT(high, 0.0);
        EXPECT_LE(low, 1.0);
    }
}

} // namespace
