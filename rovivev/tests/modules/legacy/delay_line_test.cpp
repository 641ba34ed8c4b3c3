/*
 * Checks the delay memory behind the legacy effects and the sums that turn a knob into a delay.
 * DelayLine is a ring whose size is a power of two: write() advances the position, and at() and
 * read_cubic() count back from the newest sample. tap_time() and whole_delay() are used as a pair,
 * the first taking knob, range and tempo, the second giving a sample count cut to the line.
 */
#include "modules/legacy/delay_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace rovivev::modules::fx;

namespace {

// A line of 16 samples holding p(k) at delay k for k = 0..15.
DelayLine filled(double (*p)(double)) {
    DelayLine line = DelayLine::allocate(16);
    // Written oldest first, so p(0) goes in last and sits at delay 0.
    for (int k = 15; k >= 0; --k)
        line.write(static_cast<float>(p(k)));
    return line;
}

// Four-point cubic interpolation reproduces a cubic, so expected values between samples come
// straight from the formula.
double cubic(double x) {
    return 0.01 * x * x * x - 0.2 * x * x + 0.5 * x - 1.0;
}

} // namespace

// Being a power of two is not enough, as 2 is refused. The last size would wrap to 0 bytes at four
// bytes a sample, so it must fail instead of passing as a tiny request.
TEST(DelayLine, AllocateGivesZeroedPowerOfTwoLinesOrNothing) {
    struct Case {
        std::size_t size;
        bool usable;
    } cases[] = {
        {16, true},  {524288, true},
        {0, false},  {2, false},
        {12, false}, {std::size_t{1} << (std::numeric_limits<std::size_t>::digits - 1), false},
    };
    for (const Case& c : cases) {
        DelayLine line = DelayLine::allocate(c.size);
        EXPECT_EQ(static_cast<bool>(line), c.usable) << c.size;
        if (!c.usable)
            continue;
        EXPECT_EQ(line.size(), c.size);
        EXPECT_EQ(line.position(), 0u);
        for (std::size_t d = 0; d < c.size; d += c.size / 8)
            EXPECT_EQ(line.at(d), 0.0f);
    }
}

// After ten writes the eight slots hold 3 .. 10. A delay of 1000 is clamped to 7; masking it would
// give 0 and return the newest sample, 10.
TEST(DelayLine, WholeReadsCountBackFromTheNewestSample) {
    DelayLine line = DelayLine::allocate(8);
    for (int k = 1; k <= 10; ++k)
        line.write(static_cast<float>(k));
    EXPECT_EQ(line.position(), 10u & 7u);
    EXPECT_EQ(line.at(0), 10.0f);
    EXPECT_EQ(line.at(3), 7.0f);
    EXPECT_EQ(line.at(7), 3.0f);
    EXPECT_EQ(line.at(1000), 3.0f) << "a delay beyond the line reads size - 1";
}

// Delays are held to 1 .. 13, leaving room for one newer and two older neighbours among 16
// samples. NaN goes to 1.
TEST(DelayLine, CubicReadIsExactAtWholeDelaysAndOnCubics) {
    const DelayLine line = filled(cubic);
    struct Case {
        float delay;
        double expected;
    } cases[] = {
        {1.0f, cubic(1)},   {5.0f, cubic(5)},  {5.25f, cubic(5.25)}, {9.75f, cubic(9.75)},
        {0.3f, cubic(1)},   {-4.0f, cubic(1)}, {NAN, cubic(1)},      {13.0f, cubic(13)},
        {13.5f, cubic(13)}, {1e9f, cubic(13)}, {12.5f, cubic(12.5)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(line.read_cubic(c.delay), c.expected, 2e-6) << c.delay;
    EXPECT_EQ(line.read_cubic(5.0f), line.at(5)) << "whole delays return the stored sample";
}

TEST(DelayLine, ClearKeepsThePosition) {
    DelayLine line = DelayLine::allocate(8);
    line.write(1.0f);
    line.write(2.0f);
    line.clear();
    EXPECT_EQ(line.position(), 2u);
    EXPECT_EQ(line.at(0), 0.0f);
    EXPECT_EQ(line.at(1), 0.0f);
}

// Unsynced, the pair gives t * step + 3 samples at 96 kHz, scaled by the rate: 108 * 4 + 3 = 435
// halves to 217.5 at 48 kHz and rounds to 218. Synced, four neighbouring knob values share one
// beat fraction, still cut to the range's longest time.
TEST(DelayTime, KnobTimesBecomeSampleCounts) {
    struct Case {
        const char* what;
        float t;
        float step;
        bool synced;
        double tempo;
        float rate;
        std::size_t samples;
    } cases[] = {
        {"shortest time at 48 kHz", 0, 378, false, 120, 48000, 2},
        {"shortest time at 96 kHz", 0, 378, false, 120, 96000, 3},
        {"longest of range 6 at 96 kHz", 127, 2041, false, 120, 96000, 259210},
        {"longest of range 6 at 192 kHz", 127, 2041, false, 120, 192000, 518420},
        {"halves round up", 108, 4, false, 120, 48000, 218},
        {"out of range knob is clamped", 300, 4, false, 120, 96000, 127 * 4 + 3},
        {"negative knob is clamped", -5, 4, false, 120, 96000, 3},
        {"one beat at 120 BPM", 76, 378, true, 120, 96000, 48000},
        {"one beat from any of its four steps", 79, 378, true, 120, 48000, 24000},
        {"eight beats are cut to the range", 127, 378, true, 120, 96000, 127 * 378 + 3},
        {"a sixteenth at 120 BPM", 4, 2041, true, 120, 96000, 3000},
        {"no tempo counts as 1 BPM", 0, 2041, true, 0, 96000, 96000 * 60 / 24},
        {"NaN tempo counts as 1 BPM", 0, 2041, true, NAN, 96000, 96000 * 60 / 24},
    };
    for (const Case& c : cases) {
        const double time = tap_time(c.t, c.step, c.synced, c.tempo);
        EXPECT_EQ(whole_delay(time, c.rate, 524287), c.samples) << c.what;
    }
    EXPECT_EQ(whole_delay(1e12, 96000, 524287), 524287u) << "cut to the line";
    EXPECT_EQ(whole_delay(-5, 96000, 524287), 0u);
    EXPECT_EQ(whole_delay(NAN, 96000, 524287), 0u);
}

TEST(DelayTime, Q16TruncatesTowardsMinusInfinity) {
    EXPECT_EQ(q16(0.5f), 0.5f);
    EXPECT_EQ(q16(1.0f / 65536), 0.0f);
    // Rounding down in steps of 1 / 32768 sends half a step below zero to a full negative step,
    // not to 0.
    EXPECT_EQ(q16(-1.0f / 65536), -1.0f / 32768);
    EXPECT_EQ(q16(0.3f), std::floor(0.3f * 32768) / 32768);
}
