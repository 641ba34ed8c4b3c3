/*
 * Drives the logic modules through a `Probe`, one sample per tick, and compares the outputs with
 * fixed levels, truth tables or counts of high samples. Timed modules are measured by such counts,
 * with 48000 samples taken as a second, mostly against `logic_time`, whose own values are pinned
 * by a table of seconds. A probe keeps its module's state between ticks, so the order of the
 * inputs within a test matters.
 */
#include "modules/logic/timing.hpp"
#include "modules/probe.hpp"

#include <gtest/gtest.h>

#include <cmath>

using probe::Case;
using probe::Probe;

namespace {

constexpr float H = 0.25f; // a logic high

// Bits b0..b7 of a byte as logic levels.
std::vector<float> bits(unsigned byte) {
    // Bit 7 carries the sign at the converters: `bits(128)` raises b7 alone and stands for -128,
    // `bits(255)` raises all eight for -1.
    std::vector<float> v;
    for (unsigned i = 0; i < 8; ++i)
        v.push_back(((byte >> i) & 1u) != 0 ? H : 0.0f);
    return v;
}

// Samples for which output 0 is high while input 0 follows `gate` high for
// `high_samples` and then stays low.
int high_samples(Probe& p, int high, int total) {
    // The module is not reset here, so a second call on the same probe carries on from the state
    // the first one left.
    int n = 0;
    for (int i = 0; i < total; ++i)
        n += p.in({i < high ? H : 0.0f}).tick()[0] > 0.0f;
    return n;
}

} // namespace

TEST(LegacyLogic, OneSampleTable) {
    // CompLev's level is (knob - 64) / 256: knob 80 gives 0.0625, and equality counts as reached.
    // Knob 127 is a case of its own: 63 / 256 would be 0.246, yet 0.2499998 must still read low,
    // so it means 0.25. The converters scale by 512: 0.25 gives 128, held at 127, and -0.001 gives
    // -0.512, which floors to -1.
    const Case cases[] = {
        {"invert", "Invert", {}, {0.0f, 0.1f}, {H, 0.0f}},
        {"invert negative", "Invert", {}, {-0.1f, 0.25f}, {H, 0.0f}},
        {"level 64 is 0", "CompLev", {}, {0.0f}, {H}},
        {"below level", "CompLev", {{0, 80}}, {0.0625f - 0.001f}, {0.0f}},
        {"at level", "CompLev", {{0, 80}}, {0.0625f}, {H}},
        {"level 127", "CompLev", {{0, 127}}, {0.2499998f}, {0.0f}},
        {"level 127 reached", "CompLev", {{0, 127}}, {0.25f}, {H}},
        {"a >= b", "CompSig", {}, {0.1f, 0.1f}, {H}},
        {"a < b", "CompSig", {}, {-0.1f, 0.1f}, {0.0f}},
        {"0.25 is 127", "ADConv", {}, {0.25f}, bits(127)},
        {"-0.25 is -128", "ADConv", {}, {-0.25f}, bits(128)},
        {"beyond is limited", "ADConv", {}, {5.0f}, bits(127)},
        {"small negative floors", "ADConv", {}, {-0.001f}, bits(255)},
        {"-128", "DAConv", {}, bits(128), {-0.25f}},
        {"127", "DAConv", {}, bits(127), {127.0f / 512}},
        {"one", "DAConv", {}, bits(1), {1.0f / 512}},
    };
    for (const Case& c : cases)
        probe::check(c);
}

TEST(LegacyLogic, GateTypes) {
    // Type: AND, NAND, OR, NOR, XOR, XNOR; inputs (0, 0), (1, 0), (0, 1), (1, 1).
    const bool truth[6][4] = {{0, 0, 0, 1}, {1, 1, 1, 0}, {0, 1, 1, 1},
                              {1, 0, 0, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}};
    // Lows come as 0 and as -H, so a negative input must count as low.
    const float levels[4][2] = {{0, -H}, {H, 0}, {0, H}, {H, H}};
    for (std::uint8_t type = 0; type < 6; ++type) {
        Probe p("Gate");
        // 5 - type never equals type, so the two gates differ in each round and each must follow
        // its own mode.
        p.mode(0, type).mode(1, static_cast<std::uint8_t>(5 - type));
        for (int k = 0; k < 4; ++k) {
            p.in({levels[k][0], levels[k][1], levels[k][0], levels[k][1]}).tick();
            EXPECT_EQ(p.out(0), truth[type][k] ? H : 0.0f) << int(type) << " " << k;
            EXPECT_EQ(p.out(1), truth[5 - type][k] ? H : 0.0f) << int(type) << " " << k;
        }
    }
    Probe p("Gate");
    p.module().set_mode(0, 9); // beyond the last type: XNOR
    EXPECT_EQ(p.in({0, 0}).tick()[0], H);
}

TEST(LegacyLogic, TimeLaw) {
    using rovivev::modules::logic::logic_time;
    // Each range step multiplies the time by ten, and a range beyond 2 acts as 2.
    struct {
        float k;
        unsigned range;
        double seconds, tolerance;
    } cases[] = {
        {0, 0, 0.104e-3, 0.002e-3}, {0, 1, 1.04e-3, 0.02e-3}, {0, 2, 10.4e-3, 0.2e-3},
        {64, 1, 0.0953, 0.001},     {127, 0, 1.0, 0.01},      {127, 2, 100.0, 1.0},
        {127, 9, 100.0, 1.0},
    };
    for (auto c : cases)
        EXPECT_NEAR(logic_time(c.k, c.range), c.seconds, c.tolerance) << c.k << " " << c.range;
}

TEST(LegacyLogic, DelayedOnSwallowsShortGates) {
    const int sr = 48000;
    Probe p("Delay"); // Time 64, range 1: about 95 ms
    p.knob(2, 1);
    // 50 ms is 2400 samples, fewer than the delay of about 4574, so the output never rises.
    EXPECT_EQ(high_samples(p, sr / 20, sr), 0) << "a 50 ms gate";
    // The rise is delayed but the fall is not: 9600 - 4574 = 5026 samples, within 96 of the
    // expected 5040.
    EXPECT_NEAR(high_samples(p, sr / 5, sr), 0.105 * sr, 0.002 * sr) << "a 200 ms gate";
}

TEST(LegacyLogic, DelayedOffAndDelayedPulse) {
    const int sr = 48000;
    const double t = rovivev::modules::logic::logic_time(64, 1);
    Probe off("Delay");
    off.knob(2, 1).mode(0, 1);
    off.in({0.0f}).run(sr); // let the start settle
    // The output rises with the gate and falls one delay after it: 4800 + about 4574 samples.
    EXPECT_NEAR(high_samples(off, sr / 10, sr), 0.1 * sr + t * sr, 2);

    Probe pulse("Delay");
    pulse.knob(2, 1).mode(0, 2);
    // -1 means no high sample has been seen yet.
    int first = -1, last = -1;
    for (int i = 0; i < sr; ++i) {
        if (pulse.in({i < 480 ? H : 0.0f}).tick()[0] > 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    EXPECT_NEAR(first, t * sr, 1);
    EXPECT_EQ(last - first + 1, 480) << "the pulse keeps its length";
}

TEST(LegacyLogic, DelayedPulseIgnoresEdgesWhileActiveAndResets) {
    Probe p("Delay");
    p.knob(2, 1).mode(0, 2);
    p.in({H}).run(10);
    p.in({0}).run(10);
    p.in({H}).run(10); // ignored: still active
    p.in({0}).run(10);
    // The runs above take 40 samples, far less than the delay, so the whole pulse falls inside
    // this count.
    int high = 0;
    for (int i = 0; i < 48000; ++i)
        high += p.tick()[0] > 0;
    EXPECT_EQ(high, 10);
    p.in({H}).run(10);
    p.module().reset();
    p.in({H});
    const double t = rovivev::modules::logic::logic_time(64, 1);
    // The input stays high across the reset, and the delay must still start anew. If the ten
    // samples before the reset counted, the total would be 10 higher, outside the tolerance of 1.
    EXPECT_NEAR(high_samples(p, 48000, 48000), 48000 - t * 48000, 1) << "restarts from the reset";
}

TEST(LegacyLogic, PulseLengthAndRetrigger) {
    const int sr = 48000;
    struct {
        float time, range;
        bool falling;
    } cases[] = {{1, 0, false}, {64, 1, false}, {64, 1, true}, {100, 0, false}};
    for (auto c : cases) {
        Probe p("Pulse");
        p.knob(0, c.time).knob(2, c.range).mode(0, c.falling ? 1 : 0);
        double t = rovivev::modules::logic::logic_time(c.time, static_cast<unsigned>(c.range));
        // A falling trigger needs a high sample first, or the low input would be no edge.
        if (c.falling)
            p.in({H}).tick();
        int n = 0;
        for (int i = 0; i < sr; ++i)
            n += p.in({c.falling ? 0.0f : H}).tick()[0] > 0;
        EXPECT_NEAR(n, t * sr, 1) << c.time;
    }
    Probe p("Pulse");
    p.knob(0, 64).knob(2, 1);
    p.in({H}).run(2000);
    p.in({0}).tick();
    // Counts the samples up to the new trigger, taken off again below. Without a restart only
    // about 4574 - 2001 = 2573 high samples would follow it.
    int n = 1 + 2000;
    p.in({H});
    while (p.tick()[0] > 0)
        ++n;
    EXPECT_NEAR(n - 2001, 0.0953 * sr, 0.002 * sr) << "a new trigger restarts the pulse";
}

TEST(LegacyLogic, PulseHoldsForAHundredSeconds) {
    Probe p("Pulse");
    p.knob(0, 127).knob(2, 2);
    p.ctx().rate = 1000.0f; // keep the run short
    p.ctx().dt = 0.001f;
    p.in({H}).tick();
    int n = 1;
    // The cap ends the loop even if the pulse never falls.
    while (p.tick()[0] > 0 && n < 200000)
        ++n;
    EXPECT_NEAR(n, 100000, 1500);
}

TEST(LegacyLogic, Counters) {
    Probe e8("E8Counter"), bin("BinCounter");
    // Ten clocks take E8Counter past its wrap: clock 8 returns to output 0, clock 10 reaches
    // output 2.
    for (int clock = 1; clock <= 10; ++clock) {
        for (Probe* p : {&e8, &bin}) {
            p->in({H, 0}).tick();
            p->in({0, 0}).tick();
        }
        for (unsigned n = 0; n < 8; ++n) {
            EXPECT_EQ(e8.out(n), n == static_cast<unsigned>(clock % 8) ? H : 0.0f);
            EXPECT_EQ(bin.out(n), ((clock >> n) & 1) != 0 ? H : 0.0f);
        }
    }
    // Reset wins over the clock: Out1 stays high.
    for (int i = 0; i < 6; ++i) {
        e8.in({i % 2 ? 0.0f : H, H}).tick();
        EXPECT_EQ(e8.out(0), H);
        bin.in({i % 2 ? 0.0f : H, H}).tick();
        EXPECT_EQ(bin.out(0), 0.0f);
    }
}

TEST(LegacyLogic, FlipFlop) {
    Probe d("FlipFlop");
    // The clock's low level is exactly 0: it latches on the first sample above it.
    EXPECT_EQ(d.in({0.0f, H, 0}).tick()[0], 0.0f);
    EXPECT_EQ(d.in({H, H, 0}).tick()[0], H);
    EXPECT_EQ(d.out(1), 0.0f);
    EXPECT_EQ(d.in({H, 0, 0}).tick()[0], H) << "holds while the clock stays high";
    // A negative clock is low too, so the next H is a new edge.
    EXPECT_EQ(d.in({-H, 0, 0}).tick()[0], H);
    EXPECT_EQ(d.in({H, 0, 0}).tick()[0], 0.0f);
    EXPECT_EQ(d.in({0, 0, 0}).tick()[1], H);

    Probe t("FlipFlop");
    t.mode(0, 1);
    float q[4];
    for (float& v : q) {
        t.in({H, 0, 0}).tick();
        v = t.out(0);
        t.in({0, 0, 0}).tick();
    }
    EXPECT_EQ(q[0], H);
    EXPECT_EQ(q[1], 0.0f);
    EXPECT_EQ(q[2], H);
    EXPECT_EQ(q[3], 0.0f);
    // The fourth toggle left Q low and the clock is low, so only In can raise it.
    EXPECT_EQ(t.in({0, H, 0}).tick()[0], H) << "In sets Q";
    EXPECT_EQ(t.in({H, H, H}).tick()[0], 0.0f) << "reset wins";
}

TEST(LegacyLogic, KnobMovesOfTheTimeModulation) {
    for (std::string_view kind : {"Delay", "Pulse"}) {
        Probe p(kind);
        p.knob(1, 64);
        int reports = 0;
        std::vector<float> in = {0, 0.25f};
        // 0.25 * 512 is 128 knob steps, and amount 64 halves it to 64.
        p.module().knob_moves(in, p.ctx(), [&](std::size_t k, std::size_t i, float o) {
            ++reports;
            EXPECT_EQ(k, 0u);
            EXPECT_EQ(i, 1u);
            EXPECT_FLOAT_EQ(o, 64.0f);
        });
        EXPECT_EQ(reports, 1) << kind;
    }
}
