#include "modules/legacy_rig.hpp"
#include "modules/osc/shp.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using legacy_test::Rig;
namespace shp = rovivev::modules::osc::shp;

namespace {

constexpr float e4 = 329.6275634765625f;

float peak_of(Rig& r, int n) {
    float p = 0;
    for (int i = 0; i < n; ++i)
        p = std::max(p, std::fabs(r.tick()));
    return p;
}

TEST(ShapeOscillators, PeaksAtShapeZero) {
    struct Case {
        std::uint8_t type;
        float peak;
        float tolerance;
    };
    const Case cases[] = {
        // The smoothed corners and edges and type 1's DC filter move the
        // peaks a little at 330 Hz.
        {0, 0.25f, 1e-3f},  {1, 0.25f, 0.015f}, {2, 1.0f / 16, 1e-3f}, {3, 1.0f / 16, 1e-3f},
        {4, 0.25f, 0.006f}, {5, 0.5f, 0.015f},  {6, 0.25f, 1e-6f},     {7, 0.25f, 0.01f},
    };
    for (const Case& c : cases) {
        Rig r("OscShpB");
        r.knob(2, 0);
        r.mode(0, c.type);
        EXPECT_NEAR(peak_of(r, 48000), c.peak, c.tolerance) << int(c.type);
    }
}

TEST(ShapeOscillators, ShapeZeroCosineSamples) {
    // Type 0 unbent follows 0.25 cos(2 pi phase) to the polynomial's accuracy.
    Rig r("OscShpA");
    r.knob(2, 0);
    for (int n = 1; n <= 500; ++n) {
        double ph = std::fmod(n * double(e4) / 48000.0, 1.0);
        ASSERT_NEAR(r.tick(), 0.25 * std::cos(2 * std::numbers::pi * ph), 1e-4) << n;
    }
}

TEST(ShapeOscillators, WaveKnobAndModeChooseTheSameTypes) {
    const std::pair<float, std::uint8_t> pairs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 7}};
    for (auto [wave, type] : pairs) {
        Rig a("OscShpA"), b("OscShpB");
        a.knob(9, wave);
        b.mode(0, type);
        // The same settings through each kind's own knob order.
        a.knob(7, 40), b.knob(6, 40);   // Shape
        a.knob(8, 127), b.knob(7, 127); // ShapeMod
        a.knob(5, 30), b.knob(5, 30);   // FMAmount
        a.knob(6, 1), b.knob(9, 1);     // FMTrack
        for (int n = 0; n < 2000; ++n) {
            float s = 0.05f * std::sin(0.003f * n), fm = 0.02f * std::sin(0.0007f * n);
            a.in[4] = b.in[4] = s;
            a.in[3] = b.in[3] = fm;
            ASSERT_EQ(a.tick(), b.tick()) << "wave " << wave << " sample " << n;
        }
    }
    // Wave beyond 5 acts as 5, mode beyond 7 as 7.
    Rig a5("OscShpA"), a9("OscShpA"), b7("OscShpB"), b9("OscShpB");
    a5.knob(9, 5);
    a9.m->set_param(9, 9.0f);
    b7.mode(0, 7);
    b9.m->set_mode(0, 9);
    for (int n = 0; n < 100; ++n) {
        EXPECT_EQ(a5.tick(), a9.tick());
        EXPECT_EQ(b7.tick(), b9.tick());
    }
}

TEST(ShapeOscillators, SyncRestartPhaseByType) {
    // At a step of exactly 1/64 a restart phase p is the phase a fresh
    // oscillator reaches after 64 p samples.
    struct Case {
        std::uint8_t type;
        int fresh_sample;
    };
    const Case cases[] = {{0, 64}, {2, 48}, {3, 48}, {4, 1}, {5, 33}, {6, 33}, {7, 33}};
    const float rate = 64 * e4;
    for (const Case& c : cases) {
        Rig synced("OscShpB", rate), fresh("OscShpB", rate);
        for (Rig* r : {&synced, &fresh}) {
            r->knob(2, 0);
            r->mode(0, c.type);
            r->knob(6, 30);
        }
        synced.run(10);
        synced.in[2] = 1.0f;
        auto ref = fresh.run(c.fresh_sample + 1);
        EXPECT_EQ(synced.tick(), ref[c.fresh_sample - 1]) << int(c.type);
        EXPECT_EQ(synced.tick(), ref[c.fresh_sample]) << int(c.type);
    }
}

TEST(ShapeOscillators, ShapeAmount) {
    // Negative shape sums leave the harmonic types unbent.
    for (std::uint8_t type : {2, 3}) {
        Rig plain("OscShpB"), neg("OscShpB");
        neg.knob(7, 127);
        neg.in[4] = -0.2f;
        plain.mode(0, type);
        neg.mode(0, type);
        for (int n = 0; n < 500; ++n)
            ASSERT_EQ(plain.tick(), neg.tick()) << int(type);
    }
    // Raising Shape brightens type 2: the harmonic series grows beyond 1/16.
    Rig bright("OscShpB");
    bright.mode(0, 2);
    bright.knob(2, 0);
    bright.knob(6, 127);
    float p = peak_of(bright, 4800);
    EXPECT_GT(p, 0.5f);
    EXPECT_LE(p, 0.99999988f);
    // Type 6 moves its edge with the shape: high for (1 - sh)/2 of the cycle.
    Rig pulse("OscShpB");
    pulse.mode(0, 6);
    pulse.knob(2, 0);
    pulse.knob(7, 127);
    pulse.in[4] = -0.125f; // sh = -0.5
    int high = 0;
    for (int n = 0; n < 48000; ++n)
        high += pulse.tick() > 0;
    EXPECT_NEAR(high / 48000.0, 0.75, 0.01);
}

TEST(ShapeOscillators, BendVanishesAt24kHz) {
    // FM pushes the frequency to about 24 kHz, where type 0 loses its bend.
    for (std::uint8_t type : {0}) {
        Rig flat("OscShpB", 96000.0f), bent("OscShpB", 96000.0f);
        for (Rig* r : {&flat, &bent}) {
            r->mode(0, type);
            r->knob(2, 0);
            r->knob(5, 127);
            r->in[3] = (24000.0f - e4) / 96000.0f;
        }
        bent.knob(6, 100);
        for (int n = 0; n < 200; ++n)
            ASSERT_NEAR(flat.tick(), bent.tick(), 1e-4) << int(type) << " " << n;
    }
}

TEST(ShapeOscillators, SkewedTriangleStaysFiniteAtFullBend) {
    // A frequency of 0 lets the bend reach -1, where the corner smoothing of
    // the skewed triangle would divide by zero.
    for (float rate : {44100.0f, 96000.0f}) {
        Rig r("OscShpB", rate);
        r.mode(0, 4);
        r.knob(4, 3); // partials
        r.knob(0, 0); // ratio 0: frequency 0
        r.knob(7, 127);
        r.in[4] = -0.25f; // sh = -1
        for (int n = 0; n < 10; ++n) {
            float y = r.tick();
            ASSERT_TRUE(std::isfinite(y));
            EXPECT_GE(y, -0.25f);
            EXPECT_LE(y, 0.25f);
        }
        EXPECT_EQ(r.out[0], -0.25f);
        // A sync edge at frequency 0 restarts at phase 0 and stays finite.
        r.in[2] = 1.0f;
        EXPECT_TRUE(std::isfinite(r.tick()));
    }
}

TEST(ShapeOscillators, OnOffAndReset) {
    for (std::uint8_t type = 0; type < 8; ++type) {
        Rig off("OscShpB"), on("OscShpB");
        off.mode(0, type);
        on.mode(0, type);
        off.knob(8, 0);
        for (int n = 0; n < 300; ++n) {
            on.in[0] = off.in[0] = 0.01f * std::sin(0.01f * n);
            ASSERT_EQ(off.tick(), 0.0f);
            on.tick();
        }
        // Phase and type 1's memories ran on while Off.
        off.knob(8, 1);
        EXPECT_EQ(off.tick(), on.tick()) << int(type);
        off.in[0] = 0;
        off.m->reset();
        Rig fresh("OscShpB");
        fresh.mode(0, type);
        EXPECT_EQ(off.tick(), fresh.tick()) << int(type);
    }
}

TEST(ShapeOscillators, KnobMoves) {
    struct Case {
        const char* kind;
        std::size_t shape_knob, shape_mod_knob;
    };
    for (Case c : {Case{"OscShpA", 7, 8}, Case{"OscShpB", 6, 7}}) {
        Rig r(c.kind);
        r.knob(2, 0);
        r.knob(3, 127);
        r.knob(c.shape_mod_knob, 64);
        r.in = {0, 0.25f, 0, 0, 0.5f};
        auto rep = r.reports();
        ASSERT_EQ(rep.size(), 3u);
        EXPECT_EQ(rep[0].knob, 0u);
        EXPECT_FLOAT_EQ(rep[0].offset, 64.0f);
        EXPECT_EQ(rep[1].input, 3u);
        EXPECT_FLOAT_EQ(rep[1].offset, 0.0f);
        EXPECT_EQ(rep[2].knob, c.shape_knob);
        EXPECT_EQ(rep[2].input, 4u);
        EXPECT_FLOAT_EQ(rep[2].offset, 128.0f);
    }
}

TEST(ShapeOscillatorCore, Helpers) {
    struct WrapCase {
        double v, w;
    };
    for (WrapCase c : {WrapCase{0.5, 0.5},
                       {1.0, -1.0},
                       {-1.0, -1.0},
                       {2.5, 0.5},
                       {-1.5, 0.5},
                       {-1e-18, -1e-18},
                       {-1 - 1e-17, -1.0}})
        EXPECT_NEAR(shp::wrap(c.v), c.w, 1e-15) << c.v;
    EXPECT_NEAR(shp::sine_poly(1.0), 1.0, 1e-5);
    for (double t = -1; t <= 1; t += 0.01)
        EXPECT_NEAR(shp::sine_poly(t), std::sin(std::numbers::pi * t / 2), 1e-4) << t;
    EXPECT_EQ(shp::reciprocal(0.0), 0.0);
    for (double d : {1e-4, 0.013, 0.25, 0.5, 0.75, 1.0}) {
        double c = shp::reciprocal(d);
        EXPECT_NEAR(c * 2 * d, 1.0, 1.0 / 16) << d; // six bits
        EXPECT_LE(c * 2 * d, 1.0) << d;
    }
}

} // namespace
