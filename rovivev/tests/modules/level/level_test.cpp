/*
 * Checks the level modules' arithmetic on single samples and their behaviour over time. Stateless
 * cases sit in one table handed to probe::check, while holds, glides, followers and gates are
 * driven step by step through a Probe, whose knobs, inputs and module state carry over from one
 * call to the next. The order of calls within a test therefore matters. Some laws are also called
 * directly, and their results serve as the expected times of the rendered signal. Throughout, 0.25
 * stands for a full control value, and clipped outputs lie between -1 and just under 1.
 */
#include "modules/common/time_law.hpp"
#include "modules/level/gain.hpp"
#include "modules/level/noise_gate.hpp"
#include "modules/probe.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using probe::Case;
using probe::Probe;

namespace {

// The upper clip limit, the float just below 1 that clipped outputs are expected to equal; the
// lower limit is exactly -1.
constexpr float top = 0.9999999f;
const float not_a_number = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(LegacyLevel, OneSampleTable) {
    // Slope knob 127 is 63 steps above its centre of 64. Over one octave that gives an exponent of
    // 63 * 0.02114336 = 1.332, so up is 0.25 * 2.518, about 0.629; knob 0 is 64 steps below and
    // gives down, about 0.098.
    const float up = 0.25f * std::exp2(63 * 0.02114336f * 12 / 12);
    const float down = 0.25f * std::exp2(-64 * 0.02114336f * 12 / 12);
    // A row holds a name, a kind, knob index and value pairs, inputs and expected outputs; knobs
    // left out keep their defaults. Bipolar constants are (knob - 64) / 256 and unipolar ones knob
    // / 512, so 100 gives 36/256 or 100/512, yet 127 lands on exactly 0.25 in both. Products are
    // scaled by 4 to make 0.25 unity: 0.3 * 0.25 * 4 = 0.3, and -0.9 * 0.9 * 4 = -3.24 clips to
    // -1. LevScaler's pitch counts 1/256 per semitone from note 64, so a break point of 76 meets
    // an input of 12/256.
    const Case cases[] = {
        {"127 bipolar", "Constant", {{0, 127}}, {}, {0.25f}},
        {"127 unipolar", "Constant", {{0, 127}, {1, 1}}, {}, {0.25f}},
        {"64 bipolar", "Constant", {}, {}, {0.0f}},
        {"64 unipolar", "Constant", {{1, 1}}, {}, {0.125f}},
        {"0 bipolar", "Constant", {{0, 0}}, {}, {-0.25f}},
        {"switch off", "ConstSwT", {{0, 100}}, {}, {0.0f}},
        {"switch on", "ConstSwM", {{0, 100}, {1, 1}}, {}, {36.0f / 256}},
        {"switch on unipolar", "ConstSwT", {{0, 100}, {1, 1}, {2, 1}}, {}, {100.0f / 512}},
        {"gain 64 is unity", "LevAmp", {}, {0.3f}, {0.3f}},
        {"gain 0 mutes", "LevAmp", {{0, 0}}, {0.3f}, {0.0f}},
        {"gain 24", "LevAmp", {{0, 24}}, {0.4f}, {0.1f}},
        {"gain 96", "LevAmp", {{0, 96}}, {0.2f}, {0.4f}},
        {"gain 127 is four", "LevAmp", {{0, 127}}, {0.2f}, {0.8f}},
        {"gain 127 clips", "LevAmp", {{0, 127}}, {0.5f}, {top}},
        {"offset unipolar", "LevAdd", {}, {0.1f}, {0.225f}},
        {"offset bipolar", "LevAdd", {{0, 0}, {1, 0}}, {0.1f}, {-0.15f}},
        {"mod 0.25 is unity", "LevMult", {}, {0.3f, 0.25f}, {0.3f}},
        {"product clips", "LevMult", {}, {-0.9f, 0.9f}, {-1.0f}},
        {"amount 127", "ModAmt", {{0, 127}}, {0.5f, 0.25f}, {0.5f * top}},
        {"amount 64 linear", "ModAmt", {{0, 64}, {2, 1}}, {0.5f, 0.25f}, {0.25f}},
        {"amount default", "ModAmt", {}, {0.5f, 0.25f}, {0.5f * 0.491182f}},
        {"inverted", "ModAmt", {{0, 64}, {2, 1}, {3, 1}}, {0.5f, 0.25f}, {0.25f}},
        {"inverted no mod", "ModAmt", {{3, 1}}, {0.5f, 0.0f}, {0.5f}},
        {"off passes", "ModAmt", {{1, 0}}, {0.5f, 0.0f}, {0.5f}},
        {"depth 0 passes the input", "LevMod", {{1, 0}}, {0.2f, 0.0f}, {0.2f}},
        {"depth 64 mixes", "LevMod", {}, {0.2f, 0.125f}, {0.15f}},
        {"depth 127 is the product", "LevMod", {{1, 127}}, {0.2f, 0.125f}, {0.1f}, 1, 1e-6f},
        {"depth modulated", "LevMod", {{0, 64}, {1, 0}}, {0.2f, 0.125f, 0.25f}, {0.15f}},
        {"bipolar to bipolar", "LevConv", {}, {0.2f}, {0.2f}},
        {"positive to bipolar", "LevConv", {{1, 1}}, {0.25f}, {0.25f}},
        {"positive to bipolar, 0", "LevConv", {{1, 1}}, {0.0f}, {-0.25f}},
        {"bipolar to positive", "LevConv", {{0, 0}}, {-0.25f}, {0.0f}},
        {"negative to negative inverted", "LevConv", {{0, 3}, {1, 2}}, {-0.1f}, {-0.15f}},
        {"at the break point", "LevScaler", {{3, 0}}, {0.0f, 0.3f}, {0.25f, 0.3f}},
        {"an octave above", "LevScaler", {{2, 127}, {3, 0}}, {12.0f / 256, 0.1f}, {up, 0.4f * up}},
        {"an octave below",
         "LevScaler",
         {{0, 0}, {3, 0}},
         {-12.0f / 256, 0.1f},
         {down, 0.4f * down}},
        {"break point moved",
         "LevScaler",
         {{1, 76}, {2, 127}, {3, 0}},
         {12.0f / 256, 0.1f},
         {0.25f, 0.1f}},
        {"min and max", "MinMax", {}, {0.3f, -0.2f}, {-0.2f, 0.3f}},
        {"min and max clip", "MinMax", {}, {3.0f, -2.0f}, {-1.0f, top}},
        {"a not a number", "MinMax", {}, {not_a_number, 0.1f}, {0.1f, 0.1f}},
    };
    for (const Case& c : cases)
        probe::check(c);
}

// Knob 3 stays at its default here, which adds the context's pitch to the pitch input; the table
// rows set it to 0 to leave the keyboard out.
TEST(LegacyLevel, LevScalerFollowsTheKeyboard) {
    Probe p("LevScaler");
    p.knob(2, 127);
    p.ctx().pitch = 12.0f / 256;
    p.in({0.0f, 0.1f}).tick();
    EXPECT_NEAR(p.out(0), 0.25f * std::exp2(63 * 0.02114336f), 1e-6);
    // Without the keyboard the pitch is the input's 0 again, which is the break point, so the
    // level output returns to unity.
    p.knob(3, 0).tick();
    EXPECT_FLOAT_EQ(p.out(0), 0.25f);
}

TEST(LegacyLevel, LevelAmpGain) {
    using rovivev::modules::level::lev_amp::level_amp_gain;
    // From 64 to 96 the gain doubles over 32 steps, so knob 80, halfway, gives the square root of
    // 2. Knob values outside 0 to 127 are held to the end points: 200 acts as 127 and -3 as 0.
    struct {
        float knob, gain;
    } cases[] = {{0, 0},  {12, 0.125f}, {24, 0.25f}, {44, 0.5f}, {64, 1}, {80, std::sqrt(2.0f)},
                 {96, 2}, {127, 4},     {200, 4},    {-3, 0}};
    for (auto c : cases)
        EXPECT_NEAR(level_amp_gain(c.knob), c.gain, 1e-6) << c.knob;
}

TEST(LegacyLevel, SampleAndTrackHold) {
    Probe sh("sH");
    // A clock that is high on the very first sample counts as a rising edge, so a fresh module
    // samples at once.
    EXPECT_EQ(sh.in({0.3f, 0.25f}).tick()[0], 0.3f);
    EXPECT_EQ(sh.in({0.4f, 0.25f}).tick()[0], 0.3f) << "held while the clock stays high";
    EXPECT_EQ(sh.in({0.5f, 0.0f}).tick()[0], 0.3f);
    // A clock of 0.1 is high enough to trigger once it has been low; the sample before supplied
    // that low.
    EXPECT_EQ(sh.in({2.0f, 0.1f}).tick()[0], top) << "takes the clamped input";

    Probe th("TH");
    EXPECT_EQ(th.in({0.3f, 0.25f}).tick()[0], 0.3f);
    EXPECT_EQ(th.in({0.4f, 0.25f}).tick()[0], 0.4f) << "passes while Hold is high";
    // The held value is the last one tracked, 0.4, and not the 0.5 that arrives together with the
    // falling Hold.
    EXPECT_EQ(th.in({0.5f, 0.0f}).tick()[0], 0.4f) << "freezes when it falls";
    EXPECT_EQ(th.in({0.6f, -0.1f}).tick()[0], 0.4f);
}

TEST(LegacyLevel, GlideFollowsAtOnceWhenInactive) {
    Probe p("Glide");
    // Knob 1 at 0 switches the glide off, leaving the second input to turn it on.
    p.knob(1, 0);
    EXPECT_EQ(p.in({0.2f}).tick()[0], 0.2f);
    EXPECT_EQ(p.in({-0.1f}).tick()[0], -0.1f);
    // One sample of glide from -0.1 towards 0.2 must move, but not get far.
    p.in({0.2f, 0.25f}).tick();
    EXPECT_GT(p.out(0), -0.1f);
    EXPECT_LT(p.out(0), 0.0f) << "with On high it glides";
}

TEST(LegacyLevel, GlideShapes) {
    // The law's time for knob position 64, where the glide time stands by default. The
    // expectations below are derived from it.
    const float t = rovivev::modules::common::legacy_time(64);
    const int sr = 48000;
    Probe linear("Glide");
    linear.knob(2, 1);
    // One second of a linear glide covers 0.1 / t, as it moves 0.1 in every t seconds.
    linear.in({0.5f}).run(sr);
    EXPECT_NEAR(linear.out(0), 0.1f / t, 1e-4) << "0.1 per glide time";
    linear.run(5 * sr);
    EXPECT_EQ(linear.out(0), 0.5f) << "arrives";

    Probe expo("Glide");
    // The exponential shape leaves a tenth of the distance after a quarter of the glide time: 0.5
    // shrinks to 0.05 here and to 0.005 after the next quarter.
    expo.in({0.5f}).run(static_cast<int>(t / 4 * sr));
    EXPECT_NEAR(0.5f - expo.out(0), 0.05f, 0.01f);
    expo.run(static_cast<int>(t / 4 * sr));
    EXPECT_NEAR(0.5f - expo.out(0), 0.005f, 0.002f);
    expo.run(sr);
    EXPECT_EQ(expo.out(0), 0.5f) << "arrives in finite time";
}

TEST(LegacyLevel, GlideFollowsATimeChange) {
    Probe p("Glide");
    p.knob(2, 1).knob(0, 0); // 0.5 ms per 0.1
    // A rise of 0.5 takes five times 0.5 ms, which is 120 samples at 48000, so 240 samples leave
    // room to arrive exactly.
    p.in({0.5f}).run(240);
    EXPECT_EQ(p.out(0), 0.5f);
}

TEST(LegacyLevel, EnvFollowJumpsUpAndFallsWithTheRelease) {
    Probe p("EnvFollow");
    p.in({0.5f}).tick();
    EXPECT_NEAR(p.out(0), 0.5f, 1e-6);
    // The input goes negative and smaller at once: the output must neither follow its sign nor
    // drop with it within ten samples.
    p.in({-0.25f}).run(10);
    EXPECT_GT(p.out(0), 0.45f) << "rectified, falling slowly";
    p.in({0.0f}).run(48000);
    EXPECT_LT(p.out(0), 0.001f);
}

TEST(LegacyLevel, NoiseGateTimes) {
    using namespace rovivev::modules::level::noise_gate;
    EXPECT_NEAR(gate_attack_time(0), 0.25e-3, 0.01e-3);
    EXPECT_NEAR(gate_attack_time(127), 0.1, 0.002);
    EXPECT_NEAR(gate_release_time(0), 0.5e-3, 0.01e-3);
    EXPECT_NEAR(gate_release_time(64), 0.086, 0.002);
    EXPECT_NEAR(gate_release_time(127), 1.0, 0.01);
}

TEST(LegacyLevel, NoiseGateOffOpensOnce) {
    Probe p("NoiseGate");
    // With knob 3 at 0 the gate lets even a small signal through, but its envelope still starts
    // closed, which makes the first sample 0.
    p.knob(3, 0).in({0.01f});
    float first = p.tick()[0];
    EXPECT_EQ(first, 0.0f);
    p.run(100);
    EXPECT_FLOAT_EQ(p.out(0), 0.01f);
    EXPECT_FLOAT_EQ(p.out(1), 0.25f);
}

TEST(LegacyLevel, NoiseGateClosesBelowThreeQuartersAndReleases) {
    const int sr = 48000;
    Probe p("NoiseGate");
    p.in({0.5f}).run(sr / 10);
    EXPECT_FLOAT_EQ(p.out(1), 0.25f) << "open";
    p.in({0.01f}); // below three quarters of the threshold (0.039)
    // Both hold -1 until their event is seen. The loop ends at the first quiet sample or after one
    // second.
    int closed = -1, quiet = -1;
    for (int i = 0; i < sr && quiet < 0; ++i) {
        float env = p.tick()[1];
        if (closed < 0 && env < 0.25f)
            closed = i;
        // 0.0025 is one percent of the open envelope's 0.25, the level at which the release time
        // is taken to end.
        if (quiet < 0 && env < 0.0025f)
            quiet = i;
    }
    // The envelope has to stay fully open for at least one sample after the input drops.
    ASSERT_GT(closed, 0);
    ASSERT_GT(quiet, closed);
    // Position 64 is the knob's default. The time runs from the first sample below full to one
    // percent, about 0.086 s or 4130 samples, with two percent allowed either way.
    double release = rovivev::modules::level::noise_gate::gate_release_time(64);
    EXPECT_NEAR(quiet - closed, release * sr, 0.02 * release * sr);

    Probe q("NoiseGate");
    q.in({0.02f}).run(sr / 10);
    EXPECT_EQ(q.out(1), 0.0f) << "never opens below the threshold";
}

TEST(LegacyLevel, LevModReportsItsDepthModulation) {
    Probe p("LevMod");
    p.knob(0, 64);
    std::vector<float> in = {0, 0, 0.25f};
    int reports = 0;
    // Amount 64 is half and an input of 0.25 is full, so the depth knob, index 1, is reported as
    // moved by 64 steps.
    p.module().knob_moves(in, p.ctx(), [&](std::size_t k, std::size_t i, float o) {
        ++reports;
        EXPECT_EQ(k, 1u);
        EXPECT_EQ(i, 2u);
        EXPECT_FLOAT_EQ(o, 64.0f);
    });
    // The checks inside the callback run only if it is called, so the count is what catches a
    // missing report.
    EXPECT_EQ(reports, 1);
}
