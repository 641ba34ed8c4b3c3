/*
 * Checks the sound of the EQ and the rule for its knobs, mostly by ticking an instance and
 * comparing samples or measured sine levels with the expected response. The design test instead
 * looks at the filter stages that settings() returns. Several tests depend on the moment a knob is
 * set: before the first tick it applies at once, later it glides or fades. Sample counts assume
 * the default rate of 48000.
 */
#include "eq_table.hpp"

#include <kel_testing/alloc_trap.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace eq_test {
namespace {

using namespace eq;

// One band at a time, measured with a sine against the screen's exact response.
TEST(EqSound, MeasuredGainFollowsTheExactResponse) {
    struct Case {
        std::uint32_t shape, slope;
        float gain, q;
    };
    // The largest boost, 24 dB, turns a sine of amplitude 1 into about 15.8. That is below 20,
    // where the output limiter starts to bend the signal, so the measured gain is the filter's
    // own.
    const Case cases[] = {
        {bell, 0, 12, 1},           {bell, 0, -6, 4},         {bell, 0, 24, 0.3f},
        {low_shelf, 0, 9, 0.7071f}, {low_shelf, 0, -12, 2},   {high_shelf, 0, 9, 0.7071f},
        {high_shelf, 0, -12, 2},    {low_cut, 0, 0, 0.7071f}, {low_cut, 1, 0, 1},
        {low_cut, 2, 0, 0.7071f},   {low_cut, 2, 0, 3},       {high_cut, 0, 0, 2},
        {high_cut, 1, 0, 0.7071f},  {high_cut, 2, 0, 1},      {notch, 0, 0, 1},
        {notch, 0, 0, 6},           {band_pass, 0, 0, 0.5f},  {band_pass, 0, 0, 3},
    };
    for (const Case& c : cases)
        for (double f : {250.0, 800.0, 1000.0, 2500.0}) {
            if (c.shape == notch && f == 1000.0)
                continue; // nothing left to measure
            SCOPED_TRACE(std::string(shape_label(c.shape)) + " slope " + std::to_string(c.slope) +
                         " gain " + std::to_string(c.gain) + " q " + std::to_string(c.q) + " at " +
                         std::to_string(f));
            // A new instance for each frequency, so no ringing or glide carries over from the last
            // measurement.
            Eq e;
            e.band(0, c.shape, 1000, c.gain, c.q, c.slope);
            const float expected = response_db(settings(c.shape, c.slope, 1000, c.gain, c.q, 48000),
                                               static_cast<float>(f), 48000);
            // Far down in a cut, a tiny leftover signal shifts the decibel figure a lot, so below
            // -40 dB the tolerance widens from 0.02 to 0.5.
            EXPECT_NEAR(measured_db(e, f, 48000, 0.5), expected, expected > -40 ? 0.02 : 0.5);
        }
}

TEST(EqSound, ABellAndTheScaleKnob) {
    struct Case {
        float scale, db;
    };
    // Scale multiplies the gain in decibels: 12 dB at 50 % is 6 dB, and at -100 % the boost
    // becomes a cut of 12 dB.
    for (const Case c : {Case{100, 12}, Case{50, 6}, Case{-100, -12}, Case{200, 24}}) {
        Eq e;
        e.band(2, bell, 1000, 12, 1);
        e.set(1, c.scale);
        EXPECT_NEAR(measured_db(e, 1000, 48000, 0.5), c.db, 0.01) << c.scale;
    }
}

TEST(EqDesign, TheEighthOrderCutIsButterworth) {
    const Stages s = settings(low_cut, 2, 1000, 0, flat_q, 48000);
    ASSERT_EQ(s.count, 4u);
    // The field k of a stage is 1 / Q. The four Qs multiply to 0.7071, which is the -3.01 dB
    // expected at the corner frequency.
    const float qs[] = {0.5098f, 0.6013f, 0.9000f, 2.5629f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(1.0f / s.stage[i].k, qs[i], 1e-4f) << i;
    EXPECT_NEAR(response_db(s, 1000, 48000), -3.01f, 0.01f);
    EXPECT_NEAR(response_db(s, 500, 48000), -48.2f, 0.3f); // 48 dB an octave down

    // Only the last and sharpest stage takes up extra resonance: twice flat_q doubles 2.5629 and
    // leaves the first stage at 0.5098.
    const Stages resonant = settings(high_cut, 2, 1000, 0, 2 * flat_q, 48000);
    EXPECT_NEAR(1.0f / resonant.stage[3].k, 2 * 2.5629f, 1e-3f);
    EXPECT_NEAR(1.0f / resonant.stage[0].k, 0.5098f, 1e-4f);
    EXPECT_EQ(settings(bell, 2, 1000, 6, 1, 48000).count, 1u); // slope only for cuts
    // A shape number outside the known ones yields no stages, so such a band does nothing.
    EXPECT_EQ(settings(9, 0, 1000, 6, 1, 48000).count, 0u);
    // At and above 0.49 of the rate the band is designed at 0.49 of the rate.
    const Stages high = settings(bell, 0, 30000, 6, 1, 48000);
    const Stages nan = settings(bell, 0, std::nanf(""), 6, 1, 48000);
    // 0.49 * 48000 is 23520, so 30000 Hz and NaN must both give the same g as 23520 Hz.
    EXPECT_EQ(high.stage[0].g, settings(bell, 0, 0.49f * 48000, 6, 1, 48000).stage[0].g);
    EXPECT_EQ(nan.stage[0].g, high.stage[0].g);
}

// Up to 20 the output equals the input; above that it follows 20 + 20 * tanh((x - 20) / 20), so 30
// gives 20 + 20 * 0.4621 = 29.2423. One instance runs through the whole table, so state spoiled by
// the NaN or infinity would show in the later cases.
TEST(EqSound, AllOffPassesAndLimits) {
    Eq e;
    struct Case {
        float in, out;
    };
    const Case cases[] = {
        {0.5f, 0.5f},
        {-20, -20},
        {30, 29.2423f},
        {-30, -29.2423f},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {1e6f, 20 + 20 * std::tanh(980.0f / 20)}, // clamped to 1000 on the way in
    };
    for (const Case& c : cases) {
        // The 99 on the right input must not be heard, because the right side has not been
        // connected yet.
        const auto out = e.tick(c.in, 99);
        EXPECT_NEAR(out[0], c.out, 1e-4f) << c.in;
        EXPECT_EQ(out[1], out[0]) << "R follows L while unpatched";
    }
    e.connect(true);
    EXPECT_EQ(e.tick(1, -2)[1], -2);
}

TEST(EqKnobs, TheValueRule) {
    struct Case {
        std::uint32_t index;
        float value, stored;
    };
    const Case cases[] = {
        {shape_knob(0), 0.4f, 0},    {shape_knob(0), 0.5f, 1}, {shape_knob(0), 7.6f, 7},
        {shape_knob(1), -3, 0},      {slope_knob(0), 2.7f, 2}, {freq_knob(0), 5, 20},
        {freq_knob(0), 1e9f, 20000}, {gain_knob(7), -30, -24}, {q_knob(3), 0, 0.1f},
        {q_knob(3), 50, 20},
    };
    // Each case starts from defaults, so the stored value can come from this one set alone.
    for (const Case& c : cases) {
        Eq e;
        e.set(c.index, c.value);
        EXPECT_EQ(e.get(c.index), c.stored) << c.index << " <- " << c.value;
    }
    // NaN and infinity are refused rather than clamped, so the knob keeps its default of 40.
    Eq e;
    e.set(freq_knob(0), std::nanf(""));
    e.set(freq_knob(0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(e.get(freq_knob(0)), 40);
    EXPECT_EQ(e.get(freq_knob(7)), 16000);
    e.set(42, 1); // no such knob
    // Reading Output and Scale (0 and 1) through the table gives NaN, just as numbers past the
    // last knob, 41, do.
    for (std::uint32_t i : {0u, 1u, 42u, 100u})
        EXPECT_TRUE(std::isnan(e.get(i))) << i;
    EXPECT_EQ(e.t.screen_knobs(e.p), 1u);
}

TEST(EqSound, KnobsSetBeforeTheFirstTickDoNotGlide) {
    Eq e;
    e.set(0, 6);
    EXPECT_FLOAT_EQ(e.tick(1)[0], std::pow(10.0f, 6.0f / 20));

    // Later changes glide, then land exactly.
    e.set(0, 0);
    // The gain starts at 1.995 and heads for 1, so one sample later it must still be above 1.9.
    const float next = e.tick(1)[0];
    EXPECT_GT(next, 1.9f);
    for (int i = 0; i < 4800; ++i)
        e.tick(1);
    // An exact comparison: after 4800 samples, a tenth of a second, the glide has to end on the
    // target and not merely come close.
    EXPECT_EQ(e.tick(1)[0], 1.0f);
}

TEST(EqSound, ResetJumpsToTheKnobs) {
    Eq e;
    e.tick(1);
    e.set(0, 12);
    // 12 dB is a factor of 3.98, so a first sample below 1.5 shows that the glide has only begun.
    EXPECT_LT(e.tick(1)[0], 1.5f);
    // The reset drops the rest of the glide, and the next sample already has the full 3.98.
    e.t.reset(e.p);
    EXPECT_FLOAT_EQ(e.tick(1)[0], std::pow(10.0f, 12.0f / 20));
}

TEST(EqSound, TurningABandOffFadesOutOverFiveMilliseconds) {
    Eq e;
    e.band(0, band_pass, 1000, 0, 1);
    for (int i = 0; i < 48000; ++i)
        e.tick(1); // a band pass lets no DC through
    EXPECT_NEAR(e.tick(1)[0], 0, 1e-3f);
    e.set(shape_knob(0), off);
    for (int k = 1; k <= 300; ++k) {
        const float out = e.tick(1)[0];
        // The input is a constant 1, so the output shows the fade itself: the band pass gives 0
        // and the bypass gives 1. Five milliseconds are 240 samples, so k = 120 expects 0.5 and
        // from 240 on it stays at 1.
        EXPECT_NEAR(out, std::min(k / 240.0f, 1.0f), 0.01f) << k;
    }
}

TEST(EqSound, ASlopeChangeOnABellChangesNothing) {
    Eq plain, changed;
    for (Eq* e : {&plain, &changed})
        e->band(0, bell, 700, 9, 2);
    for (int i = 0; i < 4800; ++i) {
        // The change comes while the filter is ringing, so a needless fade or cleared state would
        // break the exact equality.
        if (i == 1000)
            changed.set(slope_knob(0), 2);
        const float x = std::sin(static_cast<float>(i) * 0.1f);
        ASSERT_EQ(plain.tick(x), changed.tick(x)) << i;
    }
}

TEST(EqSound, ConnectingRightStartsFromTheLeftState) {
    Eq e;
    e.band(0, bell, 300, 12, 4);
    for (int i = 0; i < 1000; ++i)
        e.tick(std::sin(static_cast<float>(i) * 0.05f));
    // The left filter already holds 1000 samples of history. A right filter starting from zero
    // would differ at the first sample, since the comparison is exact.
    e.connect(true);
    for (int i = 1000; i < 2000; ++i) {
        const float x = std::sin(static_cast<float>(i) * 0.05f);
        const auto out = e.tick(x, x);
        ASSERT_EQ(out[0], out[1]) << i;
    }
}

TEST(EqSound, AudioPathStaysOffTheHeap) {
    Eq e;
    e.connect(true);
    // Shapes run from 1 to 7 and the eighth band is a bell again. Slope 2 gives the cuts their
    // full four stages, and with both channels connected the trap covers the heaviest work.
    for (std::size_t n = 0; n < band_count; ++n)
        e.band(n, 1 + n % 7, 100.0f * static_cast<float>(n + 1), 6, 2, 2);
    e.tick(0.1f);
    float sum = 0;
    EXPECT_NO_HEAP({
        for (int i = 0; i < 2000; ++i) {
            if (i == 100)
                for (std::size_t n = 0; n < band_count; ++n)
                    e.set(freq_knob(n), 3000); // gliding
            if (i == 500)
                e.set(shape_knob(3), notch); // fading
            const auto out = e.tick(std::sin(static_cast<float>(i)), 0.3f);
            sum += out[0] + out[1];
        }
        float lights[4];
        sum += static_cast<float>(e.t.lights(e.p, lights, 4));
    });
    // Using the sum here also checks that gliding and fading left no NaN or infinity in the
    // output.
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
} // namespace eq_test
