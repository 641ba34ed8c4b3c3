// Envelopes, LFO, slew, noise, logic, sample and hold, random router, quantizer.

#include "rig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using kel_rig::Rig;

namespace {

constexpr float sr = 48000.0f;

// --- ADSR ------------------------------------------------------------------

Rig linear_adsr(float mode = 0.0f) {
    Rig r("kel/ADSR", sr);
    r.knob("Attack", 0.01f).knob("Decay", 0.01f).knob("Release", 0.01f);
    r.knob("Sustain", 0.5f).knob("Curve", 0.0f).knob("KB", 0.0f).knob("Mode", mode);
    return r;
}

TEST(KelAdsr, LinearSegmentsAndEndOfCycle) {
    Rig r = linear_adsr();
    r.input("Gate") = 10.0f;
    auto env = r.run(960, "Env"); // 480 samples of attack, 480 of decay
    EXPECT_NEAR(env[239], 5.0f, 0.03f);
    EXPECT_NEAR(env[479], 10.0f, 1e-3f);
    EXPECT_NEAR(env[719], 7.5f, 0.03f);
    EXPECT_NEAR(env[959], 5.0f, 1e-3f);
    EXPECT_NEAR(r.run(100, "Env").back(), 5.0f, 1e-6f); // sustain
    EXPECT_NEAR(r.output("Inv"), 5.0f, 1e-6f);

    r.knob("Sustain", 0.2f); // sustain follows the knob
    r.tick();
    EXPECT_NEAR(r.output("Env"), 2.0f, 1e-6f);

    r.input("Gate") = 0.0f;
    auto rel = r.run(480, "Env");
    EXPECT_NEAR(rel[239], 1.0f, 0.03f);
    EXPECT_EQ(r.output("EOC"), 10.0f); // release ended on the last sample
    EXPECT_EQ(r.run(47, "EOC").back(), 10.0f);
    EXPECT_EQ(r.run(1, "EOC").back(), 0.0f); // 48 samples in all
}

TEST(KelAdsr, RetrigInReleaseStartsFromTheCurrentLevel) {
    Rig r = linear_adsr();
    r.input("Gate") = 10.0f;
    r.run(1200, "Env");
    r.input("Gate") = 0.0f;
    r.run(240, "Env"); // halfway down: 2.5 V
    r.input("Gate") = 10.0f;
    r.tick();
    EXPECT_GT(r.output("Env"), 2.4f);
    EXPECT_LT(r.output("Env"), 2.6f);
}

TEST(KelAdsr, Modes) {
    struct Case {
        const char* name;
        float mode;
        int gate_samples;
        int total;
        float want_end;
        int eocs;
    };
    const Case cases[] = {
        // A short gate in AD still plays the whole decay.
        {"AD short gate", 1.0f, 10, 2000, 0.0f, 1},
        // ADSR lets go after a short gate: release from where it got to.
        {"ADSR short gate", 0.0f, 10, 2000, 0.0f, 1},
        // Loop cycles while held (attack + decay = 960 samples per cycle) ...
        {"Loop held", 2.0f, 5000, 5000, -1.0f, 5},
        // ... and ends with a release when let go.
        {"Loop released", 2.0f, 1500, 3000, 0.0f, 2},
        // An unknown mode acts as ADSR.
        {"mode 7", 7.0f, 3000, 3000, 5.0f, 0},
    };
    for (const Case& c : cases) {
        Rig r = linear_adsr();
        r.m->set_param(7, c.mode); // raw, to reach values past the last choice
        int eocs = 0;
        float last_eoc = 0.0f;
        for (int i = 0; i < c.total; ++i) {
            r.input("Gate") = i < c.gate_samples ? 10.0f : 0.0f;
            r.tick();
            if (r.output("EOC") > 0.0f && last_eoc == 0.0f)
                ++eocs;
            last_eoc = r.output("EOC");
        }
        EXPECT_EQ(eocs, c.eocs) << c.name;
        if (c.want_end >= 0.0f) {
            EXPECT_NEAR(r.output("Env"), c.want_end, 1e-3f) << c.name;
        }
    }
}

TEST(KelAdsr, KeyboardGateAndVelocity) {
    Rig r("kel/ADSR", sr);
    r.knob("Velocity", 1.0f).knob("Attack", 0.0005f);
    r.ctx.gate = 1.0f;
    r.ctx.velocity = 0.5f;
    r.run(48, "Env");
    EXPECT_NEAR(r.output("Env") + r.output("Inv"), 5.0f, 1e-5f); // 10 V x velocity
    EXPECT_GT(r.output("Env"), 4.0f);

    Rig off("kel/ADSR", sr);
    off.knob("KB", 0.0f);
    off.ctx.gate = 1.0f;
    EXPECT_EQ(off.run(100, "Env").back(), 0.0f);
}

TEST(KelAdsr, CurveBendsTheAttack) {
    // Positive curve rises fast first; negative slow first; the end is the same.
    const std::pair<float, bool> cases[] = {{1.0f, true}, {-1.0f, false}};
    for (auto [curve, above] : cases) {
        Rig r = linear_adsr();
        r.knob("Curve", curve);
        r.input("Gate") = 10.0f;
        auto env = r.run(480, "Env");
        EXPECT_EQ(env[239] > 5.0f, above) << curve;
        EXPECT_NEAR(env[479], 10.0f, 1e-3f) << curve;
    }
}

// --- LFO -------------------------------------------------------------------

TEST(KelLfo, ShapesAtFixedPhases) {
    struct Case {
        float degrees;
        float sine, tri, saw, square;
    };
    const Case cases[] = {
        {0.0f, 0.0f, -5.0f, -5.0f, 5.0f},
        {90.0f, 5.0f, 0.0f, -2.5f, 5.0f},
        {180.0f, 0.0f, 5.0f, 0.0f, -5.0f},
        {270.0f, -5.0f, 0.0f, 2.5f, -5.0f},
    };
    for (bool uni : {false, true}) {
        for (const Case& c : cases) {
            Rig r("kel/LFO", sr);
            r.knob("Rate", 0.01f).knob("Phase", c.degrees).knob("Range", uni ? 1.0f : 0.0f);
            r.tick();
            const float add = uni ? 5.0f : 0.0f;
            EXPECT_NEAR(r.output("Sine"), c.sine + add, 1e-3f) << c.degrees;
            EXPECT_NEAR(r.output("Tri"), c.tri + add, 1e-3f) << c.degrees;
            EXPECT_NEAR(r.output("Saw"), c.saw + add, 1e-3f) << c.degrees;
            EXPECT_NEAR(r.output("Square"), c.square + add, 1e-3f) << c.degrees;
        }
    }
}

TEST(KelLfo, FreeRateKeyTrackingAndRateInput) {
    struct Case {
        float rate, kbt, rate_in, note;
        float cycles_per_second;
    };
    const Case cases[] = {
        {2.0f, 0.0f, 0.0f, 60.0f, 2.0f},
        {2.0f, 0.0f, 1.0f, 60.0f, 4.0f}, // one octave up from the input
        {2.0f, 1.0f, 0.0f, 72.0f, 4.0f}, // full tracking, one octave over C4
        {2.0f, 0.5f, 0.0f, 84.0f, 4.0f}, // half tracking of two octaves
    };
    for (const Case& c : cases) {
        Rig r("kel/LFO", sr);
        r.knob("Rate", c.rate).knob("KBT", c.kbt);
        r.input("Rate") = c.rate_in;
        r.ctx.pitch = kel_rig::legacy_pitch(c.note);
        auto saw = r.run(static_cast<std::size_t>(sr), "Saw");
        int wraps = 0;
        for (std::size_t i = 1; i < saw.size(); ++i)
            wraps += saw[i] < saw[i - 1] ? 1 : 0;
        EXPECT_NEAR(wraps, c.cycles_per_second, 1.0) << c.rate << " " << c.note;
    }
}

TEST(KelLfo, SyncedFollowsTheBeatAndHoldsWhenStopped) {
    Rig r("kel/LFO", sr);
    r.knob("Sync", 1.0f).knob("Division", 5.0f); // one cycle per beat
    r.ctx.beat = 0.25;
    r.tick();
    EXPECT_NEAR(r.output("Sine"), 5.0f, 1e-3f);

    r.ctx.running = false;
    r.ctx.beat = 0.5;
    r.tick();
    EXPECT_NEAR(r.output("Sine"), 5.0f, 1e-3f); // holds

    // A reset while synced and running is overridden by the beat at the next sample.
    r.ctx.running = true;
    r.ctx.beat = 0.25;
    r.input("Reset") = 10.0f;
    r.tick();
    EXPECT_NEAR(r.output("Saw"), -5.0f, 1e-3f);
    r.tick();
    EXPECT_NEAR(r.output("Sine"), 5.0f, 1e-2f);
}

TEST(KelLfo, RandomOutputsChangeOnWrapsAndKeyRetrigger) {
    Rig r("kel/LFO", sr);
    r.m->seed(7);
    r.knob("Rate", 100.0f).knob("Retrig", 1.0f);
    r.tick();
    const float held = r.output("S&H");
    EXPECT_EQ(r.output("Smooth"), held); // current and previous start equal
    auto sh = r.run(400, "S&H");         // 480 samples per cycle
    EXPECT_TRUE(std::all_of(sh.begin(), sh.end(), [&](float v) { return v == held; }));
    r.run(100, "S&H");
    EXPECT_NE(r.output("S&H"), held); // wrapped once
    EXPECT_LE(std::fabs(r.output("S&H")), 5.0f);

    // A key going down restarts the cycle and draws.
    const float before = r.output("S&H");
    r.ctx.gate = 1.0f;
    r.tick();
    EXPECT_NEAR(r.output("Saw"), -5.0f, 1e-4f);
    EXPECT_NE(r.output("S&H"), before);
}

// --- Slew ------------------------------------------------------------------

TEST(KelSlew, LinearExponentialAndInstant) {
    struct Case {
        const char* name;
        float rise, fall, shape, from, to;
        int samples;
        float want, tol;
    };
    const Case cases[] = {
        {"linear rise, 10 V in 10 ms", 0.01f, 1.0f, 0.0f, 0.0f, 10.0f, 240, 5.0f, 1e-3f},
        {"linear fall uses Fall", 1.0f, 0.02f, 0.0f, 10.0f, 0.0f, 240, 7.5f, 1e-3f},
        {"zero time jumps", 0.0f, 0.0f, 0.0f, 0.0f, 3.0f, 1, 3.0f, 0.0f},
        // exp(-4) of the way left after t seconds.
        {"exponential", 0.01f, 0.01f, 1.0f, 0.0f, 10.0f, 480, 10.0f * (1.0f - std::exp(-4.0f)),
         2e-3f},
    };
    for (const Case& c : cases) {
        Rig r("kel/Slew", sr);
        r.knob("Rise", 0.0f).knob("Fall", 0.0f);
        r.input("In") = c.from;
        r.tick();
        r.knob("Rise", c.rise).knob("Fall", c.fall).knob("Shape", c.shape);
        r.input("In") = c.to;
        EXPECT_NEAR(r.run(static_cast<std::size_t>(c.samples), "Out").back(), c.want, c.tol)
            << c.name;
    }
}

// --- Noise -----------------------------------------------------------------

TEST(KelNoise, RangesAndSeeds) {
    Rig a("kel/Noise", sr), b("kel/Noise", sr), c("kel/Noise", sr);
    a.m->seed(1);
    b.m->seed(1);
    c.m->seed(2);
    float white = 0.0f, brown = 0.0f;
    bool differ = false;
    for (int i = 0; i < 200000; ++i) {
        a.tick();
        b.tick();
        c.tick();
        ASSERT_EQ(a.out, b.out);
        differ = differ || a.out[0] != c.out[0];
        white = std::max(white, std::fabs(a.output("White")));
        brown = std::max(brown, std::fabs(a.output("Brown")));
        ASSERT_LT(std::fabs(a.output("Pink")), 20.0f);
    }
    EXPECT_TRUE(differ);
    EXPECT_LE(white, 5.0f);
    EXPECT_GT(white, 4.9f);
    EXPECT_LE(brown, 5.0f + 1e-5f);
}

// --- Logic -----------------------------------------------------------------

TEST(KelLogic, TruthTableThroughSchmittTriggers) {
    struct Case {
        float a, b;
        float and_, or_, xor_, not_a;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0, 0, 0, 10},    {10.0f, 0.0f, 0, 10, 10, 0}, {0.0f, 10.0f, 0, 10, 10, 10},
        {10.0f, 10.0f, 10, 10, 0, 0}, {0.7f, 1.0f, 0, 10, 10, 10}, // 0.7 V is not high
    };
    for (const Case& c : cases) {
        Rig r("kel/Logic", sr);
        r.input("A") = c.a;
        r.input("B") = c.b;
        r.tick();
        EXPECT_EQ(r.output("AND"), c.and_) << c.a << " " << c.b;
        EXPECT_EQ(r.output("OR"), c.or_) << c.a << " " << c.b;
        EXPECT_EQ(r.output("XOR"), c.xor_) << c.a << " " << c.b;
        EXPECT_EQ(r.output("NOT A"), c.not_a) << c.a << " " << c.b;
    }
}

// --- S&H -------------------------------------------------------------------

TEST(KelSampleHold, SamplesOnEdgesAndTracksWhileHigh) {
    Rig r("kel/S&H", sr);
    r.connect({"In"});
    r.input("In") = 3.0f;
    r.input("Trig") = 10.0f;
    r.tick();
    EXPECT_EQ(r.output("Out"), 3.0f);
    r.input("In") = 4.0f;
    r.tick();
    EXPECT_EQ(r.output("Out"), 3.0f); // no new edge

    r.knob("Mode", 1.0f); // track while high
    r.tick();
    EXPECT_EQ(r.output("Out"), 4.0f);
    r.input("Trig") = 0.0f;
    r.input("In") = 5.0f;
    r.tick();
    EXPECT_EQ(r.output("Out"), 4.0f);
}

TEST(KelSampleHold, UnpatchedSamplesItsOwnNoise) {
    Rig r("kel/S&H", sr);
    r.m->seed(3);
    r.knob("Mode", 1.0f);
    r.input("Trig") = 10.0f;
    auto v = r.run(1000, "Out");
    std::sort(v.begin(), v.end());
    EXPECT_GE(v.front(), -5.0f);
    EXPECT_LE(v.back(), 5.0f);
    EXPECT_GT(v.back() - v.front(), 8.0f);
    EXPECT_EQ(std::unique(v.begin(), v.end()), v.end()); // a new value every sample
}

// --- Bernoulli ---------------------------------------------------------------

TEST(KelBernoulli, ProbabilityRoutesTriggers) {
    struct Case {
        float prob;
        int want_b_min, want_b_max; // of 200 triggers
    };
    const Case cases[] = {{0.0f, 0, 0}, {1.0f, 200, 200}, {0.5f, 70, 130}};
    for (const Case& c : cases) {
        Rig r("kel/Bernoulli", sr);
        r.m->seed(11);
        r.knob("Prob", c.prob);
        int to_b = 0;
        for (int i = 0; i < 200; ++i) {
            r.input("Trig") = 6.0f;
            r.tick();
            EXPECT_EQ(r.output("A") + r.output("B"), 6.0f); // carries the trigger's voltage
            to_b += r.output("B") > 0.0f ? 1 : 0;
            r.input("Trig") = 0.0f;
            r.tick();
            EXPECT_EQ(r.output("A") + r.output("B"), 0.0f);
        }
        EXPECT_GE(to_b, c.want_b_min) << c.prob;
        EXPECT_LE(to_b, c.want_b_max) << c.prob;
    }
}

TEST(KelBernoulli, LatchHoldsTheOutcomeAtTenVolts) {
    Rig r("kel/Bernoulli", sr);
    r.knob("Prob", 1.0f).knob("Mode", 1.0f);
    r.input("Trig") = 1.0f; // a weak trigger still gives 10 V when latched
    r.tick();
    r.input("Trig") = 0.0f;
    r.run(10, "B");
    EXPECT_EQ(r.output("B"), 10.0f);
    EXPECT_EQ(r.output("A"), 0.0f);
}

// --- Quantizer -------------------------------------------------------------

TEST(KelQuantizer, NearestDegree) {
    struct Case {
        float scale, root, transpose, in_semitones, want_semitones;
    };
    const Case cases[] = {
        {1, 0, 0, 1.0f, 0.0f},    // Major: C# ties between C and D, goes down
        {1, 0, 0, 11.6f, 12.0f},  // the next octave's root is nearer than B
        {1, 0, 0, 5.4f, 5.0f},    // F
        {1, 0, 0, -0.4f, 0.0f},   // below C4 wraps into the octave under it
        {1, 0, 0, -1.4f, -1.0f},  // B3
        {0, 0, 0, 3.4f, 3.0f},    // Chromatic
        {11, 9, 0, 10.9f, 12.0f}, // A minor pentatonic: 1.9 above A is nearer C (3) than A
        {1, 2, 0, 3.0f, 2.0f},    // D major: D# ties between D and E, goes down
        {1, 0, 12, 4.2f, 16.0f},  // transposed an octave
        {13, 0, 0, 3.0f, 2.0f},   // Whole tone ties go down
        {99, 0, 0, 3.0f, 2.0f},   // past the last scale reads as Whole tone
    };
    for (const Case& c : cases) {
        Rig r("kel/Quantizer", sr);
        r.m->set_param(0, c.scale);
        r.knob("Root", c.root).knob("Transpose", c.transpose);
        r.input("In") = c.in_semitones / 12.0f;
        r.tick();
        EXPECT_NEAR(r.output("Out") * 12.0f, c.want_semitones, 1e-4f)
            << c.scale << " " << c.root << " " << c.in_semitones;
    }
}

TEST(KelQuantizer, TriggersOnlyOnNoteChanges) {
    Rig r("kel/Quantizer", sr);
    r.input("In") = 0.0f;
    EXPECT_EQ(r.run(48, "Trig").back(), 10.0f); // the first sample always triggers
    EXPECT_EQ(r.run(1, "Trig").back(), 0.0f);
    r.input("In") = 0.1f / 12.0f; // same note
    EXPECT_EQ(r.run(10, "Trig").back(), 0.0f);
    r.input("In") = 2.0f / 12.0f;
    EXPECT_EQ(r.run(1, "Trig").back(), 10.0f);
}

} // namespace
