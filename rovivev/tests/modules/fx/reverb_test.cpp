/*
 * Checks a stereo reverb in two ways: by asking for the table of positions in its delay memory,
 * and by running the module one sample at a time through a harness. In the running tests knobs and
 * inputs are set first, then a tick computes one sample and the outputs are read. Inputs hold
 * their value between ticks, so an impulse has to be zeroed by hand after its first sample.
 */
#include "modules/fx/reverb.hpp"

#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using rovivev::modules::fx::reverb::Offsets;
using rovivev::modules::fx::reverb::offsets_for;
using rovivev::modules::fx::reverb::Reverb;
using rovivev::testkit::ModuleHarness;

namespace {

// Flattens the offsets into one list to compare a whole room at once. The expected numbers below
// follow this order, so an entry moved here must move there too.
std::vector<unsigned> tank_offsets(const Offsets& o) {
    return {o.d1_read, o.d2_write, o.d2_read, o.d3_read, o.d4_write, o.d4_read, o.cross1,
            o.a_in,    o.a_read,   o.a_mod,   o.c_in,    o.c_read,   o.damp1,   o.cross2,
            o.b_in,    o.b_read,   o.b_mod,   o.d_in,    o.d_read,   o.damp2,   o.tank_end};
}

// The first sample at which each output is not 0 after an impulse into both inputs.
std::pair<long, long> first_arrivals(ModuleHarness& h, std::size_t length) {
    // -1 means nothing has arrived yet; 0 would be a real answer, the sample on which the impulse
    // enters.
    long l = -1, r = -1;
    h.input(0, 0.5f);
    h.input(1, 0.5f);
    for (std::size_t s = 0; s < length; ++s) {
        h.tick();
        h.input(0, 0.0f);
        h.input(1, 0.0f);
        if (l < 0 && h.out(0) != 0.0f)
            l = static_cast<long>(s);
        if (r < 0 && h.out(1) != 0.0f)
            r = static_cast<long>(s);
    }
    return {l, r};
}

} // namespace

TEST(Reverb, OffsetsOfTheSmallestRoom) {
    const Offsets o = offsets_for(0, 96000);
    EXPECT_EQ(o.input, 143u);
    EXPECT_EQ(o.predelay, 1203u);
    EXPECT_EQ(tank_offsets(o),
              (std::vector<unsigned>{1284,  1285,  1398,  1613,  1614,  1918,  1979,
                                     1983,  2507,  2381,  4651,  6446,  6893,  10287,
                                     10290, 10866, 10739, 12962, 14878, 15707, 18827}));
    EXPECT_EQ(o.left[0], 10980u);
    EXPECT_EQ(o.right[0], 2510u);
    EXPECT_EQ(o.left[1], 3999u);
}

TEST(Reverb, OffsetsFollowTheRate) {
    struct Case {
        unsigned mode;
        float rate;
    } cases[] = {{0, 192000}, {3, 192000}, {1, 48000}, {2, 44100}};
    for (const Case& c : cases) {
        // Other rates scale the whole-sample 96 kHz offsets and round again: 1284 in room 0
        // becomes 2568 at 192 kHz.
        const auto ref = tank_offsets(offsets_for(c.mode, 96000));
        const auto got = tank_offsets(offsets_for(c.mode, c.rate));
        for (std::size_t i = 0; i < ref.size(); ++i)
            EXPECT_EQ(got[i], static_cast<unsigned>(std::round(ref[i] * c.rate / 96000.0)))
                << c.mode << " " << c.rate << " " << i;
    }
    EXPECT_EQ(offsets_for(3, 192000).tank_end, 61608u);
}

TEST(Reverb, LoopGainFollowsTimeAndRoom) {
    struct Case {
        float time;
        std::uint8_t mode;
        float b;
    } cases[] = {
        {127, 0, 0.93196f},
        {0, 0, 0.0f},
        {127, 3, 0.97085f},
        {64, 0, 0.86951f},
    };
    // The logarithm of the gain goes as 1 / time: 0.93196 at 127 becomes 0.93196^(127/64) =
    // 0.86951 at 64, and 0 at time 0.
    for (const Case& c : cases) {
        ModuleHarness h("Reverb", 96000);
        h.mode(0, c.mode);
        h.knob(0, c.time);
        h.tick();
        EXPECT_NEAR(h.as<Reverb>().loop_gain(), c.b, 1e-5f) << c.time << " " << int(c.mode);
    }
}

TEST(Reverb, FirstEchoesComeFromTheTankDiffusers) {
    ModuleHarness h("Reverb", 96000);
    h.knob(2, 127); // wet only
    // The right 0.3 tap reads tank diffuser A's output, the left one B's.
    EXPECT_EQ(first_arrivals(h, 1300), std::make_pair(1238L, 1128L));
}

TEST(Reverb, MixSetsDryAndWet) {
    struct Case {
        float mix;
        float first; // the first sample, before any echo: dry * input
    } cases[] = {{0, 0.5f}, {64, 0.5f}, {127, 0.0f}, {32, 0.5f}, {96, 0.0625f}};
    // The dry gain stays at 1 up to the middle, then falls faster than a straight line: at 96 it
    // is 0.0625 / 0.5 = 1/8.
    for (const Case& c : cases) {
        ModuleHarness h("Reverb", 96000);
        h.knob(2, c.mix);
        h.input(0, 0.5f);
        h.input(1, 0.5f);
        h.tick();
        EXPECT_FLOAT_EQ(h.out(0), c.first) << c.mix;
    }
    ModuleHarness dry("Reverb", 96000);
    dry.knob(2, 0);
    dry.input(0, 0.5f);
    dry.input(1, -0.25f);
    // 3000 samples run well past the first echoes, so any wet signal leaking in would break the
    // exact match.
    for (int i = 0; i < 3000; ++i) {
        dry.tick();
        ASSERT_EQ(dry.out(0), 0.5f);
        ASSERT_EQ(dry.out(1), -0.25f);
    }
}

TEST(Reverb, TimeZeroLetsNothingCirculate) {
    // Only the input filter and diffusers ring on; the tank stays silent.
    struct Case {
        float time;
        float tail_above, tail_below;
    } cases[] = {{0, 0.0f, 1e-8f}, {127, 1e-3f, 1.0f}};
    for (const Case& c : cases) {
        ModuleHarness h("Reverb", 96000);
        h.knob(0, c.time);
        h.knob(2, 127);
        h.input(0, 0.5f);
        h.tick();
        h.input(0, 0.0f);
        // 20000 samples outlast the smallest room's memory of 18827, so what is still loud
        // afterwards has gone round the loop.
        h.run(20000);
        float tail = 0.0f;
        for (int s = 0; s < 4000; ++s) {
            h.tick();
            tail = std::fmax(tail, std::fabs(h.out(0)) + std::fabs(h.out(1)));
        }
        EXPECT_GT(tail, c.tail_above) << c.time;
        EXPECT_LT(tail, c.tail_below) << c.time;
    }
}

TEST(Reverb, ModeChangeClearsTheMemoryRateChangeKeepsIt) {
    for (bool change_mode : {true, false}) {
        ModuleHarness h("Reverb", 96000);
        h.knob(2, 127);
        h.input(0, 0.5f);
        h.tick();
        h.input(0, 0.0f);
        h.run(3000);
        if (change_mode)
            h.mode(0, 1);
        else
            h.context() = rovivev::Context(48000.0f);
        float level = 0.0f;
        for (int s = 0; s < 2000; ++s) {
            h.tick();
            level = std::fmax(level, std::fabs(h.out(0)) + std::fabs(h.out(1)));
        }
        if (change_mode)
            EXPECT_EQ(level, 0.0f);
        else
            EXPECT_GT(level, 0.0f);
    }
}

TEST(Reverb, OffPassesInputsAndKeepsTheTailRunning) {
    ModuleHarness h("Reverb", 96000);
    h.knob(2, 127);
    h.input(0, 0.5f);
    h.tick();
    h.knob(3, 0);
    h.input(0, 1.5f);
    h.input(1, -2.0f);
    h.tick();
    EXPECT_EQ(h.out(0), 1.5f);
    EXPECT_EQ(h.out(1), -2.0f);
    h.input(0, 0.0f);
    h.input(1, 0.0f);
    h.run(3000);
    h.knob(3, 1);
    // With inputs at 0 and no dry signal, this sample can only come from the memory. Had the
    // reverb stood still while off, it would be just a few samples past the impulse, before any
    // echo, and give 0.
    h.tick();
    EXPECT_NE(h.out(0), 0.0f);
}
