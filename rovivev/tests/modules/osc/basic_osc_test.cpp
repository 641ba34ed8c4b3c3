#include "modules/legacy_rig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using legacy_test::Rig;

namespace {

constexpr double e4 = 329.6275634765625;

// Knob or mode settings applied to a rig, by index.
struct Set {
    enum Kind { knob, mode } what;
    std::size_t index;
    float value;
};

void apply(Rig& r, std::initializer_list<Set> sets) {
    for (const Set& s : sets) {
        if (s.what == Set::knob)
            r.knob(s.index, s.value);
        else
            r.mode(s.index, static_cast<std::uint8_t>(s.value));
    }
}

// Each oscillator set to its sine: sample n must be 0.25 cos(2 pi n f / rate)
// after the phase has advanced n times.
TEST(BasicOscillators, SineSamplesAtTheExpectedFrequency) {
    struct Case {
        const char* what;
        const char* kind;
        std::initializer_list<Set> sets;
        float key;         // the context's pitch
        std::size_t input; // an input set to `input_value`
        float input_value;
        double hz;
    };
    const Set kbt_off_a{Set::knob, 2, 0};
    const Case cases[] = {
        {"OscA key 64", "OscA", {{Set::knob, 4, 0}, kbt_off_a}, 0.5f, 0, 0, e4},
        {"OscA KBT key 76", "OscA", {{Set::knob, 4, 0}}, 12.0f / 256, 0, 0, 2 * e4},
        {"OscA pitch input", "OscA", {{Set::knob, 4, 0}}, 0, 0, -12.0f / 256, e4 / 2},
        {"OscA partial 65",
         "OscA",
         {{Set::knob, 4, 0}, {Set::knob, 6, 3}, {Set::knob, 0, 65}},
         0,
         0,
         0,
         2 * e4},
        {"OscB", "OscB", {{Set::knob, 8, 0}, {Set::knob, 0, 52}}, 0, 0, 0, e4 / 2},
        {"OscB FM", "OscB", {{Set::knob, 8, 0}, {Set::knob, 5, 127}}, 0, 3, 0.001f, e4 + 96},
        {"OscB tracked FM",
         "OscB",
         {{Set::knob, 8, 0}, {Set::knob, 5, 127}, {Set::knob, 10, 1}},
         12.0f / 256,
         3,
         0.001f,
         2 * (e4 + 96)},
        {"OscC", "OscC", {{Set::mode, 0, 0}}, 12.0f / 256, 0, 0, 2 * e4},
        {"OscC FM", "OscC", {{Set::mode, 0, 0}, {Set::knob, 4, 127}}, 0, 2, -0.001f, e4 - 96},
        {"OscC pitch input 3", "OscC", {{Set::mode, 0, 0}}, 0, 3, 12.0f / 256, 2 * e4},
        {"OscD",
         "OscD",
         {{Set::mode, 0, 0}, {Set::knob, 1, 127}},
         0,
         0,
         0,
         e4 * std::exp2(63.0 / 1536)},
        {"OscPM", "OscPM", {}, 0, 3, 12.0f / 256, 2 * e4},
    };
    for (const Case& c : cases) {
        Rig r(c.kind);
        apply(r, c.sets);
        r.ctx.pitch = c.key;
        r.in[c.input] = c.input_value;
        for (int n = 1; n <= 400; ++n) {
            double expected = 0.25 * std::cos(2 * std::numbers::pi * n * c.hz / 48000.0);
            ASSERT_NEAR(r.tick(), expected, 2e-4) << c.what << " sample " << n;
        }
    }
}

TEST(BasicOscillators, OscADefaultSawAtE4) {
    Rig r("OscA");
    r.knob(2, 0); // KBT off
    const double step = e4 / 48000.0;
    float peak = 0;
    int rising = 0;
    float prev = r.tick();
    for (int n = 2; n <= 48000; ++n) {
        float y = r.tick();
        double ph = std::fmod(n * step, 1.0);
        if (ph > step && ph < 1 - step) { // away from the smoothed wrap
            ASSERT_NEAR(y, 0.25 * (2 * ph - 1), 1e-4) << n;
        }
        if (prev <= 0 && y > 0)
            ++rising;
        peak = std::max(peak, y);
        prev = y;
    }
    EXPECT_NEAR(peak, 0.25f, 0.005f);
    EXPECT_NEAR(rising, 330, 1);
}

TEST(BasicOscillators, PartialZeroStandsStill) {
    for (const char* kind : {"OscA", "OscB", "OscC", "OscD", "OscPM"}) {
        Rig r(kind);
        std::size_t tune =
            std::string_view(kind) == "OscA" ? 6 : (std::string_view(kind) == "OscB" ? 4 : 3);
        r.knob(tune, 3);
        r.knob(0, 0);
        auto v = r.run(50);
        EXPECT_TRUE(std::all_of(v.begin(), v.end(), [&](float x) { return x == v[0]; })) << kind;
    }
}

TEST(BasicOscillators, WaveSelectors) {
    // At a frequency of rate/8 the phase visits 1/8, 2/8, ...; the values show
    // which wave and width each selector value picks.
    struct Case {
        const char* kind;
        Set set;
        std::size_t sample; // 1-based
        float expected;
    };
    const Case cases[] = {
        {"OscA", {Set::knob, 4, 1}, 2, 0.0f},      // triangle at 1/4
        {"OscA", {Set::knob, 4, 3}, 2, -0.25f},    // square low
        {"OscA", {Set::knob, 4, 3}, 6, 0.25f},     // square high
        {"OscA", {Set::knob, 4, 4}, 5, -0.125f},   // pulse 0.5 low at 5/8
        {"OscA", {Set::knob, 4, 4}, 7, 0.375f},    // high for the last quarter
        {"OscA", {Set::knob, 4, 5}, 6, -0.03125f}, // 0.875 pulse still low at 6/8
        {"OscC", {Set::mode, 0, 5}, 6, -0.03125f}, {"OscD", {Set::mode, 0, 4}, 7, 0.375f},
        {"OscB", {Set::knob, 8, 1}, 2, 0.0f},      {"OscB", {Set::knob, 8, 3}, 6, 0.25f},
        {"OscPM", {Set::mode, 0, 1}, 3, -0.125f}, // triangle at 3/8
    };
    for (const Case& c : cases) {
        Rig r(c.kind, 8 * 329.6275634765625f); // f = rate/8 exactly
        apply(r, {c.set});
        r.knob(0, 64);
        auto v = r.run(c.sample);
        EXPECT_NEAR(v.back(), c.expected, 1e-5)
            << c.kind << " value " << c.set.value << " sample " << c.sample;
    }
}

TEST(BasicOscillators, OscBShape) {
    // Pulse with Shape 127: width 0.9999999, high for a vanishing part.
    Rig r("OscB");
    r.knob(8, 3);
    r.knob(6, 127);
    auto v = r.run(2000);
    float loudest = 0;
    for (float x : v)
        loudest = std::max(loudest, std::fabs(x));
    EXPECT_LT(loudest, 0.01f);
    // A negative Shape input with ShapeMod up widens the high part instead.
    Rig w("OscB");
    w.knob(8, 3);
    w.knob(7, 127);
    w.in[4] = -0.125f; // s = -0.5: high for three quarters of the cycle
    int high = 0;
    for (float x : w.run(48000))
        high += x > 0;
    EXPECT_NEAR(high / 48000.0, 0.75, 0.01);
}

TEST(BasicOscillators, SyncRestartsTheCycle) {
    struct Case {
        const char* kind;
        Set wave;
        std::size_t sync;
        float at_edge;    // the sample of the edge
        float next_delta; // next sample minus the edge sample, sign shows the direction
    };
    const Case cases[] = {
        {"OscB", {Set::knob, 8, 0}, 2, 0.0f, +1},
        {"OscC", {Set::mode, 0, 1}, 1, 0.0f, +1},
        {"OscPM", {Set::mode, 0, 0}, 1, 0.0f, +1},
    };
    for (const Case& c : cases) {
        Rig r(c.kind);
        apply(r, {c.wave});
        r.run(37);
        r.in[c.sync] = 1.0f;
        EXPECT_NEAR(r.tick(), c.at_edge, 1e-6) << c.kind;
        float next = r.tick();
        EXPECT_GT(next * c.next_delta, 0.0f) << c.kind;
        // Holding the sync high does not restart again.
        float later = r.tick();
        EXPECT_GT(later, next) << c.kind;
    }
    // The saw restarts at its bottom: the edge sample is the smoothed jump,
    // the next one is one step above -1.
    Rig saw("OscB");
    saw.run(37);
    saw.in[2] = 0.5f;
    saw.tick();
    EXPECT_NEAR(saw.tick(), 0.25 * (2 * e4 / 48000 - 1), 1e-6);
}

TEST(BasicOscillators, NegativeFrequencyRunsBackwards) {
    Rig r("OscB");
    r.knob(5, 127);
    r.in[3] = -0.01f; // -960 Hz of FM against 329.6 Hz
    r.knob(8, 2);
    r.run(3);
    float a = r.tick(), b = r.tick();
    EXPECT_LT(b, a); // the saw falls
    auto rep = r.reports();
    ASSERT_EQ(rep.size(), 3u);
    EXPECT_EQ(rep[1].knob, 0u);
    EXPECT_EQ(rep[1].input, 3u);
    EXPECT_EQ(rep[1].offset, -128.0f);
}

TEST(BasicOscillators, PhaseModulationNeverAccumulates) {
    Rig plain("OscPM"), mod("OscPM");
    mod.knob(4, 127);
    mod.in[2] = 1.0f / 128; // a quarter cycle of offset
    for (int n = 0; n < 300; ++n) {
        float p = plain.tick(), m = mod.tick();
        // The modulated sine is the plain one shifted by a fixed quarter cycle.
        double ph = std::fmod((n + 1) * e4 / 48000.0, 1.0);
        ASSERT_NEAR(p, 0.25 * std::cos(2 * std::numbers::pi * ph), 2e-4);
        ASSERT_NEAR(m, 0.25 * std::cos(2 * std::numbers::pi * (ph + 0.25)), 2e-4);
    }
}

TEST(BasicOscillators, OnOffAndReset) {
    for (const char* kind : {"OscA", "OscB", "OscC", "OscD", "OscPM", "OscDual"}) {
        Rig r(kind), ref(kind);
        std::size_t on = 0;
        for (std::size_t i = 0; i < r.spec.params.size(); ++i)
            if (r.spec.params[i].name == "On")
                on = i;
        r.knob(on, 0);
        for (int n = 0; n < 50; ++n) {
            ASSERT_EQ(r.tick(), 0.0f) << kind;
            ref.tick();
        }
        // The phase ran on while off.
        r.knob(on, 1);
        EXPECT_EQ(r.tick(), ref.tick()) << kind;
        // Reset starts the cycle again.
        r.m->reset();
        Rig fresh(kind);
        EXPECT_EQ(r.tick(), fresh.tick()) << kind;
    }
}

TEST(OscDual, SubOctaveSquare) {
    Rig r("OscDual");
    r.knob(5, 0);   // SqrLevel
    r.knob(9, 127); // SubLevel
    r.knob(2, 0);
    auto v = r.run(48000);
    int rising = 0;
    float peak = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        rising += v[i - 1] <= 0 && v[i] > 0;
        peak = std::max(peak, std::fabs(v[i]));
    }
    EXPECT_NEAR(rising, 165, 1); // half of 329.6 Hz
    EXPECT_NEAR(peak, 0.25f, 1e-3f);
    // Soft square: rounded edges, peak towards 0.5 * SubLevel.
    r.knob(13, 1);
    float soft_peak = 0;
    for (float x : r.run(48000))
        soft_peak = std::max(soft_peak, std::fabs(x));
    EXPECT_GT(soft_peak, 0.45f);
    EXPECT_LE(soft_peak, 0.5f);
}

TEST(OscDual, SquareWidthAndSawPhase) {
    // Square alone: high for half the cycle by default, for (1 + w)/2 with SqrPW.
    struct Case {
        float sqr_pw;
        double high;
    };
    for (Case c : {Case{0, 0.5}, Case{64, 0.75}}) {
        Rig r("OscDual");
        r.knob(11, c.sqr_pw);
        int high = 0;
        for (float x : r.run(48000))
            high += x > 0.1f;
        EXPECT_NEAR(high / 48000.0, c.high, 0.01) << c.sqr_pw;
    }
    // SawPhase 64 puts the saw in phase with the square: their tops meet and
    // the sum peaks near 0.5; the default half-cycle offset keeps it near 0.25.
    Rig in_phase("OscDual"), opposed("OscDual");
    for (Rig* r : {&in_phase, &opposed}) {
        r->knob(7, 127);
        r->knob(2, 0);
    }
    in_phase.knob(8, 64);
    float a = 0, b = 0;
    for (int n = 0; n < 4800; ++n) {
        a = std::max(a, in_phase.tick());
        b = std::max(b, opposed.tick());
    }
    EXPECT_GT(a, 0.45f);
    EXPECT_LT(b, 0.3f);
}

TEST(OscMaster, PitchOut) {
    struct Case {
        float coarse, fine, pitch_mod;
        float in0, in1, key;
        bool kbt;
        float expected;
    };
    const Case cases[] = {
        {64, 64, 0, 0, 0, 0.1f, false, 0.0f},    {64, 64, 0, 0, 0, 0.1f, true, 0.1f},
        {76, 64, 0, 0, 0, 0, true, 12.0f / 256}, {64, 127, 0, 0, 0, 0, true, 63.0f / 128 / 256},
        {64, 64, 127, 0, 0.25f, 0, true, 0.25f}, {127, 127, 127, 1, 1, 1, true, 0.99999988f},
        {0, 0, 127, -1, -1, -1, true, -1.0f},
    };
    for (const Case& c : cases) {
        Rig r("OscMaster");
        r.knob(0, c.coarse);
        r.knob(1, c.fine);
        r.knob(4, c.pitch_mod);
        r.knob(2, c.kbt);
        r.in = {c.in0, c.in1};
        r.ctx.pitch = c.key;
        EXPECT_NEAR(r.tick(), c.expected, 1e-7) << c.coarse << " " << c.fine;
    }
    // TuneMode is accepted and changes nothing.
    Rig a("OscMaster"), b("OscMaster");
    b.knob(3, 2);
    EXPECT_EQ(a.tick(), b.tick());
}

TEST(BasicOscillators, KnobMoves) {
    struct Case {
        const char* kind;
        std::vector<std::pair<std::size_t, float>> inputs;
        std::vector<std::pair<std::size_t, float>> knobs;
        std::vector<legacy_test::Report> expected;
    };
    auto fm_st = [](double f0, double fm) { return float(12 * std::log2((f0 + fm) / f0)); };
    const float a64 = 0.01f * 64 / 127 + 0.99f * std::pow(64.0f / 127, 3.0f);
    const Case cases[] = {
        {"OscA", {{1, 0.5f}}, {{3, 127}}, {{0, 1, 128}}},
        {"OscB",
         {{1, 0.5f}, {3, 0.001f}, {4, 0.25f}},
         {{3, 64}, {5, 127}, {7, 64}},
         {{0, 1, 128 * a64}, {0, 3, fm_st(e4 * std::exp2(128 * a64 / 12), 96)}, {6, 4, 64}}},
        {"OscC", {{0, -0.5f}, {2, 0}}, {{7, 127}}, {{0, 0, -128}, {0, 2, 0}}},
        {"OscPM", {{0, 1}}, {{6, 127}}, {{0, 0, 256}}},
        {"OscD", {{0, 1}}, {}, {}},
        {"OscDual",
         {{1, 1}, {3, 0.5f}, {4, 0.25f}},
         {{3, 127}, {6, 64}, {12, 127}},
         {{0, 1, 256}, {11, 3, 128}, {8, 4, 64}}},
        {"OscMaster", {{1, -1}}, {{4, 127}}, {{0, 1, -256}}},
    };
    for (const Case& c : cases) {
        Rig r(c.kind);
        r.knob(2, 0);
        for (auto [k, v] : c.knobs)
            r.knob(k, v);
        for (auto [i, v] : c.inputs)
            r.in[i] = v;
        auto got = r.reports();
        ASSERT_EQ(got.size(), c.expected.size()) << c.kind;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].knob, c.expected[i].knob) << c.kind << " report " << i;
            EXPECT_EQ(got[i].input, c.expected[i].input) << c.kind << " report " << i;
            EXPECT_NEAR(got[i].offset, c.expected[i].offset, 1e-3) << c.kind << " report " << i;
        }
    }
}

} // namespace
