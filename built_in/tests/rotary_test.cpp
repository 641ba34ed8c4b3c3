/*
 * Tests a stereo effect by pushing sines through it one sample at a time and measuring what comes
 * back. The pitch and level tests run a sine through a helper that drops the settling time, then
 * reduce the recording to a frequency swing or an RMS level. The module is passed by reference, so
 * its state carries over from one run to the next within a test. The other tests read the rotor
 * speed or compare outputs sample by sample.
 */
#include "built_in/rotary.hpp"

#include "harness.hpp"
#include "measure.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using built_in_test::Made;
using built_in_test::period_frequencies;
using built_in_test::rms;
using rotary::Rotary;

// The order gives the index into the inputs and the position of the patched flags given to
// connect.
enum { in_l, in_r, fast };
enum { speed, ramp, horn, spread, drive, mix };

constexpr double pi = std::numbers::pi;

// Output L for a sine at `hz`, after `settle` seconds, for `seconds`.
std::vector<float> play(Made<Rotary>& m, double hz, double settle, double seconds) {
    // With settle 0.2 and seconds 1, samples 0 to 9599 are played but dropped and 9600 to 57599
    // are kept.
    std::vector<float> y;
    const int from = int(settle * 48000), to = int((settle + seconds) * 48000);
    for (int i = 0; i < to; ++i) {
        m.in()[in_l] = float(std::sin(2 * pi * hz * i / 48000));
        const float v = m.tick()[0];
        if (i >= from)
            y.push_back(v);
    }
    return y;
}

// Half the spread of the periods' frequencies, relative to `hz`.
double swing(const std::vector<float>& y, double hz) {
    // The recording must hold at least one full period, as the extremes below are dereferenced.
    // Periods between 2945 and 3055 Hz around 3000 give 55 / 3000, about 0.018.
    const auto f = period_frequencies(y, 48000);
    const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
    return (*hi - *lo) / 2 / hz;
}

TEST(Rotary, FastHornSwingsThePitchByItsTipSpeed) {
    Made<Rotary> m(48000);
    m.set(speed, 1);
    m.set(horn, 1);
    // This comes to about 0.0184, so the 10 % tolerance accepts roughly 0.0166 to 0.0203.
    const double expected = 2 * pi * 6.7 * 0.15 / 343;
    EXPECT_NEAR(swing(play(m, 3000, 0.2, 1), 3000), expected, expected * 0.1);
}

TEST(Rotary, StopBrakesToAStandstill) {
    Made<Rotary> m(48000);
    m.set(speed, 1);
    m.set(horn, 1);
    m.set(ramp, 0.1f);
    play(m, 3000, 0, 0.5);
    // The same instance goes on from full speed, and the 4 s of settling leave the braking out of
    // the measurement.
    m.set(speed, 2);
    EXPECT_LT(swing(play(m, 3000, 4, 1), 3000), 1e-4);
    EXPECT_LT(std::fabs(m.module().horn().speed), 1e-3f);
    EXPECT_LT(std::fabs(m.module().drum().speed), 1e-3f);
}

TEST(Rotary, HornZeroLeavesTheHighsOut) {
    // A fresh module for each level keeps the first run's state out of the second.
    auto level = [](float h) {
        Made<Rotary> m(48000);
        m.set(horn, h);
        return rms(play(m, 5000, 0.2, 0.5));
    };
    // -40 dB is a hundredth of the full level; complete silence gives minus infinity and passes
    // too.
    EXPECT_LE(20 * std::log10(level(0) / level(1)), -40);
}

TEST(Rotary, FastGateChoosesTheSpeedWhilePatched) {
    Made<Rotary> m(48000);
    m.connect({1, 0, 1});
    m.set(speed, 2); // not used while the gate is patched
    m.in()[fast] = 1;
    m.tick();
    EXPECT_FLOAT_EQ(m.module().horn().speed, 6.7f);
    m.in()[fast] = 0.6f; // still high
    m.tick();
    EXPECT_FLOAT_EQ(m.module().horn().speed, 6.7f);
}

TEST(Rotary, MixZeroGivesTheInputs) {
    Made<Rotary> m(48000);
    m.set(mix, 0);
    // R has to count as patched, or it would be fed from L.
    m.connect({1, 1, 0});
    // The two patterns differ in sign and length, so swapped channels would fail the exact
    // comparison.
    for (int i = 0; i < 1000; ++i) {
        m.in()[in_l] = float(i % 7);
        m.in()[in_r] = -float(i % 5);
        const auto& y = m.tick();
        ASSERT_EQ(y[0], m.in()[in_l]);
        ASSERT_EQ(y[1], m.in()[in_r]);
    }
}

TEST(Rotary, FeedsLeftToBothSidesWhenRIsOpen) {
    built_in_test::feeds_left_to_both<Rotary>(in_l, in_r);
}

TEST(Rotary, SurvivesNoiseAtEveryRateAndCorner) {
    // The dry input passes unlimited; the wet part stays below 10.
    built_in_test::survives_noise<Rotary>(100.0f);
}

TEST(Rotary, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<Rotary>();
}

} // namespace
