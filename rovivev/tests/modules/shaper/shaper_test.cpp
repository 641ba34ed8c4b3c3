/*
 * Drives the wave-shaping modules one sample at a time and compares their output with values
 * worked out by hand. A test makes a Rig for a kind name, sets knobs by index, writes the signal
 * to in[0] and, where the kind has a second input, modulation to in[1], then calls tick or run.
 * Most kinds are checked from tables that share one loop. Overdrive needs tests of its own,
 * because its filters keep state between samples: there the number of ticks and the calls to reset
 * are part of what is checked.
 */
#include "modules/legacy_rig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using legacy_test::Rig;

namespace {

// This is 1 - 2^-23, or 8388607/8388608: the largest value below 1 on a grid of 2^-23 steps. The
// range is lopsided, so a clipped signal ends at exactly -1 below but one step short of 1 above.
constexpr float top = 0.99999988f;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
using Knobs = std::vector<std::pair<std::size_t, float>>;

struct Case {
    const char* kind;
    Knobs knobs; // stored knob values
    float x, mod;
    float expected;
    // At 0, EXPECT_NEAR demands exact equality. Rows raise it only where the expected decimal
    // can't be hit exactly in float arithmetic.
    float tolerance = 0.0f;
};

// Traced rows: Clip with knob 0 at 127 and mod 0.125 moves the Clip knob by 64, so the limit is
// (128 - 64)/512 = 0.125. shpExp at full amount turns -0.1 into -4 * 0.01 = -0.04, and at knob 64,
// half way, 0.1 becomes 0.1 + 0.5 * (0.04 - 0.1) = 0.07. saturate follows 0.25 * (1 - (1 - 4x)^3),
// so 0.1 leaves 1 - 0.4 = 0.6 to be cubed, and inputs from 0.25 upwards stay at 0.25.
TEST(Shapers, TransferCurves) {
    const Case cases[] = {
        // Clip: c0 = (128 - Clip)/512, at least 1/128; Shape clips the bottom too.
        {"Clip", {}, 0.5f, 0, 0.25f},
        {"Clip", {}, -0.9f, 0, -0.9f},
        {"Clip", {{2, 1}}, -0.9f, 0, -0.25f},
        {"Clip", {{1, 127}}, 0.5f, 0, 1.0f / 128},
        {"Clip", {{1, 127}}, -5.0f, 0, -1.0f},
        {"Clip", {{1, 127}, {2, 1}}, -5.0f, 0, -1.0f / 128},
        {"Clip", {{0, 127}}, 0.5f, 0.125f, 0.125f},
        {"Clip", {}, nan, 0, 0.25f},
        {"Clip", {{2, 1}}, nan, 0, 0.25f},
        // Rect
        {"Rect", {}, -0.5f, 0, 0.0f},
        {"Rect", {}, 0.5f, 0, 0.5f},
        {"Rect", {{0, 1}}, 0.5f, 0, 0.0f},
        {"Rect", {{0, 1}}, -0.5f, 0, -0.5f},
        {"Rect", {{0, 2}}, -0.5f, 0, 0.5f},
        {"Rect", {{0, 3}}, 0.5f, 0, -0.5f},
        {"Rect", {{0, 2}}, -3.0f, 0, 1.0f},
        {"Rect", {{0, 2}}, 3.0f, 0, top},
        // shpExp: x + a (sign(x) 4^(n-1) min(|x|^n, top) - x)
        {"shpExp", {}, 0.3f, 0, 0.3f},
        {"shpExp", {}, 2.0f, 0, top},
        {"shpExp", {{0, 127}}, 0.25f, 0, 0.25f},
        {"shpExp", {{0, 127}}, 0.5f, 0, top},
        {"shpExp", {{0, 127}}, -0.1f, 0, -0.04f, 1e-7f},
        {"shpExp", {{0, 127}, {3, 1}}, 0.25f, 0, 0.25f},
        {"shpExp", {{0, 127}, {3, 3}}, -0.25f, 0, -0.25f},
        {"shpExp", {{0, 64}}, 0.1f, 0, 0.07f, 1e-7f},
        {"shpExp", {{1, 127}}, 0.1f, 0.125f, 0.07f, 1e-7f},
        {"shpExp", {{1, 127}}, 0.1f, 1.0f, 0.04f, 1e-7f},
        // saturate
        {"saturate", {}, 0.1f, 0, 0.1f, 1e-7f},
        {"saturate", {}, 0.6f, 0, 0.6f, 1e-7f},
        {"saturate", {{0, 127}}, 0.1f, 0, 0.25f * (1 - 0.6f * 0.6f * 0.6f), 1e-7f},
        {"saturate", {{0, 127}}, 0.8f, 0, 0.25f},
        {"saturate", {{0, 127}}, -2.0f, 0, -0.25f},
        {"saturate", {{0, 127}, {3, 3}}, 0.1f, 0, 0.25f * (1 - std::pow(0.6f, 9.0f)), 1e-7f},
        {"saturate", {{1, 127}}, -0.1f, 0.25f, -0.25f * (1 - 0.6f * 0.6f * 0.6f), 1e-7f},
        // WaveWrap: G0 = 1 + WrapGain * 127/256
        {"WaveWrap", {}, 0.5f, 0, 0.5f},
        {"WaveWrap", {{1, 127}}, 0.01f, 0, 0.16f, 1e-6f},
        {"WaveWrap", {{1, 127}}, 0.03f, 0, 0.02f, 1e-6f},
        {"WaveWrap", {{1, 127}}, -0.03f, 0, -0.02f, 1e-6f},
        {"WaveWrap", {{0, 127}}, 0.01f, 0.25f, 0.16f, 1e-6f},  // G = 1 + 64 - capped at 64
        {"WaveWrap", {{1, 127}, {0, 127}}, 0.5f, -1.0f, 0.5f}, // G = 1 at the bottom
        // shpStatic in Q23
        {"shpStatic", {{0, 2}}, -0.5f, 0, -1.0f},
        {"shpStatic", {{0, 3}}, 0.5f, 0, top},
        {"shpStatic", {{0, 0}}, 0.25f, 0, 0.24999988f}, // the cubic term falls one step short
        {"shpStatic", {{0, 0}}, 0.26f, 0, 0.25f},
        {"shpStatic", {{0, 0}}, -0.3f, 0, -0.25f},
        {"shpStatic", {{0, 0}}, 0.9f, 0, 0.25f},
        {"shpStatic", {{0, 1}}, -0.25f, 0, -0.25f},
        {"shpStatic", {{0, 1}}, 5.0f, 0, 0.25f},
        {"shpStatic", {{0, 1}}, 0.125f, 0, 0.1875f},
        {"shpStatic", {{0, 0}}, 0.125f, 0, 1835007.0f / 8388608.0f},
        {"shpStatic", {{0, 0}}, -0.125f, 0, -0.21875f},
        {"shpStatic", {{0, 2}}, 0.25f, 0, 0.25f},
        {"shpStatic", {{0, 2}}, -0.25f, 0, -0.25f},
        {"shpStatic", {}, nan, 0, 0.0f},
        // Overdrive at Drive 0 passes its input.
        {"Overdrive", {}, 0.3f, 0, 0.3f},
        {"Overdrive", {{3, 3}}, -0.3f, 0, -0.3f},
    };
    for (const Case& c : cases) {
        // A new Rig for each row keeps knobs and filter state of one row out of the next.
        Rig r(c.kind);
        for (auto [k, v] : c.knobs)
            r.knob(k, v);
        r.in[0] = c.x;
        // Rect and other kinds without modulation may have a single input, so writing in[1]
        // unasked could run past the end.
        if (r.in.size() > 1)
            r.in[1] = c.mod;
        EXPECT_NEAR(r.tick(), c.expected, c.tolerance) << c.kind << " x " << c.x;
    }
}

// Switched off, a shaper must drop its curve but not always its output range: five kinds still
// clip, shpStatic also rounds to its grid, and Overdrive lets even -3 and 2 through untouched.
TEST(Shapers, OffPassesTheInput) {
    enum Pass { clipped, on_the_q23_grid, unchanged };
    struct Off {
        const char* kind;
        // Index of the on/off knob, which sits at a different place from kind to kind.
        std::size_t on;
        Pass pass;
    };
    for (Off o : {Off{"Clip", 3, clipped}, Off{"Rect", 1, clipped}, Off{"shpExp", 2, clipped},
                  Off{"saturate", 2, clipped}, Off{"WaveWrap", 2, clipped},
                  Off{"shpStatic", 1, on_the_q23_grid}, Off{"Overdrive", 2, unchanged}}) {
        // Two values lie inside the range and two beyond it, one of each sign, so that clipping
        // and plain passing are both seen.
        for (float x : {-3.0f, -0.3f, 0.7f, 2.0f}) {
            Rig r(o.kind);
            // For shpExp and saturate knob 0 is the amount. At 127 the curve would bend 0.7
            // visibly, so a switch that had no effect could not go unnoticed.
            r.knob(0, 127);
            r.knob(o.on, 0);
            r.in[0] = x;
            // Gives -1 for -3 and top for 2, and leaves -0.3 and 0.7 alone.
            float c = std::fmin(std::fmax(x, -1.0f), top);
            float expected = o.pass == unchanged ? x
                             : o.pass == clipped
                                 ? c
                                 : float(std::round(double(c) * 8388608.0) / 8388608.0);
            // The comparison is exact, so rounding matters: 0.7f is 11744051/2^24, which is
            // 5872025.5 steps of 2^-23. std::round takes the half away from zero, to 5872026, and
            // shpStatic has to agree.
            EXPECT_EQ(r.tick(), expected) << o.kind << " " << x;
        }
    }
    // Rect type 3 turns +0 into -0.
    Rig r("Rect");
    r.knob(0, 3);
    r.in[0] = 0.0f;
    // EXPECT_EQ would treat -0 and +0 as equal, so the sign bit is read instead.
    EXPECT_TRUE(std::signbit(r.tick()));
}

// A selector value past the last choice has to act as the last choice, and a negative one as
// choice 0. Rig a holds the last choice, b the stray value and zero the first choice.
TEST(Shapers, SelectorsBeyondTheirChoices) {
    struct Sel {
        const char* kind;
        std::size_t knob;
        float last;
        float x;
        int main; // the knob set to 127 so that the curve acts, or -1
    };
    for (Sel s : {Sel{"Rect", 0, 3, 0.4f, -1}, Sel{"shpExp", 3, 3, 0.2f, 0},
                  Sel{"saturate", 3, 3, 0.05f, 0}, Sel{"shpStatic", 0, 3, 0.3f, -1},
                  Sel{"Overdrive", 3, 3, 0.3f, 1}}) {
        Rig a(s.kind), b(s.kind), zero(s.kind);
        a.knob(s.knob, s.last);
        // The stray value goes straight to the module's set_param, so it is the module that has to
        // limit it.
        b.m->set_param(s.knob, 40.0f);
        zero.knob(s.knob, 0);
        for (Rig* r : {&a, &b, &zero}) {
            if (s.main >= 0)
                r->knob(std::size_t(s.main), 127);
            r->in[0] = s.x;
        }
        // Twenty samples instead of one, because Overdrive's state could let a difference show up
        // only later.
        for (int n = 0; n < 20; ++n)
            ASSERT_EQ(a.tick(), b.tick()) << s.kind;
        b.m->set_param(s.knob, -5.0f);
        // zero has not ticked yet, so b has to return to its starting state before the two can
        // match. The knob in main must survive the reset, or b's curve would no longer act.
        b.m->reset();
        EXPECT_EQ(zero.tick(), b.tick()) << s.kind;
    }
}

TEST(Overdrive, FilterAndDrive) {
    // At full drive a constant input decays to 0 behind the DC blocker.
    Rig r("Overdrive");
    r.knob(1, 127);
    r.in[0] = 0.1f;
    auto y = r.run(96000);
    // An early sample has to be loud; otherwise a module that is silent from the start would pass
    // the decay check below.
    EXPECT_GT(std::fabs(y[10]), 0.05f);
    EXPECT_LT(std::fabs(y.back()), 1e-3f);
    // Without asymmetry the curve is odd; with it (Shape 0) it is not.
    for (float shape : {1.0f, 0.0f}) {
        Rig pos("Overdrive"), neg("Overdrive");
        for (Rig* q : {&pos, &neg}) {
            q->knob(1, 100);
            q->knob(4, shape);
        }
        pos.in[0] = 0.05f;
        neg.in[0] = -0.05f;
        // Only the last of the 50 samples is kept, after both rigs have run the same number of
        // steps with mirrored input.
        float p = 0, n = 0;
        for (int i = 0; i < 50; ++i) {
            p = pos.tick();
            n = neg.tick();
        }
        // An odd curve gives p = -n, so p + n measures the asymmetry: about 0 for shape 1 and
        // clearly away from 0 for shape 0.
        if (shape == 1.0f)
            EXPECT_FLOAT_EQ(p, -n);
        else
            EXPECT_GT(std::fabs(p + n), 1e-3f);
    }
    // Off still runs the filters; reset clears them.
    Rig off("Overdrive"), fresh("Overdrive");
    off.knob(2, 0);
    off.knob(1, 127);
    fresh.knob(1, 127);
    off.in[0] = fresh.in[0] = 0.5f;
    // Both rigs get the same 500 samples, one switched off and one on. Their next outputs can be
    // exactly equal only if the switched-off one kept its filters moving on the same signal.
    off.run(500);
    off.knob(2, 1);
    fresh.run(500);
    EXPECT_EQ(off.tick(), fresh.tick());
    off.m->reset();
    Rig again("Overdrive");
    again.knob(1, 127);
    again.in[0] = 0.5f;
    // After reset the used module must give the first sample of one that has never run, with the
    // same drive and input.
    EXPECT_EQ(off.tick(), again.tick());
    // Type 3 feeds the shaped value back into its input by 0.375 D.
    Rig t3("Overdrive"), t3_nodrive("Overdrive");
    t3.knob(3, 3);
    t3.knob(1, 127);
    t3_nodrive.knob(3, 3);
    for (Rig* q : {&t3, &t3_nodrive})
        q->in[0] = 0.2f;
    EXPECT_NE(t3.run(20), t3_nodrive.run(20));
}

// Modulation is reported as a shift of the knob it acts on, in that knob's own units. At depth 127
// a Mod of 0.25 moves most of these knobs by 512 * 0.25 = 128. WaveWrap adds 64 to its gain
// instead, and one knob step there is worth 127/256, which makes 64 * 256/127, about 129 steps.
TEST(Shapers, KnobMoves) {
    struct Move {
        const char* kind;
        std::size_t depth_knob;
        std::size_t knob;
        float offset; // for depth 127 and Mod 0.25
    };
    for (Move m : {Move{"Clip", 0, 1, 128}, Move{"shpExp", 1, 0, 128}, Move{"saturate", 1, 0, 128},
                   Move{"WaveWrap", 0, 1, 64 * 256.0f / 127}, Move{"Overdrive", 0, 1, 128}}) {
        Rig r(m.kind);
        r.knob(m.depth_knob, 127);
        r.in[1] = 0.25f;
        auto rep = r.reports();
        // Must stop the test on failure, since rep[0] is read next.
        ASSERT_EQ(rep.size(), 1u) << m.kind;
        EXPECT_EQ(rep[0].knob, m.knob) << m.kind;
        EXPECT_EQ(rep[0].input, 1u) << m.kind;
        EXPECT_FLOAT_EQ(rep[0].offset, m.offset) << m.kind;
    }
    // These two have no modulated knob, so their list of moves stays empty.
    for (const char* kind : {"Rect", "shpStatic"}) {
        Rig r(kind);
        EXPECT_TRUE(r.reports().empty()) << kind;
    }
}

} // namespace
