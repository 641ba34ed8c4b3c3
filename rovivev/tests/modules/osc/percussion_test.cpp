#include "modules/legacy_rig.hpp"
#include "modules/osc/osc_perc.hpp"
#include "modules/osc/osc_string.hpp"
#include "rovivev/curves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using legacy_test::Rig;
using rovivev::modules::osc::osc_perc::OscPerc;
using rovivev::modules::osc::osc_string::OscString;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double e4 = 329.6275634765625;

TEST(OscPerc, DecayCoefficient) {
    struct Case {
        float decay, rate;
        double r;
        double tolerance;
    };
    for (Case c : {Case{0, 96000, 0.682058, 1e-6}, Case{64, 96000, 0.998514, 1e-6},
                   Case{127, 96000, 0.9999924, 1e-7}, Case{64, 48000, 0.998514 * 0.998514, 2e-6},
                   Case{-20, 96000, 0.682058, 1e-6}, Case{300, 96000, 0.9999924, 1e-7}}) {
        Rig r("OscPerc", c.rate);
        r.knob(5, c.decay);
        r.m->set_param(5, c.decay); // also beyond the knob's range
        r.tick();
        EXPECT_NEAR(dynamic_cast<OscPerc&>(*r.m).decay_coefficient(), c.r, c.tolerance)
            << c.decay << " " << c.rate;
    }
}

TEST(OscPerc, Strike) {
    Rig r("OscPerc");
    EXPECT_EQ(r.tick(), 0.0f);
    r.in[2] = 1.0f;
    // The strike sets the cosine part to 0.5; Click 64 blends a quarter of it
    // in, through the output filter of 8v.
    double v = 2 * pi * e4 / 48000;
    EXPECT_NEAR(r.tick(), 0.25 * 0.5 * 8 * v, 1e-6);
    // Holding the trigger high does not strike again; the sound rings on.
    auto held = r.run(2000);
    Rig again("OscPerc");
    again.tick();
    again.in[2] = 1.0f;
    again.tick();
    again.in[2] = 0.0f;
    auto released = again.run(2000);
    EXPECT_EQ(held, released);
    // A rise from 0 strikes anew.
    r.in[2] = 0.0f;
    r.tick();
    r.in[2] = 0.5f;
    r.tick();
    EXPECT_NE(r.run(10), again.run(10));
}

TEST(OscPerc, ClickAndPunch) {
    struct Case {
        float click;
        bool punch;
        int negative_in_first_half; // samples below 0 in the first half period
    };
    const int half = int(48000 / (2 * e4)); // 72 samples
    for (Case c : {Case{0, false, 0}, Case{0, true, 1}}) {
        Rig r("OscPerc");
        r.knob(6, c.click);
        r.knob(7, c.punch);
        r.tick();
        r.in[2] = 1.0f;
        int negative = 0;
        for (float y : r.run(half - 4))
            negative += y < 0;
        if (c.negative_in_first_half)
            EXPECT_GT(negative, 10) << "punch plays a whole cycle an octave up";
        else
            EXPECT_EQ(negative, 0) << "the sine part stays positive for half a period";
    }
    // Click 127 follows the cosine part, which starts at 0.5.
    Rig r("OscPerc");
    r.knob(6, 127);
    r.tick();
    r.in[2] = 1.0f;
    auto y = r.run(8);
    EXPECT_GT(y.back(), 0.4f);
    // Off writes 0 while the resonator rings on.
    Rig on("OscPerc"), off("OscPerc");
    off.knob(8, 0);
    on.in[2] = off.in[2] = 1.0f;
    for (int n = 0; n < 100; ++n) {
        on.tick();
        ASSERT_EQ(off.tick(), 0.0f);
    }
    off.knob(8, 1);
    EXPECT_EQ(on.tick(), off.tick());
}

TEST(OscPerc, Reports) {
    Rig r("OscPerc");
    r.knob(4, 127);
    r.in[1] = -0.5f;
    auto rep = r.reports();
    ASSERT_EQ(rep.size(), 1u);
    EXPECT_EQ(rep[0].knob, 0u);
    EXPECT_EQ(rep[0].input, 1u);
    EXPECT_FLOAT_EQ(rep[0].offset, -128.0f);
}

// A DrumSynth that plays one part only.
Rig drum(float rate, float mst, float slv, float noise, float click) {
    Rig r("DrumSynth", rate);
    r.knob(4, mst);
    r.knob(5, slv);
    r.knob(14, noise);
    r.knob(13, click);
    r.knob(11, 0); // no bend
    return r;
}

TEST(DrumSynth, ClickHoldsThenDecays) {
    struct Case {
        float rate;
        int hold;
    };
    for (Case c : {Case{96000, 4}, Case{48000, 2}, Case{44100, 2}}) {
        Rig r = drum(c.rate, 0, 0, 0, 127);
        EXPECT_EQ(r.tick(), 0.0f);
        r.in[0] = 1.0f; // Vel reads 0.25 unplugged: the click starts at 2 * 0.25 * a(127)
        auto y = r.run(c.hold + 3);
        double p2 = std::pow(0.780851, 96000.0 / c.rate);
        for (int n = 0; n < c.hold; ++n)
            EXPECT_FLOAT_EQ(y[n], 0.5f) << c.rate << " " << n;
        EXPECT_NEAR(y[c.hold], 0.5 * p2, 1e-6) << c.rate;
        EXPECT_NEAR(y[c.hold + 1], 0.5 * p2 * p2, 1e-6) << c.rate;
    }
}

TEST(DrumSynth, MasterDecaysFortyDecibelsOverItsSegmentTime) {
    for (float mst_dcy : {30.0f, 46.0f}) {
        Rig r = drum(48000, 127, 0, 0, 0);
        r.knob(2, mst_dcy);
        r.in[0] = 1.0f;
        const int t = int(rovivev::curves::segment_time(mst_dcy) * 48000);
        auto y = r.run(t + 400);
        float start = 0, end = 0;
        for (int n = 100; n < 400; ++n)
            start = std::max(start, std::fabs(y[n]));
        for (int n = t; n < t + 300; ++n)
            end = std::max(end, std::fabs(y[n]));
        double db = 20 * std::log10(end / start);
        EXPECT_NEAR(db, -40.0 * (t - 100.0) / t, 2.0) << mst_dcy;
    }
}

TEST(DrumSynth, VelocityAndTrigger) {
    // No velocity: the envelopes reset to 0 and nothing restarts.
    Rig silent = drum(48000, 127, 127, 127, 127);
    silent.in[1] = 0.0f;
    silent.in[0] = 1.0f;
    for (float y : silent.run(2000))
        ASSERT_EQ(y, 0.0f);
    // Every part sounds after a strike and stays within the clip limits.
    Rig full("DrumSynth");
    full.in[0] = 1.0f;
    float peak = 0;
    for (float y : full.run(48000)) {
        ASSERT_GE(y, -1.0f);
        ASSERT_LE(y, 0.99999988f);
        peak = std::max(peak, std::fabs(y));
    }
    EXPECT_GT(peak, 0.1f);
}

TEST(DrumSynth, StartsAtItsSpecDefaults) {
    // A module straight from the factory plays as one given every default.
    rovivev::Context ctx(48000.0f);
    auto raw = rovivev::modules::create("DrumSynth", ctx);
    Rig set("DrumSynth");
    std::vector<float> in = {1.0f, 0.25f, 0.0f}, out(1);
    for (int n = 0; n < 3000; ++n) {
        raw->tick(in, out, ctx);
        set.in = in;
        ASSERT_EQ(out[0], set.tick()) << n;
    }
}

TEST(DrumSynth, FilterTypesAndSeed) {
    std::vector<std::vector<float>> runs;
    for (float type : {0.0f, 1.0f, 2.0f}) {
        Rig r = drum(48000, 0, 0, 127, 0);
        r.knob(10, type);
        r.in[0] = 1.0f;
        runs.push_back(r.run(500));
    }
    EXPECT_NE(runs[0], runs[1]);
    EXPECT_NE(runs[1], runs[2]);
    EXPECT_NE(runs[0], runs[2]);
    // A selector value beyond 2 acts as the high-pass.
    Rig hi = drum(48000, 0, 0, 127, 0);
    hi.m->set_param(10, 9.0f);
    hi.in[0] = 1.0f;
    EXPECT_EQ(hi.run(500), runs[2]);
    // The seed changes only the noise.
    Rig a = drum(48000, 0, 0, 127, 0), b = drum(48000, 0, 0, 127, 0);
    b.m->seed(77);
    a.in[0] = b.in[0] = 1.0f;
    EXPECT_NE(a.run(100), b.run(100));
    Rig c = drum(48000, 127, 0, 0, 0), d = drum(48000, 127, 0, 0, 0);
    d.m->seed(77);
    c.in[0] = d.in[0] = 1.0f;
    EXPECT_EQ(c.run(100), d.run(100));
}

TEST(OscString, DecayAndDamping) {
    struct Case {
        float decay;
        double gain;
    };
    for (Case c : {Case{80, 0.9792703}, Case{127, 1.0}, Case{0, 0.0}, Case{-5, 0.0}}) {
        Rig r("OscString");
        r.m->set_param(5, c.decay);
        EXPECT_NEAR(dynamic_cast<OscString&>(*r.m).decay_gain(), c.gain, 1e-7) << c.decay;
    }
    // Damp 127: coefficient 0, the loop output holds still.
    Rig r("OscString");
    r.in[0] = 0.5f;
    r.run(400);
    r.knob(6, 127);
    float held = r.tick();
    for (int n = 0; n < 2000; ++n)
        ASSERT_EQ(r.tick(), held);
}

TEST(OscString, LoopLength) {
    struct Case {
        float rate;
        float coarse;
        double delay;
    };
    for (Case c : {Case{48000, 64, 290.74}, Case{96000, 64, 2 * 96000 / e4},
                   Case{48000, 0, 0.072916664 * 48000 - 1}}) { // 8 Hz: held at the limit
        Rig r("OscString", c.rate);
        r.knob(2, 0);
        r.knob(0, c.coarse);
        EXPECT_NEAR(dynamic_cast<OscString&>(*r.m).read_delay(r.in, r.ctx), c.delay, 0.01)
            << c.rate << " " << c.coarse;
    }
    // An impulse comes back centred one loop (read delay + 1 samples) later.
    Rig r("OscString");
    r.knob(2, 0);
    r.in[0] = 1.0f;
    r.tick();
    r.in[0] = 0.0f;
    auto y = r.run(700);
    double sum = 0, moment = 0;
    for (int n = 250; n < 330; ++n) {
        sum += y[n];
        moment += y[n] * (n + 1); // y[n] is the output of tick n + 1, the impulse tick 0
    }
    EXPECT_NEAR(sum, 1.0, 1e-3);
    EXPECT_NEAR(moment / sum, 291.74, 0.05);
    // The second pass is scaled by the decay gain.
    double second = 0;
    for (int n = 540; n < 620; ++n)
        second += y[n];
    EXPECT_NEAR(second, 0.9792703, 2e-3);
}

TEST(OscString, OffAndReports) {
    Rig on("OscString"), off("OscString");
    off.knob(7, 0);
    on.in[0] = off.in[0] = 0.3f;
    for (int n = 0; n < 1000; ++n) {
        on.tick();
        ASSERT_EQ(off.tick(), 0.0f);
    }
    off.knob(7, 1);
    EXPECT_EQ(on.tick(), off.tick());
    Rig r("OscString");
    r.knob(3, 127);
    r.in[2] = 0.25f;
    auto rep = r.reports();
    ASSERT_EQ(rep.size(), 1u);
    EXPECT_EQ(rep[0].knob, 0u);
    EXPECT_EQ(rep[0].input, 2u);
    EXPECT_FLOAT_EQ(rep[0].offset, 64.0f);
}

} // namespace
