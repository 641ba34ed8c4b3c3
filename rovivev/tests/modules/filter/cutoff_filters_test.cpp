#include "modules/filter/cascade.hpp"
#include "modules/filter/flt_classic.hpp"
#include "modules/filter/pitch.hpp"
#include "modules/filter/sine.hpp"
#include "modules/legacy_rig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

using legacy_test::Rig;
using rovivev::testkit::ModuleHarness;
using rovivev::testkit::sine_gain_db;

namespace {

constexpr float top = 0.99999988f;
using Knobs = std::vector<std::pair<std::size_t, float>>;

TEST(CutoffFilters, CoefficientReachesTwoAtNyquist) {
    struct Case {
        float hz, rate;
        float k;
    };
    for (Case c : {Case{24000, 48000, 2.0f}, Case{30000, 48000, 2.0f}, Case{22050, 44100, 2.0f},
                   Case{21096.2f, 48000, float(2 * std::sin(std::numbers::pi * 21096.2 / 48000))},
                   Case{440, 96000, float(2 * std::sin(std::numbers::pi * 440 / 96000))}}) {
        rovivev::modules::filter::CutoffCache cache;
        EXPECT_FLOAT_EQ(cache.get(c.hz, c.rate), c.k) << c.hz << " " << c.rate;
    }
    // FltLP order 1 at Freq 127 and 48 kHz: u is held just below 1 and the
    // output follows the clipped input within one sample.
    Rig r("FltLP");
    r.mode(0, 0);
    r.knob(0, 127);
    for (int n = 0; n < 100; ++n) {
        r.in[0] = 1.5f * std::sin(0.7f * n);
        float x = std::fmin(std::fmax(r.in[0], -1.0f), top);
        ASSERT_NEAR(r.tick(), x, 1e-6) << n;
    }
}

// The gain lies within lo .. hi dB. The peak of a sampled sine reads a little
// low at high frequencies, so passbands there are measured at rate/4.
struct Gain {
    const char* kind;
    Knobs knobs;
    std::vector<std::pair<std::size_t, std::uint8_t>> modes;
    std::size_t out;
    double hz;
    double lo, hi;
};

TEST(CutoffFilters, SineGains) {
    const Gain cases[] = {
        // One-pole cascades with the cutoff at 440 Hz (Freq 60).
        {"FltLP", {{0, 60}}, {{0, 0}}, 0, 440, -3.3, -2.7},
        {"FltLP", {{0, 60}}, {{0, 0}}, 0, 44, -0.1, 0.0},
        {"FltLP", {{0, 60}}, {{0, 0}}, 0, 4400, -21.0, -19.0},
        {"FltLP", {{0, 60}}, {{0, 1}}, 0, 440, -6.5, -5.5},
        {"FltLP", {{0, 60}}, {{0, 5}}, 0, 440, -19.5, -16.5},
        {"FltHP", {}, {{0, 0}}, 0, 440, -3.3, -2.7},
        {"FltHP", {}, {{0, 0}}, 0, 12000, -0.2, 0.0},
        {"FltHP", {}, {{0, 0}}, 0, 44, -21.0, -19.0},
        // Keyboard tracking at KBT 4 moves the cutoff with the key.
        {"FltLP", {{0, 48}, {2, 4}}, {{0, 0}}, 0, 440, -3.3, -2.7}, // key 76 below
        // State-variable filters around 1046.5 Hz (Freq 75), 12 dB per octave.
        {"FltMulti", {}, {}, 0, 50, -0.2, 0.2},
        {"FltMulti", {}, {}, 0, 10000, -60.0, -30.0},
        {"FltMulti", {}, {}, 2, 50, -80.0, -40.0},
        {"FltMulti", {}, {}, 2, 12000, -3.0, 1.0},
        {"FltMulti", {{5, 0}}, {}, 0, 50, -0.2, 0.2},
        {"FltNord", {}, {}, 0, 50, -0.2, 0.2},
        {"FltNord", {{8, 2}}, {}, 0, 50, -200.0, -60.0},
        {"FltNord", {{8, 2}}, {}, 0, 12000, -3.0, 3.0},
        {"FltStatic", {}, {}, 0, 50, -0.2, 0.2},
        {"FltStatic", {{2, 2}}, {}, 0, 12000, -2.0, 1.0},
    };
    for (const Gain& c : cases) {
        ModuleHarness h(c.kind);
        for (auto [k, v] : c.knobs)
            h.knob(k, v);
        for (auto [m, v] : c.modes)
            h.mode(m, v);
        if (std::string_view(c.kind) == "FltLP" && c.knobs.size() == 2)
            h.context().pitch = 12.0f / 256;
        double db = sine_gain_db(h, c.hz, 0.01f, 0, c.out);
        EXPECT_GE(db, c.lo) << c.kind << " at " << c.hz << " Hz, output " << c.out;
        EXPECT_LE(db, c.hi) << c.kind << " at " << c.hz << " Hz, output " << c.out;
    }
}

TEST(CutoffFilters, SteeperAndResonant) {
    // Two sections fall faster than one.
    ModuleHarness two("FltNord"), one("FltNord");
    one.knob(5, 0);
    EXPECT_LT(sine_gain_db(two, 8000), sine_gain_db(one, 8000) - 10);
    // Type 3 runs one section whatever the slope.
    Rig a("FltNord"), b("FltNord");
    a.knob(8, 3);
    b.knob(8, 3);
    b.knob(5, 0);
    for (int n = 0; n < 500; ++n) {
        a.in[0] = b.in[0] = 0.5f * std::sin(0.05f * n);
        ASSERT_EQ(a.tick(), b.tick());
    }
    // Resonance lifts the band around the cutoff.
    ModuleHarness flat("FltMulti"), peak("FltMulti");
    peak.knob(4, 120);
    peak.knob(3, 0); // no gain compensation
    EXPECT_GT(sine_gain_db(peak, 1046.5, 0.001f, 0, 1),
              sine_gain_db(flat, 1046.5, 0.001f, 0, 1) + 15);
    // FltStatic Res 127 is undamped and rings on; Res 126 dies away.
    for (float res : {127.0f, 126.0f}) {
        Rig r("FltStatic");
        r.knob(1, res);
        r.knob(2, 1);
        r.in[0] = 0.5f;
        r.tick();
        r.in[0] = 0.0f;
        float early = 0, late = 0;
        auto y = r.run(48000);
        for (int n = 0; n < 1000; ++n)
            early = std::max(early, std::fabs(y[n]));
        for (int n = 47000; n < 48000; ++n)
            late = std::max(late, std::fabs(y[n]));
        if (res == 127.0f)
            EXPECT_GT(late, 0.9f * early);
        else
            EXPECT_LT(late, 0.5f * early);
    }
}

TEST(CutoffFilters, SlopeMode) {
    using rovivev::modules::filter::Cascade;
    Rig r("FltLP");
    auto& f = dynamic_cast<Cascade&>(*r.m);
    EXPECT_EQ(f.order(), 2u);
    r.in[0] = 0.8f;
    r.run(5);
    Rig same("FltLP");
    same.in[0] = 0.8f;
    same.run(5);
    // The same order again keeps the memory; another clears it.
    r.mode(0, 1);
    EXPECT_EQ(r.tick(), same.tick());
    r.m->set_mode(0, 9);
    EXPECT_EQ(f.order(), 6u);
    Rig six("FltLP");
    six.m->set_mode(0, 5);
    six.in[0] = 0.8f;
    EXPECT_EQ(r.tick(), six.tick());
    // Other mode indices do nothing; reset clears the stages but keeps the order.
    r.m->set_mode(1, 0);
    EXPECT_EQ(f.order(), 6u);
    r.m->reset();
    EXPECT_EQ(f.order(), 6u);
    Rig fresh("FltLP");
    fresh.m->set_mode(0, 5);
    fresh.in[0] = 0.8f;
    EXPECT_EQ(r.tick(), fresh.tick());
}

TEST(CutoffFilters, OffAndClipping) {
    struct Case {
        const char* kind;
        std::size_t on;
    };
    for (Case c : {Case{"FltLP", 3}, Case{"FltHP", 3}, Case{"FltMulti", 6}, Case{"FltNord", 6},
                   Case{"FltClassic", 5}, Case{"FltStatic", 3}, Case{"WahWah", 2}}) {
        Rig r(c.kind);
        r.knob(c.on, 0);
        for (float x : {-3.0f, 0.25f, 2.0f}) {
            r.in[0] = x;
            r.tick();
            for (float y : r.out)
                EXPECT_EQ(y, std::fmin(std::fmax(x, -1.0f), top)) << c.kind << " " << x;
        }
    }
    // Inputs beyond full scale are clipped before filtering.
    for (const char* kind : {"FltLP", "FltHP", "FltMulti", "FltNord"}) {
        Rig big(kind), full(kind);
        big.in[0] = 5.0f;
        full.in[0] = 1.0f;
        for (int n = 0; n < 50; ++n)
            ASSERT_EQ(big.tick(), full.tick()) << kind;
    }
    // With the state untouched while off, the kinds without reset pick up where they were.
    for (const char* kind : {"FltClassic", "FltStatic", "WahWah"}) {
        Rig r(kind), ref(kind);
        std::size_t on = std::string_view(kind) == "FltClassic"  ? 5
                         : std::string_view(kind) == "FltStatic" ? 3
                                                                 : 2;
        r.in[0] = ref.in[0] = 0.3f;
        r.run(10);
        ref.run(10);
        r.knob(on, 0);
        r.run(10);
        r.knob(on, 1);
        r.m->reset(); // does nothing for these kinds
        EXPECT_EQ(r.tick(), ref.tick()) << kind;
    }
}

TEST(FltClassic, KnobValues) {
    using rovivev::modules::filter::flt_classic::FltClassic;
    struct Case {
        std::size_t knob;
        float v;
        float w, r;
    };
    for (Case c : {Case{0, 75, 0.03424001f, 0}, Case{0, 60, float(std::sin(1382.3008 / 96000)), 0},
                   Case{3, 127, 0.03424001f, 0.53097534f},
                   Case{3, 64, 0.03424001f, 64 * 137 * 256 / 8388608.0f}}) {
        Rig r("FltClassic");
        r.knob(c.knob, c.v);
        auto& f = dynamic_cast<FltClassic&>(*r.m);
        EXPECT_FLOAT_EQ(f.cutoff_factor(), c.w);
        EXPECT_FLOAT_EQ(f.resonance(), c.r);
    }
    // The same cutoff at 48 and 96 kHz: the pole is squared at 48 kHz.
    ModuleHarness r48("FltClassic", 48000.0f), r96("FltClassic", 96000.0f);
    EXPECT_NEAR(sine_gain_db(r48, 3000), sine_gain_db(r96, 3000), 1.5);
    // Roll: each later stage attenuates the highs further.
    double g[3];
    for (int roll = 0; roll < 3; ++roll) {
        ModuleHarness h("FltClassic");
        h.knob(4, float(roll));
        g[roll] = sine_gain_db(h, 8000);
    }
    EXPECT_GT(g[0], g[1]);
    EXPECT_GT(g[1], g[2]);
}

TEST(FltClassic, AMovedCutoffOrRateTakesEffectAtOnce) {
    // The pole is kept while the cutoff's semitones stay; what else moves it
    // must not find the old one.
    struct Case {
        const char* name;
        void (*change)(Rig&);
    };
    for (Case c : {Case{"Freq", [](Rig& r) { r.knob(0, 40); }},
                   Case{"rate", [](Rig& r) { r.ctx = rovivev::Context(48000.0f); }}}) {
        Rig a("FltClassic", 96000.0f), b("FltClassic", 96000.0f);
        a.in[0] = b.in[0] = 0.5f;
        a.run(50);
        b.run(50);
        c.change(a);
        EXPECT_NE(a.tick(), b.tick()) << c.name;
    }
}

TEST(WahWah, FirstSample) {
    struct Case {
        float rate;
        double h;
    };
    const double h96 = 0.061 * 0.25 + 0.0095;
    for (Case c : {Case{96000, h96}, Case{48000, std::sin(std::asin(h96) * 2)}}) {
        Rig r("WahWah", c.rate);
        r.in[0] = 1.0f;
        EXPECT_NEAR(r.tick(), (0.4 * 0.25 + 0.14) * 16 * (2 * c.h * 0.25), 1e-6) << c.rate;
    }
    // The sweep sum is held at 1 before squaring.
    Rig a("WahWah"), b("WahWah");
    for (Rig* r : {&a, &b})
        r->knob(0, 127);
    a.in[1] = 1.0f;
    b.in[1] = 10.0f;
    for (int n = 0; n < 200; ++n) {
        a.in[0] = b.in[0] = 0.3f * std::sin(0.1f * n);
        ASSERT_EQ(a.tick(), b.tick());
    }
}

TEST(FltNord, LinearFmReport) {
    struct Case {
        float freq_hz;
        float fm_lin;
        float fm_in;
        float expected; // NAN: compute from the coefficients
    };
    Rig r("FltNord");
    r.knob(7, 127);
    r.in[3] = 0.01f;
    double w = std::sin(std::numbers::pi * 1046.5022 / 48000);
    double expected = 12 * std::log2(std::asin(w + 0.04) / std::asin(w));
    auto rep = r.reports();
    ASSERT_EQ(rep.size(), 3u);
    EXPECT_EQ(rep[1].knob, 0u);
    EXPECT_EQ(rep[1].input, 3u);
    EXPECT_NEAR(rep[1].offset, expected, 1e-3);
    // FM that cancels the coefficient, or a cutoff of 0, reads -128.
    r.in[3] = float(-w / 4);
    EXPECT_EQ(r.reports()[1].offset, -128.0f);
    r.in[3] = 0.01f;
    r.m->set_param(0, 0.0f);
    EXPECT_EQ(r.reports()[1].offset, -128.0f);
}

TEST(CutoffFilters, KnobMoves) {
    struct Case {
        const char* kind;
        Knobs knobs;
        std::vector<std::pair<std::size_t, float>> inputs;
        std::vector<legacy_test::Report> expected;
    };
    const Case cases[] = {
        {"FltLP", {{1, 127}}, {{1, 1.0f}}, {{0, 1, 128 * top}}}, // not 512
        {"FltHP", {{1, 64}}, {{1, -0.25f}}, {{0, 1, -64}}},
        {"FltMulti", {{1, 127}}, {{1, 0.1f}}, {{0, 1, 51.2f}}},
        {"FltClassic", {{1, 127}}, {{1, 0.1f}}, {{0, 1, 51.2f}}},
        {"WahWah", {{0, 64}}, {{1, 0.5f}}, {{1, 1, 128}}},
        {"FltNord",
         {{1, 127}, {9, 64}},
         {{1, 0.1f}, {4, 0.25f}},
         {{0, 1, 51.2f}, {0, 3, 0}, {4, 4, 64}}},
        {"FltStatic", {}, {}, {}},
    };
    for (const Case& c : cases) {
        Rig r(c.kind);
        for (auto [k, v] : c.knobs)
            r.knob(k, v);
        for (auto [i, v] : c.inputs)
            r.in[i] = v;
        auto got = r.reports();
        ASSERT_EQ(got.size(), c.expected.size()) << c.kind;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].knob, c.expected[i].knob) << c.kind;
            EXPECT_EQ(got[i].input, c.expected[i].input) << c.kind;
            EXPECT_NEAR(got[i].offset, c.expected[i].offset, 1e-4) << c.kind << " report " << i;
        }
    }
}

} // namespace
