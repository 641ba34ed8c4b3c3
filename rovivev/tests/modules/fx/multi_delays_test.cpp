/*
 * Tests delays with several outputs and delays that advance on a clock input. For the timed kinds
 * one impulse is sent and the first nonzero sample of each output is compared with the computed
 * time, so levels and later echoes play no part. The clocked kinds get rising numbers as input,
 * which lets a value at an output tell when it was stored. Knobs, range and tempo are set before
 * the first tick.
 */
#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using rovivev::testkit::ModuleHarness;

namespace {

// Sends one impulse of 0.5 and returns, per output, the first sample (counted
// from the impulse) where that output is not 0, or -1.
std::vector<long> first_arrivals(ModuleHarness& h, std::size_t length) {
    const std::size_t n = h.module().n_out();
    // -1 stays in place for an output that is silent over the whole length.
    std::vector<long> at(n, -1);
    h.input(0, 0.5f);
    for (std::size_t s = 0; s < length; ++s) {
        h.tick();
        // Clears input 0 after the first tick. Other inputs keep their level, which lets a caller
        // hold a modulation input through the run.
        h.input(0, 0.0f);
        for (std::size_t o = 0; o < n; ++o)
            if (at[o] < 0 && h.out(o) != 0.0f)
                at[o] = static_cast<long>(s);
    }
    return at;
}

} // namespace

// DlyEight spaces its outputs evenly: Time 64 in range 3 gives 1512 samples per tap at 96 kHz and
// half of that at 48 kHz. DelayQuad's output 0 is 127 steps long without the fixed 3 samples: 127
// * 4 = 508 in range 0, and 127 * 2041 / 2 = 129603.5, rounded to 129604, in range 6 at 48 kHz.
// Its other outputs follow knob * 4 + 3 in range 0: 3, 7, 11, 15.
TEST(MultiDelays, TapsLieWhereTheirTimesSay) {
    struct Case {
        const char* what;
        const char* kind;
        float rate;
        std::vector<std::pair<std::size_t, float>> knobs;
        std::uint8_t range;
        // Must exceed the last arrival, or that output reports -1: a tap at 129600 needs 129601
        // samples.
        std::size_t length;
        // One entry per output, so the comparison checks the number of outputs as well.
        std::vector<long> arrivals;
    } cases[] = {
        {"DlyEight at Time 0: every tap at 0",
         "DlyEight",
         96000,
         {{0, 0}},
         3,
         4,
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"DlyEight Time 64 range 3",
         "DlyEight",
         96000,
         {{0, 64}},
         3,
         12100,
         {1512, 3024, 4536, 6048, 7560, 9072, 10584, 12096}},
        {"DlyEight Time 64 range 3 at 48 kHz",
         "DlyEight",
         48000,
         {{0, 64}},
         3,
         6100,
         {756, 1512, 2268, 3024, 3780, 4536, 5292, 6048}},
        {"DlyEight longest",
         "DlyEight",
         96000,
         {{0, 127}},
         6,
         129601,
         {16200, 32400, 48600, 64800, 81000, 97200, 113400, 129600}},
        {"DlyEight range 0",
         "DlyEight",
         96000,
         {{0, 127}},
         0,
         300,
         {31, 62, 93, 124, 155, 186, 217, 248}},
        {"DlyEight rounds its knob",
         "DlyEight",
         96000,
         {{0, 63.5f}},
         3,
         12100,
         {1512, 3024, 4536, 6048, 7560, 9072, 10584, 12096}},
        {"DelayQuad taps at 96 kHz",
         "DelayQuad",
         96000,
         {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 2}, {5, 0}, {6, 3}, {7, 0}},
         0,
         520,
         {508, 3, 7, 11, 15}},
        {"DelayQuad full-range tap of range 6 at 48 kHz",
         "DelayQuad",
         48000,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}},
         6,
         129605,
         {129604, 0, 0, 0, 0}}, // the short taps sit between samples and spread
    };
    for (const auto& c : cases) {
        ModuleHarness h(c.kind, c.rate);
        for (auto [k, v] : c.knobs)
            h.knob(k, v);
        h.mode(0, c.range);
        EXPECT_EQ(first_arrivals(h, c.length), c.arrivals) << c.what;
    }
}

TEST(MultiDelays, DelayQuadModulatesAndSyncsItsTaps) {
    ModuleHarness h("DelayQuad", 96000);
    for (std::size_t k = 0; k < 8; ++k)
        h.knob(k, 0);
    h.knob(1, 64);
    h.mode(0, 0);
    h.input(1, 0.25f); // Time1 moved by 4 * 64 * 0.25 = 64 steps of 4
    // 64 steps of 4 plus the fixed 3 is 259, within the 300 samples run.
    EXPECT_EQ(first_arrivals(h, 300)[1], 64 * 4 + 3);
    h.tick();
    // One report per modulated tap, in order. A tap with depth 0 still reports a move of 0.
    EXPECT_EQ(h.knob_moves(), (std::vector<std::tuple<std::size_t, std::size_t, float>>{
                                  {0, 1, 64.0f}, {2, 2, 0.0f}, {4, 3, 0.0f}, {6, 4, 0.0f}}));

    ModuleHarness synced("DelayQuad", 96000);
    synced.knob(8, 1);
    synced.mode(0, 5);
    synced.context().tempo = 0.5; // below 1 BPM counts as 1: every entry is cut to the range
    // Sets the four Times to 0, 32, 64 and 96, so that different entries are all seen to end at
    // the same limit.
    for (std::size_t k = 0; k < 8; k += 2)
        synced.knob(k, static_cast<float>(k * 16));
    const auto at = first_arrivals(synced, 192030);
    // Starts at 1 because output 0 is the full-range tap. The limit is 127 * 1512 + 3 = 192027,
    // just inside the 192030 samples run.
    for (std::size_t o = 1; o < 5; ++o)
        EXPECT_EQ(at[o], 127 * 1512 + 3) << o;
}

// An edge needs a clock above 0 now and one at or below 0 before, with the state before the first
// tick counting as low. Comparisons with NaN are false, so a 1 that follows NaN is no edge.
TEST(MultiDelays, ShiftRegisterShiftsOnRisingEdges) {
    struct Case {
        const char* what;
        std::vector<float> clock;
        std::size_t shifts;
    } cases[] = {
        {"a clock above 0 from the start is one edge", {1, 1, 1, 1}, 1},
        {"alternating clock shifts every other tick", {1, -1, 1, -1, 1, -1}, 3},
        {"zero is not above zero", {0, 0, 0}, 0},
        {"NaN is no edge either side", {NAN, 1, NAN, 1}, 0},
    };
    for (const auto& c : cases) {
        ModuleHarness h("DlyShiftReg");
        float value = 0.0f;
        for (float clk : c.clock) {
            // Inputs are never 0, so the number of nonzero outputs equals the number of shifts, up
            // to the eight stages.
            value += 1.0f;
            h.input(0, value * 10.0f); // beyond +-1: stored unclipped
            h.input(1, clk);
            h.tick();
        }
        std::size_t filled = 0;
        for (std::size_t o = 0; o < 8; ++o)
            filled += h.out(o) != 0.0f;
        EXPECT_EQ(filled, c.shifts) << c.what;
    }
}

TEST(MultiDelays, ShiftRegisterMovesEachStageOnwards) {
    ModuleHarness h("DlyShiftReg");
    for (int i = 1; i <= 9; ++i) {
        h.input(0, static_cast<float>(i));
        h.input(1, 1.0f);
        h.tick();
        // The clock has to fall before the next 1 can count as an edge.
        h.input(1, 0.0f);
        h.tick();
    }
    // Nine edges for eight stages: output 0 holds the newest value 9, output 7 holds 2, and 1 has
    // dropped out.
    for (std::size_t o = 0; o < 8; ++o)
        EXPECT_EQ(h.out(o), static_cast<float>(9 - o)) << o;
}

// Edge i stores the value i, so after 200 edges the output is 200 minus the delay in edges: knob 3
// gives 197. Knobs are limited to 0 to 127, hence 73 for 128 and 200 for -3. 200 edges are more
// than the longest delay, so the output is a stored value even then.
TEST(MultiDelays, ClockedDelayCountsEdges) {
    struct Case {
        float knob;
        float expected;
    } cases[] = {
        {0, 200.0f}, {3, 197.0f}, {127, 73.0f}, {128, 73.0f}, {-3, 200.0f},
    };
    for (const auto& c : cases) {
        ModuleHarness h("DlyClock");
        h.module().set_param(0, c.knob);
        for (int i = 1; i <= 200; ++i) {
            h.input(0, static_cast<float>(i));
            h.input(1, 1.0f);
            h.tick();
            h.input(1, -1.0f);
            h.tick();
        }
        EXPECT_EQ(h.out(0), c.expected) << c.knob;
    }
}
