/*
 * Plays tones and triggers through a Doppler at 48 kHz and checks pitch, the run from -5 V to 5 V
 * on out_x, stereo symmetry and delay movement. Made drives the module through its C entry points,
 * while path_delays is read straight from the module, as the outputs alone would not show how fast
 * the delays move.
 */
#include "built_in/doppler.hpp"

#include "harness.hpp"
#include "measure.hpp"

#include <cmath>
#include <numbers>

namespace {

using built_in_test::crossing_frequency;
using built_in_test::Made;
using doppler::Doppler;

// Made addresses inputs, outputs and knobs by number, so these three enums have to keep the order
// of the module's spec.
enum { in_l, in_r, trig };
enum { out_l, out_r, out_x };
enum { mode, speed, distance, range, position, width, ears, air, fade, repeat };

constexpr double pi = std::numbers::pi;

TEST(Doppler, PassingSourceRisesThenFallsInPitch) {
    Made<Doppler> m(48000);
    std::vector<float> y;
    for (int i = 0; i < 48000 * 4; ++i) {
        m.in()[in_l] = float(std::sin(2 * pi * 1000 * i / 48000));
        y.push_back(m.tick()[out_l]);
    }
    // Cuts a stretch out of the recording by seconds: 0.3 to 0.5 is samples 14400 to 24000.
    auto window = [&](double from, double to) {
        return std::vector<float>(y.begin() + std::ptrdiff_t(from * 48000),
                                  y.begin() + std::ptrdiff_t(to * 48000));
    };
    EXPECT_NEAR(crossing_frequency(window(0.3, 0.5), 48000), 1095.5, 2);
    EXPECT_NEAR(crossing_frequency(window(3.5, 3.6), 48000), 920, 2);
}

TEST(Doppler, OnceStopsAtTheFarEnd) {
    Made<Doppler> m(48000);
    m.set(repeat, 0);
    for (int i = 0; i < 48000 * 5; ++i)
        m.tick();
    EXPECT_EQ(m.out()[out_x], 5.0f);
    // Once the run has ended, another 0.1 s must leave the delays exactly equal, not merely close.
    const auto delays = m.module().path_delays();
    for (int i = 0; i < 4800; ++i)
        m.tick();
    EXPECT_EQ(m.module().path_delays(), delays);
    // A trigger starts a new run from the near end.
    m.in()[trig] = 1;
    m.tick();
    EXPECT_LT(m.tick()[out_x], -4.9f);
}

TEST(Doppler, TrigNeedsToFallBelowHalfAVolt) {
    Made<Doppler> m(48000);
    m.in()[trig] = 1;
    m.tick();
    m.in()[trig] = 0.8f;
    for (int i = 0; i < 4800; ++i)
        m.tick();
    const float x = m.out()[out_x];
    // 0.8 V has not released the trigger, so this second 1 V must not restart the run: out_x goes
    // on rising instead of dropping back towards -5 V.
    m.in()[trig] = 1;
    EXPECT_GT(m.tick()[out_x], x);
}

TEST(Doppler, CoincidentSourcesAndEarsGiveTheSameOnBothSides) {
    Made<Doppler> m(48000);
    m.set(width, 0);
    m.set(ears, 0);
    m.reset();
    for (int i = 0; i < 48000; ++i) {
        m.in()[in_l] = float(std::sin(2 * pi * 700 * i / 48000));
        const auto& y = m.tick();
        ASSERT_EQ(y[out_l], y[out_r]) << i;
    }
}

TEST(Doppler, ManualJumpGlidesAtMostThreeSamplesPerSample) {
    Made<Doppler> m(48000);
    m.set(mode, 2);
    m.set(position, -1);
    m.reset();
    m.set(position, 1);
    // Read after the knob has jumped but before the first tick, so the first glide step is
    // measured too.
    auto before = m.module().path_delays();
    bool moved = false;
    for (int i = 0; i < 48000; ++i) {
        m.tick();
        const auto now = m.module().path_delays();
        for (std::size_t p = 0; p < 4; ++p) {
            ASSERT_LE(std::fabs(now[p] - before[p]), 3.0f);
            // Without this, delays that never moved would pass the limit above.
            moved = moved || now[p] != before[p];
        }
        before = now;
    }
    EXPECT_TRUE(moved);
}

TEST(Doppler, ANonFiniteInputLeavesNoTrace) {
    Made<Doppler> m(48000);
    m.in()[in_l] = NAN;
    m.tick();
    m.in()[in_l] = INFINITY;
    m.tick();
    m.in()[in_l] = 0;
    for (int i = 0; i < 48000; ++i)
        m.tick();
    // A NaN still circulating would fail here as well, since it compares unequal to 0.
    EXPECT_EQ(m.out()[out_l], 0.0f);
    EXPECT_EQ(m.out()[out_r], 0.0f);
}

TEST(Doppler, FeedsLeftToBothSidesWhenRIsOpen) {
    built_in_test::feeds_left_to_both<Doppler>(in_l, in_r);
}

// The noise reaches 100 V, and 100 * 2 * 0.71 = 142 stays under the bound of 150.
TEST(Doppler, SurvivesNoiseAtEveryRateAndCorner) {
    // Two sources at most twice the level, each at most 0.71 to an ear.
    built_in_test::survives_noise<Doppler>(150.0f);
}

TEST(Doppler, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<Doppler>();
}

} // namespace
