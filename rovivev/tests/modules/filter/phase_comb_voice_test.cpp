/*
 * Checks the phaser, comb and vowel filters through their harnesses. Frequency behaviour is
 * measured with sines, delays with an impulse whose taps are compared by position and value, and
 * the vowel filter by reading its coefficients against the FORMANTS table. Knobs and inputs are
 * set first and take effect in the tick that follows, so the checks come after a tick. The last
 * test covers all three modules and compares the knob movements that their modulation inputs
 * report.
 */
#include "modules/filter/flt_voice.hpp"

#include "../fx/impulse.hpp"
#include "sine.hpp"
#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

using rovivev::modules::filter::flt_voice::FltVoice;
using rovivev::modules::filter::flt_voice::vowels::FORMANTS;
using rovivev::testkit::impulse_response;
using rovivev::testkit::ModuleHarness;
using rovivev::testkit::sine_gain_db;
using rovivev::testkit::taps;

namespace {

// This is 1 - 2^-23, the upper clip level; the lower one is exactly -1, so the clip is not
// symmetric.
constexpr float clip_hi = 0.99999988f;

using Reports = std::vector<std::tuple<std::size_t, std::size_t, float>>;

} // namespace

// Measures the phaser at its centre frequency, about 1290 Hz for knob position 64, for each
// position of the notch knob.
TEST(FltPhase, StageCountDecidesTheNotchAtTheCentre) {
    // With the dry signal at full level, an odd number of stages cuts the
    // centre frequency (about 180 degrees each) and an even number boosts it.
    const double centre = 100.0 * std::pow(160.0, 64.0 / 127.0);
    // Positions 0, 2 and 4 must cut and 1, 3 and 5 must boost. Two equal signals in phase add up
    // to 6.02 dB, which lies inside the 4 to 7 dB window. The lower bound of -200 dB still rejects
    // an output of pure silence, whose level would be minus infinity.
    struct Case {
        float notches;
        double db_low, db_high;
    } cases[] = {
        {0, -200, -6}, {1, 4, 7}, {2, -200, -6}, {3, 4, 7}, {4, -200, -6}, {5, 4, 7},
    };
    for (const Case& c : cases) {
        ModuleHarness h("FltPhase", 96000);
        h.knob(3, 127); // FB: the dry factor at full
        h.knob(4, c.notches);
        const double db = sine_gain_db(h, centre, 0.01f, 0, 0, 2.0);
        EXPECT_GT(db, c.db_low) << c.notches;
        EXPECT_LT(db, c.db_high) << c.notches;
    }
}

TEST(FltPhase, AllPassChainAloneKeepsSteadyLevels) {
    // A constant input is a sine of 0 Hz, where an all-pass has a gain of 1. After 48000 ticks the
    // start-up transient has died away and the output must be back at 0.5, with its sign kept.
    for (float notches : {0.0f, 2.0f, 5.0f}) {
        ModuleHarness h("FltPhase", 48000);
        h.knob(4, notches); // FB 64: no dry signal, Type 0: no feedback
        h.input(0, 0.5f);
        h.run(48000);
        EXPECT_NEAR(h.out(0), 0.5f, 1e-4f) << notches;
    }
}

TEST(FltPhase, OffOutputsTheLevelledInput) {
    ModuleHarness h("FltPhase", 48000);
    h.knob(6, 0);
    h.input(0, 1.5f);
    h.tick();
    EXPECT_EQ(h.out(0), clip_hi);
    // Off skips the filter but not the level. At 64, x is about 0.5039 and the curve gives about
    // 0.1317, so 0.5 comes out as about 0.0659.
    h.knob(7, 64); // Level through the amount curve
    h.input(0, 0.5f);
    h.tick();
    const float x = 64.0f / 127.0f;
    EXPECT_FLOAT_EQ(h.out(0), 0.5f * (0.01f * x + 0.99f * x * x * x));
}

// Sends an impulse through the comb filter and compares the complete list of echoes above a small
// threshold, for each type and for the longest delay.
TEST(FltComb, ImpulseResponses) {
    // Pitch input chosen so that the period is 100 samples at 48 kHz.
    const float pitch = static_cast<float>(12.0 * std::log2(480.0 / 329.62756) / 256.0);
    // The first echo comes one sample before the full period, at 99, and later ones follow 100
    // apart. In type 1 each is 0.9 times the one before: 0.5, 0.45, 0.405. The longest delay is
    // 0.15 * 48000 = 7200 samples, hence the tap at 7199.
    struct Case {
        const char* what;
        std::initializer_list<std::pair<std::size_t, float>> knobs;
        float pitch_in;
        std::size_t length;
        std::vector<std::pair<std::size_t, float>> expected;
    } cases[] = {
        {"type 0: the input delayed by one period less a sample", {}, pitch, 120, {{99, 0.5f}}},
        {"type 1 at full feedback",
         {{3, 127}, {5, 1}},
         pitch,
         320,
         {{0, -0.2f}, {99, 0.5f}, {199, 0.45f}, {299, 0.405f}}},
        {"type 2 adds the dry signal", {{3, 127}, {5, 2}}, pitch, 120, {{0, 0.3f}, {99, 0.5f}}},
        {"longest delay is 0.15 s", {{0, 0}}, -1.0f, 7300, {{7199, 0.5f}}},
    };
    for (const auto& c : cases) {
        ModuleHarness h("FltComb", 48000);
        for (auto [k, v] : c.knobs)
            h.knob(k, v);
        h.input(1, c.pitch_in);
        const auto got = taps(impulse_response(h, 0, 0.5f, 0, c.length), 0.02f);
        // The counts must match before the loop indexes expected with i; this also makes an extra
        // echo fail the case.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].at, c.expected[i].first) << c.what;
            EXPECT_NEAR(got[i].value, c.expected[i].second, 2e-3f) << c.what;
        }
    }
}

TEST(FltComb, OffPassesTheClippedInput) {
    ModuleHarness h("FltComb", 48000);
    h.knob(7, 0);
    h.input(0, -3.0f);
    h.tick();
    // The lower limit is reached exactly, and 0.3 below comes back bit for bit, so nothing but the
    // clip acts on the signal.
    EXPECT_EQ(h.out(0), -1.0f);
    h.input(0, 0.3f);
    h.tick();
    EXPECT_EQ(h.out(0), 0.3f);
}

TEST(FltVoice, FormantTable) {
    // Frequencies are given in quarter tones from 440 Hz. Vowel 0, formant 0 is 12 steps up: 440 *
    // 2^0.5 = 622.25 Hz, which makes w = 2 * pi * 622.25 / 96000, about 0.0407. Levels in dB
    // become linear factors, so 0 dB is 1.
    struct Case {
        std::size_t vowel, formant;
        double hz, db;
    } cases[] = {
        {0, 0, 440 * std::exp2(12 / 24.0), 0},     {0, 1, 440 * std::exp2(25 / 24.0), -3.9},
        {3, 3, 440 * std::exp2(70 / 24.0), -33.2}, {6, 3, 440 * std::exp2(70 / 24.0), -41.3},
        {5, 0, 440 * std::exp2(-18 / 24.0), 0},    {8, 2, 440 * std::exp2(58 / 24.0), -5.7},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(FORMANTS[c.vowel][c.formant].w,
                        static_cast<float>(2 * std::numbers::pi * c.hz / 96000))
            << c.vowel << " " << c.formant;
        EXPECT_FLOAT_EQ(FORMANTS[c.vowel][c.formant].g,
                        static_cast<float>(std::pow(10.0, c.db / 20)))
            << c.vowel << " " << c.formant;
    }
}

TEST(FltVoice, NavigationPicksTheVowels) {
    struct Case {
        // The ends and the middle of the navigation knob must each give one vowel without any
        // blend. Positions 0 and 64 have to hit the table value exactly; 127 is allowed a rounding
        // error.
        float nav;
        std::size_t vowel; // 0, 1 or 2: which of Vowel1..3 is played exactly
        float tolerance;
    } cases[] = {{0, 0, 0.0f}, {64, 1, 0.0f}, {127, 2, 1e-6f}};
    for (const Case& c : cases) {
        ModuleHarness h("FltVoice", 96000);
        h.knob(0, 4); // U
        h.knob(1, 7); // AE
        h.knob(2, 3); // O
        h.knob(4, c.nav);
        h.tick();
        // Turns the position into the table row that was dialled in above: 64 gives index 1, so
        // row 7. The harness runs at 96 kHz, the rate of the table, so k can be compared with w
        // directly.
        const std::size_t vowel = std::array<std::size_t, 3>{4, 7, 3}[c.vowel];
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(h.as<FltVoice>().k(i), FORMANTS[vowel][i].w, c.tolerance) << c.nav;
            EXPECT_NEAR(h.as<FltVoice>().g(i), FORMANTS[vowel][i].g * 0.24559101f, 1e-6f) << c.nav;
        }
    }
}

TEST(FltVoice, CoefficientsFollowRateShiftAndKnobs) {
    ModuleHarness h("FltVoice", 48000);
    h.tick();
    const float w = FORMANTS[1][0].w; // Vowel2 (E) at the middle position
    // The table value is taken as 2 * sin(angle), so the angle is recovered with asin and doubled
    // for half the rate. As 2 * sin(2a) = 4 * sin(a) * cos(a), the result is w * 2 * cos(a),
    // slightly under twice w, which is why the next check has a tolerance.
    EXPECT_NEAR(h.as<FltVoice>().k(0), 2.0f * std::sin(std::asin(w / 2.0f) * 2.0f), 1e-6f);
    EXPECT_NEAR(h.as<FltVoice>().k(0) / w, 2.0f, 1e-3f) << "about twice K at half the rate";

    ModuleHarness up("FltVoice", 96000);
    up.knob(6, 88); // 24 steps up: a shift of 12 semitones
    up.tick();
    // At the table's own rate the shift is a plain factor: 12 semitones are one octave, so k
    // doubles.
    EXPECT_FLOAT_EQ(up.as<FltVoice>().k(0), 2.0f * w);

    // A knob that leaves position and shift alone still recomputes.
    up.knob(3, 127);
    up.tick();
    EXPECT_FLOAT_EQ(up.as<FltVoice>().g(0), 0.5f);
}

TEST(FltVoice, OffPassesTheClippedInput) {
    ModuleHarness h("FltVoice", 48000);
    // Knob 9 switches the filter off; the input of 2.0 must then come out at the upper clip level.
    h.knob(9, 0);
    h.input(0, 2.0f);
    h.tick();
    EXPECT_EQ(h.out(0), clip_hi);
}

// Sets depth knobs and inputs, runs one tick and compares the reported moves in order. Each report
// holds the knob, the input that moved it and the offset.
TEST(PhaseCombVoice, ModulationInputsMoveTheirKnobs) {
    struct Case {
        const char* kind;
        std::initializer_list<std::pair<std::size_t, float>> knobs;
        std::initializer_list<std::pair<std::size_t, float>> inputs;
        Reports reports;
    } cases[] = {
        {"FltPhase",
         {{0, 64}, {2, 127}, {8, 32}},
         {{1, 0.5f}, {2, 0.25f}, {3, -1.0f}, {4, 0.125f}},
         {{1, 4, 256.0f * 1.4454298f * 0.125f},
          {1, 1, 256.0f * 1.4454298f * 0.5f * 0.5f},
          {5, 2, 128.0f},
          {3, 3, -128.0f}}},
        {"FltComb", {{1, 127}, {4, 64}}, {{2, 0.5f}, {3, 0.25f}}, {{0, 2, 128.0f}, {3, 3, 64.0f}}},
        {"FltVoice",
         {{5, 64}, {7, 127}},
         {{1, 0.5f}, {2, -0.25f}},
         {{4, 1, 128.0f}, {6, 2, -128.0f}}},
    };
    // Offsets are in knob units, built on 256 times the input. For FltVoice, input 1 at 0.5
    // reports 128 on knob 4, while input 2 at -0.25 reports -128 on knob 6, twice the plain
    // product. Reports are matched by index, so their order counts: for FltPhase, input 4 must
    // come before input 1, though both move knob 1.
    for (const auto& c : cases) {
        ModuleHarness h(c.kind, 48000);
        for (auto [k, v] : c.knobs)
            h.knob(k, v);
        for (auto [i, v] : c.inputs)
            h.input(i, v);
        h.tick();
        const Reports got = h.knob_moves();
        ASSERT_EQ(got.size(), c.reports.size()) << c.kind;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(std::get<0>(got[i]), std::get<0>(c.reports[i])) << c.kind;
            EXPECT_EQ(std::get<1>(got[i]), std::get<1>(c.reports[i])) << c.kind;
            EXPECT_FLOAT_EQ(std::get<2>(got[i]), std::get<2>(c.reports[i])) << c.kind;
        }
    }
}
