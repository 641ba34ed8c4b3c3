#include "built_in/reversedelay.hpp"
#include "built_in/reversereverb.hpp"

#include "harness.hpp"
#include "measure.hpp"

#include <cmath>

namespace {

using built_in_test::Made;
using reversedelay::ReverseDelay;
using reversereverb::ReverseReverb;

enum { time_knob, feedback, tone, mix };

void wet_only(Made<ReverseDelay>& m) {
    m.set(mix, 1);
    m.set(feedback, 0);
    m.set(tone, 1);
}

TEST(ReverseDelay, ARampComesOutDescendingInsideEachWindow) {
    // With Time 0.1 s at 1 kHz the windows are 100 samples long; a ramp that
    // repeats every window gives both windows the same ramp to read.
    Made<ReverseDelay> m(1000);
    wet_only(m);
    m.set(time_knob, 0.1f);
    std::vector<float> y;
    for (int i = 0; i < 3000; ++i) {
        m.in()[0] = float(i % 100) / 100;
        y.push_back(m.tick()[2]);
    }
    // Apart from the ramp's jumps, every step goes down by one ramp step.
    int down = 0;
    for (std::size_t i = 1000; i < y.size(); ++i)
        down += std::fabs(y[i] - y[i - 1] + 0.01f) < 1e-4f;
    EXPECT_GT(down, 2000 * 0.9);
}

TEST(ReverseDelay, AConstantComesOutAtItsLevel) {
    Made<ReverseDelay> m(48000);
    wet_only(m);
    m.in()[0] = 1;
    for (int i = 0; i < 48000 * 2; ++i) {
        const float v = m.tick()[0];
        if (i > 48000) {
            ASSERT_NEAR(v, 1.0f, 0.01f) << i;
        }
    }
}

TEST(ReverseDelay, ToneAtTheTopBypassesExactly) {
    Made<ReverseDelay> a(48000), b(48000);
    wet_only(a);
    wet_only(b);
    b.set(tone, 0.9995f);
    for (int i = 0; i < 48000; ++i) {
        a.in()[0] = b.in()[0] = float(std::sin(i * 0.3));
        ASSERT_EQ(a.tick(), b.tick());
    }
}

TEST(ReverseDelay, NonFiniteInputsAndKnobsLeaveNoTrace) {
    Made<ReverseDelay> m(48000);
    m.set(feedback, NAN);
    m.set(mix, INFINITY);
    m.in()[0] = NAN;
    m.tick();
    m.in()[0] = 0;
    for (int i = 0; i < 48000 * 3; ++i)
        for (float v : m.tick())
            ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(m.out()[2], 0.0f);
}

TEST(ReverseDelay, ResetSilencesTheWindows) {
    Made<ReverseDelay> m(48000);
    wet_only(m);
    m.in()[0] = 1;
    for (int i = 0; i < 48000; ++i)
        m.tick();
    m.reset();
    m.in()[0] = 0;
    EXPECT_EQ(m.tick()[2], 0.0f);
}

TEST(ReverseDelay, FeedsLeftToBothSidesWhenRIsOpen) {
    built_in_test::feeds_left_to_both<ReverseDelay>(0, 1);
}

TEST(ReverseDelay, SurvivesNoiseAtEveryRateAndCorner) {
    // The dry input passes unlimited; the wet part stays below 20.
    built_in_test::survives_noise<ReverseDelay>(100.0f);
}

TEST(ReverseDelay, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<ReverseDelay>();
}

TEST(ReverseReverb, TheTailSwellsAcrossTheReversedWindow) {
    Made<ReverseReverb> m(48000);
    m.set(3, 1); // wet only
    m.set(0, 1); // one-second windows
    std::vector<float> y;
    m.in()[0] = 1;
    y.push_back(m.tick()[0]);
    m.in()[0] = 0;
    for (int i = 0; i < 48000 * 4; ++i)
        y.push_back(m.tick()[0]);
    // 50 ms RMS blocks; the loudest block of the reversed tail ends its swell
    // well after the quietest block before it.
    std::vector<double> block;
    for (std::size_t b = 0; b + 2400 <= y.size(); b += 2400)
        block.push_back(built_in_test::rms(std::vector<float>(
            y.begin() + std::ptrdiff_t(b), y.begin() + std::ptrdiff_t(b + 2400))));
    const auto loudest = std::max_element(block.begin(), block.end()) - block.begin();
    ASSERT_GE(loudest, 4);
    int rising = 0;
    for (auto i = loudest - 4; i < loudest; ++i)
        rising += block[std::size_t(i + 1)] > block[std::size_t(i)];
    EXPECT_GE(rising, 3);
    EXPECT_GT(block[std::size_t(loudest)], 4 * block[std::size_t(loudest - 8)]);
}

TEST(ReverseReverb, FeedsLeftToBothSidesWhenRIsOpen) {
    built_in_test::feeds_left_to_both<ReverseReverb>(0, 1);
}

TEST(ReverseReverb, SurvivesNoiseAtEveryRateAndCorner) {
    // The network has no limiter: at the longest decay ±100 V noise rings up
    // to a few hundred volts.
    built_in_test::survives_noise<ReverseReverb>(2000.0f);
}

TEST(ReverseReverb, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<ReverseReverb>();
}

} // namespace
