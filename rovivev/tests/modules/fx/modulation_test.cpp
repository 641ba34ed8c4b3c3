/*
 * Checks a chorus, a phaser and a flanger in two ways: by the sound they give for an impulse or a
 * steady level, and by internal values such as rate, feedback and phase. For the latter, h.as<T>()
 * gives access to the concrete module behind the harness. Impulse tests first bring the sweep to a
 * standstill, because a moving delay would smear the taps and leave no fixed positions to compare.
 */
#include "modules/fx/flanger.hpp"
#include "modules/fx/phaser.hpp"
#include "modules/fx/st_chorus.hpp"

#include "impulse.hpp"
#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using namespace rovivev::modules::fx;
using rovivev::testkit::impulse_response;
using rovivev::testkit::ModuleHarness;
using rovivev::testkit::taps;

namespace {

using Expected = std::vector<std::pair<std::size_t, float>>;

// Matches the taps of a response, in order, with the expected ones. A failed ASSERT leaves this
// helper only, so the calling test carries on with its next statement.
void expect_taps(const std::vector<float>& response, const Expected& expected, const char* what) {
    const auto got = taps(response, 1e-6f);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].at, expected[i].first) << what;
        EXPECT_NEAR(got[i].value, expected[i].second, 1e-6f) << what;
    }
}

} // namespace

TEST(StChorus, StoppedSweepTapsFromAFreshBuild) {
    // Detune 0 holds the phase at 0.5: left taps at 505 and 65, right at 253 and 254.
    struct Case {
        // Each output is the dry signal plus two taps, all at half level: an impulse of 0.5 gives
        // three times 0.25.
        std::size_t out;
        Expected expected;
    } cases[] = {
        {0, {{0, 0.25f}, {65, 0.25f}, {505, 0.25f}}},
        {1, {{0, 0.25f}, {253, 0.25f}, {254, 0.25f}}},
    };
    for (const Case& c : cases) {
        ModuleHarness h("stChorus", 96000);
        h.knob(0, 0);
        // 600 samples reach past the farthest tap at 505.
        expect_taps(impulse_response(h, 0, 0.5f, c.out, 600), c.expected, "chorus taps");
        // Exact equality after 600 ticks shows that the phase did not move at all.
        EXPECT_EQ(h.as<st_chorus::StChorus>().phase(), 0.5);
    }
}

TEST(StChorus, AmountAndOn) {
    ModuleHarness none("stChorus", 48000);
    none.knob(1, 0);
    // The three values run through one module on successive ticks, so exact results also show that
    // no delayed part of an earlier value is mixed in.
    for (float x : {0.5f, 2.0f, -0.25f}) {
        none.input(0, x);
        none.tick();
        // The upper limit is enough here, since no input goes below -1.
        EXPECT_EQ(none.out(0), std::fmin(x, 0.99999988f));
        EXPECT_EQ(none.out(1), std::fmin(x, 0.99999988f));
    }
    ModuleHarness off("stChorus", 48000);
    off.knob(2, 0);
    off.input(0, 2.0f);
    off.tick();
    // Off bypasses the clipping too: 2.0 comes out whole, while amount 0 above cuts it to just
    // under 1.
    EXPECT_EQ(off.out(0), 2.0f);
    EXPECT_EQ(off.out(1), 2.0f);
}

// The 100 ticks fill the delay memory with 0.5. After the reset a silent input must give exact
// silence, so a sample left in memory would show, while the sweep goes on from its old phase.
TEST(StChorus, ResetClearsTheMemoryOnly) {
    ModuleHarness h("stChorus", 48000);
    h.input(0, 0.5f);
    h.run(100);
    const double phase = h.as<st_chorus::StChorus>().phase();
    h.module().reset();
    EXPECT_EQ(h.as<st_chorus::StChorus>().phase(), phase);
    h.input(0, 0.0f);
    h.tick();
    EXPECT_EQ(h.out(0), 0.0f);
    EXPECT_EQ(h.out(1), 0.0f);
}

// Rates are multiples of 0.045776367: once at knob 0, 65 times at 64 and 253 times at 127, so the
// sweep does not stop at 0. Full feedback is 113/128, which stays below 1.
TEST(Phaser, KnobValues) {
    struct Case {
        std::size_t knob;
        float value;
        float rate, fb;
    } cases[] = {
        {1, 0, 0.045776367f, 0},          {1, 64, 2.9754639f, 0},
        {1, 127, 11.581421f, 0},          {2, 127, 2.9754639f, 113.0f / 128},
        {2, 64, 2.9754639f, 56.0f / 128},
    };
    for (const Case& c : cases) {
        ModuleHarness h("Phaser");
        // The derived values are read straight after the knob is set, without a tick.
        h.knob(c.knob, c.value);
        EXPECT_FLOAT_EQ(h.as<phaser::Phaser>().sweep_rate(), c.rate);
        EXPECT_FLOAT_EQ(h.as<phaser::Phaser>().feedback_amount(), c.fb);
    }
}

TEST(Phaser, SteadyLevelsPassTheAllPassSections) {
    struct Case {
        float type;
        float settled;
    } cases[] = {{1, 0.5f * (0.61690807f + 0.50067902f)}, {0, 0.5f * (0.54052734f + 0.56249988f)}};
    for (const Case& c : cases) {
        ModuleHarness h("Phaser", 48000);
        h.knob(0, c.type);
        h.input(0, 0.5f);
        h.run(48000);
        EXPECT_NEAR(h.out(0), c.settled, 1e-4f) << c.type;
    }
    ModuleHarness off("Phaser", 48000);
    off.knob(3, 0);
    off.input(0, -3.0f);
    off.tick();
    // Unlike the flanger, the phaser does not clip when off.
    EXPECT_EQ(off.out(0), -3.0f);
}

// The three values grow in proportion to their knobs. One rate step is 0.022888184, so 64 steps
// give 1.4648438. Knob 0.4 gives half a step rather than 0.
TEST(Flanger, KnobValuesAndSeeds) {
    struct Case {
        std::size_t knob;
        float value;
        float rate, range, fb;
    } cases[] = {
        {0, 64, 1.4648438f, 219.92188f, 0.84103560f},
        {0, 127, 2.9067993f, 219.92188f, 0.84103560f},
        {0, 0.4f, 0.011444092f, 219.92188f, 0.84103560f},
        {0, 1, 0.022888184f, 219.92188f, 0.84103560f},
        {1, 127, 1.4648438f, 436.40747f, 0.84103560f},
        {1, 0, 1.4648438f, 0.0f, 0.84103560f},
        {2, 0, 1.4648438f, 219.92188f, 0.0f},
        {2, 127, 1.4648438f, 219.92188f, 1.6689301f},
    };
    for (const Case& c : cases) {
        ModuleHarness h("Flanger");
        h.knob(c.knob, c.value);
        const auto& f = h.as<flanger::Flanger>();
        EXPECT_FLOAT_EQ(f.sweep_rate(), c.rate) << c.knob << " " << c.value;
        EXPECT_NEAR(f.sweep_range(), c.range, 1e-4f) << c.knob << " " << c.value;
        EXPECT_FLOAT_EQ(f.feedback_amount(), c.fb) << c.knob << " " << c.value;
    }
    // The phase is (seed >> 8) * 2^-23 - 1, from -1 up to just below 1. The low eight bits drop
    // out, so 0xFFFFFF00 and 0xFFFFFFFF give the same phase.
    struct Seed {
        std::uint32_t seed;
        float phase;
    } seeds[] = {{0, -1.0f},
                 {256, -1.0f + 0x1p-23f},
                 {0x80000000u, 0.0f},
                 {0xFFFFFF00u, 1.0f - 0x1p-23f},
                 {0xFFFFFFFFu, 1.0f - 0x1p-23f}};
    for (const Seed& s : seeds) {
        ModuleHarness h("Flanger");
        h.module().seed(s.seed);
        EXPECT_EQ(h.as<flanger::Flanger>().phase(), s.phase) << s.seed;
    }
}

TEST(Flanger, RangeZeroIsAFixedComb) {
    ModuleHarness h("Flanger", 96000);
    h.knob(1, 0);
    h.knob(2, 0);
    // The gains are 0.6 for the dry part and 0.64 for the delayed one. With feedback in play, a
    // further echo would appear near sample 150, inside the 200 taken.
    expect_taps(impulse_response(h, 0, 0.5f, 0, 200), {{0, 0.3f}, {75, 0.32f}}, "comb");

    ModuleHarness off("Flanger", 96000);
    off.knob(3, 0);
    off.input(0, 1.5f);
    off.tick();
    EXPECT_EQ(off.out(0), 0.99999988f);
}
