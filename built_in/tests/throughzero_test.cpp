/*
 * Tests an oscillator by recording its outputs and measuring frequency, slope direction or single
 * samples. Each test sets knobs and inputs on a fresh instance, then ticks it; recording goes on
 * from the current phase and resets nothing. Frequencies are measured on the sine by its
 * crossings, while the saw shows the direction in which the phase runs. FM expectations follow one
 * rule: the base frequency is multiplied by 1 + FM × index / 5.
 */
#include "built_in/throughzero.hpp"

#include "harness.hpp"
#include "measure.hpp"

namespace {

using built_in_test::crossing_frequency;
using built_in_test::Made;
using throughzero::ThroughZero;

enum { voct, fm, index_in, exp_in, sync };
enum { sine, tri, saw, square };
enum { tune, fine, index_knob, exp_knob, mode };

// Inputs keep their values throughout, so whatever was set before the call applies to the whole
// recording.
std::vector<float> record(Made<ThroughZero>& o, int output, int samples) {
    std::vector<float> x;
    for (int s = 0; s < samples; ++s)
        x.push_back(o.tick()[output]);
    return x;
}

// Records one second, which is as many samples as the rate.
double frequency(float v_oct, float rate = 48000) {
    Made<ThroughZero> o(rate);
    o.in()[voct] = v_oct;
    return crossing_frequency(record(o, sine, int(rate)), rate);
}

// The tolerance of 1e-4 is about 0.17 cent. At 10 V the pitch would be 261.63 × 1024, about 268
// kHz, without the ceiling of 0.45 × 48000 = 21600 Hz.
TEST(ThroughZero, PlaysMiddleCAndFollowsVOct) {
    EXPECT_NEAR(frequency(0), 261.62558, 261.62558e-4);
    EXPECT_NEAR(frequency(1), 2 * 261.62558, 2 * 261.62558e-4);
    EXPECT_NEAR(frequency(-13, 2000), frequency(-12, 2000), 1e-9);
    // Held at 0.45 of the rate.
    EXPECT_NEAR(frequency(10), 21600, 21600 * 1e-3);
}

TEST(ThroughZero, FirstSampleSitsOnTheEdges) {
    Made<ThroughZero> o(48000);
    const auto first = o.tick();
    EXPECT_EQ(first[sine], 0.0f);
    // The saw and square begin in the middle of a smoothed jump, halfway between their extremes,
    // hence near 0.
    EXPECT_NEAR(first[saw], 0.0f, 1e-6);
    EXPECT_NEAR(first[square], 0.0f, 1e-6);
    EXPECT_EQ(first[tri], 0.0f);
    const auto second = o.tick();
    EXPECT_GT(second[sine], 0.0f);
    EXPECT_GT(second[tri], 0.0f);
}

TEST(ThroughZero, NegativeFrequencyRunsBackwardsInTZAndHoldsInLin) {
    // Values on both sides of the switch point: 0 and 0.4 select TZ, 0.5 and 1 select Lin.
    for (float m : {0.0f, 0.4f, 0.5f, 1.0f}) {
        Made<ThroughZero> o(48000);
        o.set(mode, m);
        o.set(index_knob, 5);
        o.in()[fm] = -2; // 1 + (-2) × 5 / 5 = -1: the base frequency backwards
        o.tick();
        const auto x = record(o, saw, 4800);
        int falling = 0, rising = 0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            falling += x[i] < x[i - 1];
            rising += x[i] > x[i - 1];
        }
        // In 0.1 s the saw makes about 26 jumps. Of 4799 steps up to 98 may fail to fall, which
        // leaves between three and four per jump for the smoothed edge.
        if (m < 0.5f) {
            EXPECT_GT(falling, 4700) << "mode " << m;
        } else {
            // Lin holds the negative frequency at zero, so the phase stands still and no two
            // neighbouring samples differ.
            EXPECT_EQ(falling + rising, 0) << "mode " << m;
        }
    }
}

TEST(ThroughZero, BackwardsJumpsAreSmoothedLikeForwardOnes) {
    // Running backwards the saw jumps up at phase 0; its smoothed edge stays
    // inside ±5 V.
    Made<ThroughZero> o(48000);
    o.set(tune, 48);
    // The factor is -1 again; the mode is not set, so this relies on the default one running
    // backwards.
    o.set(index_knob, 5);
    o.in()[fm] = -2;
    float worst = 0;
    for (int s = 0; s < 48000; ++s)
        for (float v : o.tick())
            worst = std::max(worst, std::fabs(v));
    EXPECT_LE(worst, 5.0f);
}

TEST(ThroughZero, SyncResetsOnItsRisingEdgeOnly) {
    Made<ThroughZero> o(48000);
    // Moves the phase away from 0 first, so that the zero below comes from the reset.
    for (int s = 0; s < 100; ++s)
        o.tick();
    o.in()[sync] = 1;
    EXPECT_EQ(o.tick()[sine], 0.0f);
    // Sync is still high here; a reset that followed the level would hold the sine at 0.
    EXPECT_NE(o.tick()[sine], 0.0f);
    EXPECT_NE(o.tick()[sine], 0.0f);
}

TEST(ThroughZero, IndexAndExpInputs) {
    // Index 5 and +4 at the Index input count as 5: an FM of +1 doubles.
    Made<ThroughZero> o(48000);
    o.set(index_knob, 5);
    // Without the limit the index would be 9 and the factor 1 + 9 / 5 = 2.8 instead of 2.
    o.in()[index_in] = 4;
    o.in()[fm] = 1;
    EXPECT_NEAR(crossing_frequency(record(o, sine, 48000), 48000), 2 * 261.62558, 0.1);

    Made<ThroughZero> e(48000);
    e.in()[exp_in] = 1;
    // The exp knob at its default lets nothing of the input through; at 1, one volt raises the
    // pitch by an octave.
    EXPECT_NEAR(crossing_frequency(record(e, sine, 48000), 48000), 261.62558, 0.1);
    e.set(exp_knob, 1);
    EXPECT_NEAR(crossing_frequency(record(e, sine, 48000), 48000), 2 * 261.62558, 0.1);
}

TEST(ThroughZero, IgnoresNonFiniteKnobsAndClampsTheRest) {
    Made<ThroughZero> o(48000);
    o.set(tune, NAN);
    o.set(fine, INFINITY);
    o.set(index_knob, 100); // 5 at most
    o.in()[fm] = 1;
    // Twice middle C shows both rules at once: tune and fine kept their defaults, and the index
    // stopped at 5, where 100 would have given a factor of 21.
    EXPECT_NEAR(crossing_frequency(record(o, sine, 48000), 48000), 2 * 261.62558, 0.1);
}

TEST(ThroughZero, SurvivesNoiseAtEveryRateAndCorner) {
    built_in_test::survives_noise<ThroughZero>(5.0f);
}

TEST(ThroughZero, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<ThroughZero>();
}

} // namespace
