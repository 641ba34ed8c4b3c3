/*
 * Checks the legacy equaliser's knob laws, its measured sine response and its level and on/off
 * handling. The tests follow a setting from knob to sound: first gain, centre, bandwidth and
 * corner values, then the dB response that sine_gain_db measures through a harness, then exact
 * pass-through. The last test drives a Peak directly and recomputes its coefficients in double.
 * Harnesses built inside the loops start every case with default knobs and empty filters, so the
 * order of the cases does not matter.
 */
#include "modules/filter/eq.hpp"

#include "sine.hpp"
#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

using namespace rovivev::modules::filter::eq;
using rovivev::testkit::ModuleHarness;
using rovivev::testkit::sine_gain_db;

TEST(LegacyEq, GainKnobs) {
    // The expected law is (knob - 64) * 18 / 64 dB, held as a linear factor minus 1: 126 gives 62
    // * 0.28125 = 17.4375 dB. The top is an exception: 127 would come to 17.71875 dB but must give
    // the full 18, and 200 is held to the same value.
    struct Case {
        float knob;
        float g;
    } cases[] = {
        {64, 0.0f},
        {127, 6.943282f},
        {126, static_cast<float>(std::pow(10.0, 17.4375 / 20) - 1)},
        {0, static_cast<float>(std::pow(10.0, -18.0 / 20) - 1)},
        {200, 6.943282f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(excess_gain(c.knob), c.g) << c.knob;
    EXPECT_NEAR(excess_gain(0), -0.8741f, 1e-4f);
}

TEST(LegacyEq, CentreAndCornerKnobs) {
    ModuleHarness peak("EqPeak");
    EXPECT_NEAR(peak.as<EqPeak>().peak.centre, 470.50969f, 1e-3f);
    peak.knob(0, 127);
    EXPECT_NEAR(peak.as<EqPeak>().peak.centre, 16000.0f, 0.01f);
    // Over its range the knob narrows the band by a factor of 128: 2.828427 at 0 and 2.828427 /
    // 128 = 0.0220971 at 127.
    peak.knob(2, 0);
    EXPECT_FLOAT_EQ(peak.as<EqPeak>().peak.bw, 2.828427f);
    peak.knob(2, 127);
    EXPECT_NEAR(peak.as<EqPeak>().peak.bw, 0.0220971f, 1e-7f);

    ModuleHarness three("Eq3Band");
    EXPECT_NEAR(three.as<Eq3Band>().peak.centre, 2475.1489f, 1e-3f);
    EXPECT_FLOAT_EQ(three.as<Eq3Band>().peak.bw, 1.4142135f);

    // Each row moves one corner knob and checks both corners, so it also pins the default of the
    // other: 80 Hz low, 12000 Hz high. The high positions are not in rising order: 0, 1, 2 give
    // 8000, 6000, 12000.
    struct Corner {
        std::size_t knob;
        float value;
        float lo, hi;
    } corners[] = {{4, 0, 80, 12000}, {4, 1, 110, 12000}, {4, 2, 160, 12000},
                   {5, 0, 80, 8000},  {5, 1, 80, 6000},   {5, 2, 80, 12000}};
    for (const Corner& c : corners) {
        ModuleHarness two("Eq2Band");
        two.knob(c.knob, c.value);
        EXPECT_EQ(two.as<Eq2Band>().shelves.f_lo, c.lo);
        EXPECT_EQ(two.as<Eq2Band>().shelves.f_hi, c.hi);
    }
    // Values outside the three positions still select one: -1 acts as 0, 7.9 as 2, and NaN as 0.
    EXPECT_EQ(low_corner(-1), 80.0f);
    EXPECT_EQ(high_corner(7.9f), 12000.0f);
    EXPECT_EQ(high_corner(NAN), 8000.0f);
}

TEST(LegacyEq, SineResponses) {
    struct Case {
        const char* what;
        const char* kind;
        std::initializer_list<std::pair<std::size_t, float>> knobs;
        double hz;
        double db;
        double tolerance;
    } cases[] = {
        {"peak boost at the centre", "EqPeak", {{1, 127}}, 470.50969, 18.0, 0.01},
        {"peak cut at the centre", "EqPeak", {{1, 0}}, 470.50969, -18.0, 0.01},
        {"half boost", "EqPeak", {{1, 96}}, 470.50969, 9.0, 0.01},
        {"narrow band leaves other frequencies", "EqPeak", {{1, 127}, {2, 127}}, 2000, 0.0, 0.01},
        {"wide band reaches further", "EqPeak", {{1, 127}, {2, 0}}, 2000, 13.3, 0.1},
        {"low shelf boost", "Eq2Band", {{0, 127}}, 20, 17.74, 0.1},
        {"low shelf cut", "Eq2Band", {{0, 0}}, 20, -17.76, 0.1},
        {"low shelf leaves the top", "Eq2Band", {{0, 127}}, 12000, 0.31, 0.05},
        {"high shelf boost", "Eq2Band", {{1, 127}}, 20000, 17.48, 0.1},
        {"high shelf cut", "Eq2Band", {{1, 0}}, 20000, -17.93, 0.1},
        {"high shelf leaves the bottom", "Eq2Band", {{1, 127}}, 20, 0.0, 0.01},
        {"mid band of the three", "Eq3Band", {{1, 127}}, 2475.1489, 18.0, 0.02},
        {"low shelf of the three", "Eq3Band", {{0, 127}}, 20, 17.74, 0.1},
        {"high shelf of the three", "Eq3Band", {{3, 0}}, 20000, -17.93, 0.1},
    };
    // The sine has the default amplitude of 0.01, so even 18 dB of boost peaks near 0.079, far
    // below full scale.
    for (const Case& c : cases) {
        ModuleHarness h(c.kind, 48000);
        for (auto [k, v] : c.knobs)
            h.knob(k, v);
        EXPECT_NEAR(sine_gain_db(h, c.hz), c.db, c.tolerance) << c.what;
    }
}

TEST(LegacyEq, LevelAndOn) {
    struct Case {
        const char* kind;
        std::size_t level, on;
    } cases[] = {{"EqPeak", 4, 3}, {"Eq2Band", 2, 3}, {"Eq3Band", 4, 5}};
    for (const Case& c : cases) {
        ModuleHarness flat(c.kind);
        for (float x : {0.5f, -0.25f, 0.9f, -1.0f, 0.0f}) {
            flat.input(0, x);
            flat.tick();
            EXPECT_EQ(flat.out(0), x) << c.kind << ": flat bands pass the input";
        }
        ModuleHarness silent(c.kind);
        silent.knob(c.level, 0);
        silent.input(0, 0.5f);
        silent.run(10);
        EXPECT_EQ(silent.out(0), 0.0f) << c.kind;
        // With the level at 0 as well, an output of 3.0 shows that a switched-off module skips
        // both the level and any clipping.
        ModuleHarness off(c.kind);
        off.knob(c.on, 0);
        off.knob(c.level, 0);
        off.input(0, 3.0f);
        off.tick();
        EXPECT_EQ(off.out(0), 3.0f) << c.kind;
    }
}

TEST(LegacyEq, PeakCoefficients) {
    struct Case {
        const char* what;
        float centre, bw, gain, rate;
    } cases[] = {
        {"ordinary", 1000, 1.4142135f, 0, 48000},
        {"centre past the limit", 16000, 1.4142135f, 0, 22050},
        {"a cut widens the band", 1000, 1.4142135f, -0.8741f, 48000},
    };
    for (const Case& c : cases) {
        Peak p;
        p.centre = c.centre;
        p.bw = c.bw;
        p.gain = c.gain;
        p.tick(0.0f, c.rate);
        // The angle is capped at 1.5, just below pi/2, where tan would jump to negative values.
        // For 16000 Hz at 22050 it would be about 2.28; capped, t is 14.1014 and cf about 0.951.
        // For a cut, b is divided by the remaining gain: 1.4142135 / 0.1259 is about 11.2.
        const double t = std::tan(std::fmin(3.141592653589793 * c.centre / c.rate, 1.5));
        const double b = c.gain < 0 ? c.bw / (1.0 + c.gain) : c.bw;
        const double m = 1.0 / std::sqrt((b + t) * t + 1.0);
        EXPECT_FLOAT_EQ(p.cf, static_cast<float>(t * m)) << c.what;
        EXPECT_FLOAT_EQ(p.cb, static_cast<float>(m * b / 32)) << c.what;
    }
    EXPECT_NEAR(std::tan(1.5), 14.1014, 1e-4);
}
