/*
 * Runs delay modules in a test harness and compares their output with sample positions and levels
 * worked out beforehand. The timing tests set knobs and range first, then send one impulse, reduce
 * the response to its nonzero taps and match those against a table. Positions count from the
 * impulse's own sample as 0. A new harness per table row keeps one row's echoes out of the next.
 * The tone filter is tested by direct calls instead, with knobs and rate passed on each tick.
 */
#include "impulse.hpp"

#include "modules/legacy/delay_line.hpp"
#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using rovivev::testkit::impulse_response;
using rovivev::testkit::ModuleHarness;
using rovivev::testkit::taps;

namespace {

// 1 - 2^-23 as a float, the top level of a clipped output. The low side reaches a full -1.0, as a
// DelayB row in the off test shows.
constexpr float clip_hi = 0.99999988f;

// One knob setting: the index and the value in knob steps, as handed to the harness.
struct Knob {
    std::size_t index;
    float stored;
};

void set(ModuleHarness& h, std::initializer_list<Knob> knobs) {
    for (const Knob& k : knobs)
        h.knob(k.index, k.stored);
}

// Formats taps as "at:value " pairs, so a failed count shows what was heard.
std::string show(const std::vector<rovivev::testkit::Tap>& t) {
    std::string s;
    for (const auto& tap : t)
        s += std::to_string(tap.at) + ":" + std::to_string(tap.value) + " ";
    return s;
}

} // namespace

// The rate acts on a as an exponent: 1 - a is its 96 kHz value raised to 96000 / rate. For lp 127
// that is 3 * 2^-23 at 96 kHz and its square root at 192 kHz. At 48 kHz it is the square, about
// 1.3e-13, which is lost when a is rounded to a float, so a is exactly 1. r scales with 1 / rate
// instead: 0.125 at 96 kHz becomes 0.25 at 48 kHz.
TEST(DelayTone, CoefficientsFollowTheKnobsAndTheRate) {
    using rovivev::modules::fx::delay_b::Tone;
    struct Case {
        float lp, hp, rate;
        float a, r;
        // With a tolerance of 0, EXPECT_NEAR demands exact equality.
        float tolerance;
    } cases[] = {
        {127, 0, 48000, 1.0f, 0.0f, 0.0f},
        {127, 0, 96000, 1.0f - 3 * 0x1p-23f, 0.0f, 0.0f},
        {127, 0, 192000, 1.0f - std::sqrt(3 * 0x1p-23f), 0.0f, 1e-6f},
        {0, 0, 48000, 0.00639, 0.0f, 2e-5f},
        {0, 0, 96000, 0.0031987, 0.0f, 1e-6f},
        {127, 128, 96000, 1.0f - 3 * 0x1p-23f, 0.125f, 1e-7f},
        {127, 128, 48000, 1.0f, 0.25f, 1e-7f},
    };
    for (const Case& c : cases) {
        Tone t;
        // One silent tick is enough: a and r are read after it and do not need a signal.
        t.tick(0.0f, c.lp, c.hp, c.rate);
        EXPECT_NEAR(t.a, c.a, c.tolerance) << c.lp << " " << c.hp << " " << c.rate;
        EXPECT_NEAR(t.r, c.r, c.tolerance) << c.lp << " " << c.hp << " " << c.rate;
    }
}

// The first three calls share one Tone, so they also show that with a at 1 an earlier sample
// leaves no trace: 1.5 right after 0.3 still gives the clip level.
TEST(DelayTone, PassesAtFullLowPassAndBlocksSteadyLevelsWithHighPass) {
    using rovivev::modules::fx::delay_b::Tone;
    Tone open;
    EXPECT_EQ(open.tick(0.3f, 127, 0, 48000), 0.3f);
    EXPECT_EQ(open.tick(1.5f, 127, 0, 48000), clip_hi) << "clipped";
    EXPECT_FLOAT_EQ(open.tick(-0.7f, 127, 0, 48000), -0.7f);

    Tone high;
    float y = 0.0f;
    // One second of a constant level. The last output alone is checked, as a high-pass lets the
    // initial step through before it decays.
    for (int i = 0; i < 48000; ++i)
        y = high.tick(0.5f, 127, 127, 48000);
    EXPECT_NEAR(y, 0.0f, 1e-3f) << "a steady level dies away";
}

// The times here follow knob * step + 3 samples at 96 kHz, scaled by rate / 96000. Range 0 has
// step 4, so knob 1 gives 7. Range 6 has step 2041, so knob 127 gives 259210, and twice that at
// 192 kHz. At 48 kHz the shortest time is 1.5 samples: DelayA plays it at 2, while DlySingleB
// interpolates with weights -1/16, 9/16, 9/16, -1/16 over samples 0 to 3.
TEST(DelayKinds, ImpulseResponses) {
    struct Case {
        const char* what;
        const char* kind;
        float rate;
        // A feedback knob at 64 halves the echo on each pass and a cross feedback knob at 127
        // returns it in full. After a first tap at 2 the repeats come 3 samples apart: 2, 5, 8,
        // 11.
        std::initializer_list<Knob> knobs;
        int range;
        // The DelayB rows send 0.25 because that kind doubles its input, giving 0.5.
        float amp;
        // The impulse goes to input 0 alone, yet both DlyStereo outputs answer at sample 2. Knob 4
        // then adds the echo at 5 to output 0, knob 5 to output 1.
        std::size_t out;
        std::size_t length;
        std::vector<std::pair<std::size_t, float>> expected; // (sample, value)
    } cases[] = {
        {"DelayA: shortest time at 48 kHz, echoes every d + 1",
         "DelayA",
         48000,
         {{0, 0}, {1, 64}, {2, 127}, {3, 127}},
         0,
         0.5f,
         0,
         12,
         {{2, 0.5f}, {5, 0.25f}, {8, 0.125f}, {11, 0.0625f}}},
        {"DelayA: no feedback",
         "DelayA",
         48000,
         {{0, 0}, {1, 0}, {2, 127}, {3, 127}},
         0,
         0.5f,
         0,
         12,
         {{2, 0.5f}}},
        {"DelayA: shortest time at 96 kHz",
         "DelayA",
         96000,
         {{0, 0}, {1, 0}, {2, 127}, {3, 127}},
         0,
         0.5f,
         0,
         12,
         {{3, 0.5f}}},
        {"DelayA: dry only",
         "DelayA",
         48000,
         {{0, 0}, {1, 64}, {2, 127}, {3, 0}},
         0,
         0.5f,
         0,
         12,
         {{0, 0.5f}}},
        {"DelayA: middle dry/wet has both at full gain",
         "DelayA",
         48000,
         {{0, 0}, {1, 0}, {2, 127}, {3, 64}},
         0,
         0.5f,
         0,
         12,
         {{0, 0.5f}, {2, 0.5f}}},
        {"DelayB: full-level input, wet only",
         "DelayB",
         48000,
         {{0, 0}, {1, 0}, {2, 127}, {3, 127}},
         0,
         0.25f,
         0,
         12,
         {{2, 0.5f}}},
        {"DelayB: dry only doubles the input",
         "DelayB",
         48000,
         {{0, 0}, {1, 0}, {2, 127}, {3, 0}},
         0,
         0.25f,
         0,
         12,
         {{0, 0.5f}}},
        {"DlySingleA: longest of range 6 at 96 kHz",
         "DlySingleA",
         96000,
         {{0, 127}},
         6,
         0.5f,
         0,
         259212,
         {{259210, 0.5f}}},
        {"DlySingleA: longest of range 6 at 192 kHz",
         "DlySingleA",
         192000,
         {{0, 127}},
         6,
         0.5f,
         0,
         518422,
         {{518420, 0.5f}}},
        {"DlySingleA: range 0 step 1", "DlySingleA", 96000, {{0, 1}}, 0, 0.5f, 0, 12, {{7, 0.5f}}},
        {"DlySingleB: whole delay",
         "DlySingleB",
         96000,
         {{0, 0}, {1, 0}},
         0,
         0.5f,
         0,
         8,
         {{3, 0.5f}}},
        {"DlySingleB: half a sample spreads over four taps",
         "DlySingleB",
         48000,
         {{0, 0}, {1, 0}},
         0,
         0.5f,
         0,
         8,
         {{0, -0.03125f}, {1, 0.28125f}, {2, 0.28125f}, {3, -0.03125f}}},
        {"DelayDual: first tap",
         "DelayDual",
         96000,
         {{0, 0}, {1, 0}, {2, 10}, {3, 0}},
         0,
         0.5f,
         0,
         50,
         {{3, 0.5f}}},
        {"DelayDual: second tap on the same line",
         "DelayDual",
         96000,
         {{0, 0}, {1, 0}, {2, 10}, {3, 0}},
         0,
         0.5f,
         1,
         50,
         {{43, 0.5f}}},
        {"DlyStereo: left takes the right echo",
         "DlyStereo",
         48000,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 127}, {5, 0}, {8, 127}},
         0,
         0.5f,
         0,
         12,
         {{2, 0.5f}, {5, 0.5f}}},
        {"DlyStereo: right alone without its cross feedback",
         "DlyStereo",
         48000,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 127}, {5, 0}, {8, 127}},
         0,
         0.5f,
         1,
         12,
         {{2, 0.5f}}},
        {"DlyStereo: right takes the left echo",
         "DlyStereo",
         48000,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 127}, {8, 127}},
         0,
         0.5f,
         1,
         12,
         {{2, 0.5f}, {5, 0.5f}}},
        {"DlyStereo: own feedback",
         "DlyStereo",
         48000,
         {{0, 0}, {1, 4}, {2, 64}, {3, 0}, {4, 0}, {5, 0}, {8, 127}},
         0,
         0.5f,
         0,
         9,
         {{2, 0.5f}, {5, 0.25f}, {8, 0.125f}}},
    };
    for (const Case& c : cases) {
        ModuleHarness h(c.kind, c.rate);
        // A failed ASSERT leaves the whole test, so the rows after it do not run.
        ASSERT_TRUE(h.made()) << c.kind;
        set(h, c.knobs);
        h.mode(0, static_cast<std::uint8_t>(c.range));
        // The floor drops rounding residue. The smallest expected tap, 0.03125 in size, lies far
        // above it.
        const auto got = taps(impulse_response(h, 0, c.amp, c.out, c.length), 1e-5f);
        // The counts must match before the loop, which indexes both lists with the same i.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what << ": " << show(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].at, c.expected[i].first) << c.what;
            EXPECT_NEAR(got[i].value, c.expected[i].second, 1e-6f) << c.what;
        }
    }
}

// Knob 5 at 1 makes Time select a note length. At 120 BPM a beat lasts 0.5 s, or 24000 samples at
// 48 kHz. Eight beats would need 192000 samples, so that row ends at the range's limit of 24005.
TEST(DelayKinds, SyncedTimesFollowTheTempo) {
    struct Case {
        const char* what;
        float time;
        double tempo;
        std::size_t delay;
    } cases[] = {
        {"one beat at 120 BPM", 76, 120, 24000},
        {"the same entry up to its fourth step", 79, 120, 24000},
        {"eight beats are cut to the range", 127, 120, 24005},
        {"no tempo counts as 1 BPM, cut to the range", 0, 0, 24005},
    };
    for (const Case& c : cases) {
        ModuleHarness h("DelayA", 48000);
        set(h, {{0, c.time}, {1, 0}, {2, 127}, {3, 127}, {5, 1}});
        h.context().tempo = c.tempo;
        // Two samples more than the delay, so the index of the tap itself fits with one to spare.
        // Feedback 0 and no dry signal leave a single tap.
        const auto got = taps(impulse_response(h, 0, 0.5f, 0, c.delay + 2));
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].at, c.delay) << c.what;
    }
}

// The off path keeps the kind's own gain and clipping: DelayB turns -0.75 into -1.5, which is cut
// to -1. DlyStereo sends input 0 to both outputs.
TEST(DelayKinds, OffPassesTheInputAtTheKindsLevel) {
    struct Case {
        const char* kind;
        std::size_t on_knob;
        float in;
        float out0, out1;
    } cases[] = {
        {"DelayA", 4, 0.3f, 0.3f, 0.0f},    {"DelayA", 4, 3.0f, clip_hi, 0.0f},
        {"DelayB", 7, 0.3f, 0.6f, 0.0f},    {"DelayB", 7, -0.75f, -1.0f, 0.0f},
        {"DlyStereo", 9, 0.3f, 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        ModuleHarness h(c.kind, 48000);
        h.knob(c.on_knob, 0);
        h.input(0, c.in);
        h.tick();
        EXPECT_FLOAT_EQ(h.out(0), c.out0) << c.kind << " " << c.in;
        // For a kind with one output, out1 in the table is a filler and is not compared.
        if (h.module().n_out() > 1) {
            EXPECT_FLOAT_EQ(h.out(1), c.out1) << c.kind << " " << c.in;
        }
    }
}

TEST(DelayKinds, ModesAreLimitedToTheLastRange) {
    ModuleHarness h("DlySingleA", 96000);
    h.knob(0, 1);
    h.module().set_mode(0, 200); // past the mode's count: the longest range
    const auto got = taps(impulse_response(h, 0, 0.5f, 0, 2050));
    ASSERT_EQ(got.size(), 1u);
    // Knob 1 times the step 2041 of range 6, plus the fixed 3, is 2044 at 96 kHz.
    EXPECT_EQ(got[0].at, 2041u + 3u);
}

// The reset has to come while the echo is still in the line. Even with range 0's step of 4, knob
// 10 gives (10 * 4 + 3) / 2 = 21.5 samples, later than the 11 ticks run before the reset.
TEST(DelayKinds, ResetKeepsARunningEcho) {
    ModuleHarness h("DelayA", 48000);
    set(h, {{0, 10}, {1, 0}, {2, 127}, {3, 127}});
    h.input(0, 0.5f);
    h.tick();
    h.input(0, 0.0f);
    h.run(10);
    h.module().reset();
    bool heard = false;
    // The limit of 3000 ticks makes a lost echo fail the test instead of looping for ever.
    for (int i = 0; i < 3000 && !heard; ++i) {
        h.tick();
        heard = h.out(0) != 0.0f;
    }
    EXPECT_TRUE(heard);
}

// A move is 4 * depth * input in knob steps: 4 * 64 * 0.5 = 128. Depth 127 counts as 128 in DelayB
// (4 * 128 * -0.25 = -128) but stays 127 in DelayDual (4 * 127 * -0.5 = -254).
TEST(DelayKinds, ModulationInputsMoveTheirKnobs) {
    struct Case {
        const char* kind;
        std::initializer_list<Knob> knobs;
        std::vector<std::pair<std::size_t, float>> inputs;
        // Knob moved, input that moves it, and the size of the move.
        std::vector<std::tuple<std::size_t, std::size_t, float>> reports;
    } cases[] = {
        {"DelayB",
         {{5, 64}, {6, 127}},
         {{1, 0.5f}, {2, -0.25f}},
         {{1, 1, 128.0f}, {3, 2, -128.0f}}},
        {"DlySingleB", {{1, 64}}, {{1, 0.5f}}, {{0, 1, 128.0f}}},
        {"DelayDual",
         {{1, 32}, {3, 127}},
         {{1, 1.0f}, {2, -0.5f}},
         {{0, 1, 128.0f}, {2, 2, -254.0f}}},
    };
    for (const Case& c : cases) {
        ModuleHarness h(c.kind, 48000);
        set(h, c.knobs);
        for (auto [i, v] : c.inputs)
            h.input(i, v);
        h.tick();
        // Comparing whole vectors also fixes the order of the reports and rules out extra ones.
        EXPECT_EQ(h.knob_moves(), c.reports) << c.kind;
    }
}
