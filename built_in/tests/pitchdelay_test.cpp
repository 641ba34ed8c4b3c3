/*
 * Checks the pitch-shifting delay by measuring its output: where an impulse lands, which frequency
 * a sine comes out at, and whether two instances agree sample for sample. The measuring tests read
 * output 2 with the tone fully open, so filtering doesn't blur the result.
 */
#include "built_in/pitchdelay.hpp"

#include "harness.hpp"
#include "measure.hpp"

#include <cmath>
#include <numbers>

namespace {

using built_in_test::Made;
using built_in_test::magnitude_at;
using pitchdelay::PitchDelay;

// Knob indices as passed to set, from time_knob = 0 to mix = 5.
enum { time_knob, feedback, pitch, fine, tone, mix };

constexpr double pi = std::numbers::pi;

TEST(PitchDelay, AtUnisonAnImpulseArrivesAfterTheDelayAndHalfAWindow) {
    Made<PitchDelay> m(48000);
    m.set(pitch, 0);
    m.set(tone, 1);
    // The impulse is tick 0, so i in the loop below counts the samples since it.
    m.in()[0] = 1;
    m.tick();
    m.in()[0] = 0;
    int peak_at = -1;
    float peak = 0;
    for (int i = 1; i < 20000; ++i) {
        const float v = std::fabs(m.tick()[2]);
        if (v > peak)
            peak = v, peak_at = i;
    }
    // Time stays at its default, which gives 16800 samples or 350 ms at 48 kHz. The other 1200 are
    // half of a 2400-sample window.
    EXPECT_NEAR(peak_at, 16800 + 1200, 1);
    EXPECT_NEAR(peak, 1.0f, 1e-3f);
}

TEST(PitchDelay, AnOctaveUpDoublesTheFrequency) {
    Made<PitchDelay> m(48000);
    m.set(pitch, 12);
    m.set(feedback, 0);
    m.set(tone, 1);
    std::vector<float> y;
    for (int i = 0; i < 48000 * 2; ++i) {
        m.in()[0] = float(std::sin(2 * pi * 440 * i / 48000));
        const float v = m.tick()[2];
        // Skipping the first second leaves the delay time to fill. The second that is kept holds
        // whole periods of both 440 and 880 Hz, so neither leaks into the other's measurement.
        if (i >= 48000)
            y.push_back(v);
    }
    // 20 dB means the octave is at least ten times as strong as what is left of the input pitch.
    EXPECT_GE(20 * std::log10(magnitude_at(y, 880, 48000) / magnitude_at(y, 440, 48000)), 20);
}

TEST(PitchDelay, ThePitchInputAddsAnOctavePerVoltWithinFourOctaves) {
    // Far beyond four octaves the taps sweep as fast as at +48 semitones.
    Made<PitchDelay> a(48000), b(48000);
    // At one octave per volt, 4 V is 48 semitones, so b sits right at the limit that a must be
    // held to.
    a.in()[2] = 100;
    b.in()[2] = 4;
    b.set(pitch, 0);
    for (int i = 0; i < 48000; ++i) {
        a.in()[0] = b.in()[0] = float(std::sin(i * 0.01));
        ASSERT_EQ(a.tick(), b.tick()) << i;
    }
}

TEST(PitchDelay, NonFiniteInputsAndKnobsLeaveNoTrace) {
    Made<PitchDelay> m(48000);
    m.set(time_knob, NAN);
    m.set(fine, INFINITY);
    m.in()[0] = NAN;
    m.in()[2] = NAN;
    m.tick();
    m.in()[0] = 0;
    m.in()[2] = 0;
    for (int i = 0; i < 48000 * 3; ++i)
        for (float v : m.tick())
            ASSERT_TRUE(std::isfinite(v));
}

TEST(PitchDelay, FeedsLeftToBothSidesWhenRIsOpen) {
    built_in_test::feeds_left_to_both<PitchDelay>(0, 1);
}

TEST(PitchDelay, SurvivesNoiseAtEveryRateAndCorner) {
    built_in_test::survives_noise<PitchDelay>(100.0f);
}

TEST(PitchDelay, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<PitchDelay>();
}

} // namespace
