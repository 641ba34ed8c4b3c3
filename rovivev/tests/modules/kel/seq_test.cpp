// Clocks, sequencers, switch and arpeggiator, driven by scripted clocks and transport.

#include "rig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

using kel_rig::Rig;

namespace {

constexpr float sr = 48000.0f;

// One clock period on the named input: `high` samples at 10 V, then `low` at 0 V.
// Returns the named output at the first sample of the pulse.
float clock_once(Rig& r, std::string_view input, std::string_view output, int high = 10,
                 int low = 90) {
    r.input(input) = 10.0f;
    r.tick();
    const float first = r.output(output);
    for (int i = 1; i < high; ++i)
        r.tick();
    r.input(input) = 0.0f;
    for (int i = 0; i < low; ++i)
        r.tick();
    return first;
}

// --- Clock ---------------------------------------------------------------------

TEST(KelClock, FollowsTheTransport) {
    Rig r("kel/Clock", sr); // A x2, B x4, C /4 by default; 120 bpm
    r.tick();
    EXPECT_EQ(r.output("Reset"), 10.0f); // the transport starts for this module
    EXPECT_EQ(r.output("Beat"), 0.0f);
    EXPECT_EQ(r.output("Run"), 10.0f);

    // Eight beats in four seconds (the rig advances the beat by dt x tempo / 60).
    Rig count("kel/Clock", sr);
    count.tick();
    const int n = static_cast<int>(4 * sr);
    std::vector<float> beat, a, b, c;
    for (int i = 0; i < n; ++i) {
        count.tick();
        beat.push_back(count.output("Beat"));
        a.push_back(count.output("A"));
        b.push_back(count.output("B"));
        c.push_back(count.output("C"));
    }
    auto edges = [](const std::vector<float>& v) {
        int e = 0;
        for (std::size_t i = 1; i < v.size(); ++i)
            e += v[i] > 0.0f && v[i - 1] == 0.0f ? 1 : 0;
        return e;
    };
    EXPECT_NEAR(edges(beat), 8, 1);
    EXPECT_NEAR(edges(a), 16, 1);
    EXPECT_NEAR(edges(b), 32, 1);
    EXPECT_NEAR(edges(c), 2, 1);
    // Width 0.5: high for half of each beat.
    int high = 0;
    for (float v : beat)
        high += v > 0.0f ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(high) / n, 0.5, 0.01);
}

TEST(KelClock, LoopBackStopAndWidth) {
    Rig r("kel/Clock", sr);
    r.knob("Width", 0.25f);
    r.ctx.beat = 3.1;
    r.run(10, "Beat");
    EXPECT_EQ(r.output("Beat"), 10.0f);
    r.ctx.beat = 3.3;
    r.tick();
    EXPECT_EQ(r.output("Beat"), 0.0f); // past the width

    // The host loops back: a reset pulse and silent clocks for that sample.
    r.ctx.beat = 0.05;
    r.tick();
    EXPECT_EQ(r.output("Reset"), 10.0f);
    EXPECT_EQ(r.output("Beat"), 0.0f);
    EXPECT_EQ(r.output("A"), 0.0f);
    r.tick();
    EXPECT_EQ(r.output("Beat"), 10.0f);

    r.ctx.running = false;
    r.run(100, "Beat");
    EXPECT_EQ(r.output("Beat"), 0.0f);
    EXPECT_EQ(r.output("Run"), 0.0f);
    EXPECT_EQ(r.output("Reset"), 0.0f);
    r.ctx.running = true;
    r.tick();
    EXPECT_EQ(r.output("Reset"), 10.0f); // started again
}

// --- Euclid --------------------------------------------------------------------

TEST(KelEuclid, Patterns) {
    struct Case {
        float steps, pulses, rotate; // choice indices
        const char* pattern;         // x hit, . rest
    };
    const Case cases[] = {
        {7, 3, 0, "x..x..x."}, // 8 steps, 3 pulses
        {15, 4, 0, "x...x...x...x..."},
        {7, 3, 1, ".x..x..x"}, // rotated by one
        {3, 9, 0, "xxxx"},     // more pulses than steps: every step
        {3, 0, 0, "...."},     // no pulses
        {0, 1, 0, "xxx"},      // one step
    };
    for (const Case& c : cases) {
        Rig r("kel/Euclid", sr);
        r.knob("Steps", c.steps).knob("Pulses", c.pulses).knob("Rotate", c.rotate);
        std::string got;
        for (std::size_t i = 0; i < std::string_view(c.pattern).size(); ++i) {
            r.input("Clock") = 7.0f;
            r.tick();
            const float hits = r.output("Hits"), rests = r.output("Rests");
            EXPECT_EQ(hits + rests, 7.0f); // the clock's level
            got += hits > 0.0f ? 'x' : '.';
            r.input("Clock") = 0.0f;
            r.tick();
            EXPECT_EQ(r.output("Hits") + r.output("Rests"), 0.0f);
        }
        EXPECT_EQ(got, c.pattern) << c.steps << " " << c.pulses << " " << c.rotate;
    }
}

TEST(KelEuclid, EndOfCycleAndReset) {
    Rig r("kel/Euclid", sr);
    r.knob("Steps", 3.0f); // 4 steps
    std::vector<float> eoc;
    for (int i = 0; i < 6; ++i)
        eoc.push_back(clock_once(r, "Clock", "EOC"));
    EXPECT_EQ(eoc, (std::vector<float>{10, 0, 0, 0, 10, 0}));
    r.input("Reset") = 10.0f;
    r.tick();
    EXPECT_EQ(clock_once(r, "Clock", "EOC"), 10.0f); // back at step 0
}

// --- Turing --------------------------------------------------------------------

std::vector<float> turing_run(float change, float length_index, int clocks) {
    Rig r("kel/Turing", sr);
    r.m->seed(9);
    r.knob("Change", change).knob("Length", length_index).knob("Range", 10.0f);
    std::vector<float> cv;
    for (int i = 0; i < clocks; ++i) {
        clock_once(r, "Clock", "CV", 2, 2);
        cv.push_back(r.output("CV"));
    }
    return cv;
}

int period_of(const std::vector<float>& v, int max_period) {
    for (int p = 1; p <= max_period; ++p) {
        bool ok = true;
        for (std::size_t i = 16; i + p < v.size(); ++i)
            ok = ok && v[i] == v[i + p];
        if (ok)
            return p;
    }
    return -1;
}

TEST(KelTuring, LockedAndInvertingLoops) {
    struct Case {
        float change, length_index;
        int period;
    };
    // Change 0 repeats every Length clocks; Change 1 inverts the leaving bit: twice as long.
    const Case cases[] = {{0.0f, 6, 8}, {0.0f, 3, 5}, {1.0f, 6, 16}, {1.0f, 0, 4}};
    for (const Case& c : cases) {
        auto cv = turing_run(c.change, c.length_index, 96);
        EXPECT_EQ(period_of(cv, 40), c.period) << c.change << " " << c.length_index;
        for (float v : cv) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 10.0f);
        }
    }
}

TEST(KelTuring, GateFollowsTheClockAndTheLowBit) {
    Rig r("kel/Turing", sr);
    r.knob("Change", 0.0f);
    // Register 0x5a3c before any seed, length 8: the leaving bit 7 is 0.
    r.input("Clock") = 10.0f;
    r.tick();
    EXPECT_EQ(r.output("Gate"), 0.0f); // 0x5a3c << 1 | 0 has bit 0 clear
    EXPECT_NEAR(r.output("CV"), static_cast<float>(0x78) / 255.0f * 2.0f, 1e-6f);
}

// --- Seq -----------------------------------------------------------------------

Rig seq_with_values() {
    Rig r("kel/Seq", sr);
    for (int i = 0; i < 16; ++i)
        r.m->set_param(static_cast<std::size_t>(i), static_cast<float>(i) / 16.0f);
    r.knob("Range", 3.0f); // 10 V
    return r;
}

std::vector<int> seq_steps(Rig& r, int clocks) {
    std::vector<int> steps;
    for (int i = 0; i < clocks; ++i) {
        clock_once(r, "Clock", "CV");
        steps.push_back(static_cast<int>(std::lround(r.output("CV") / 10.0f * 16.0f)));
    }
    return steps;
}

TEST(KelSeq, Directions) {
    struct Case {
        float dir, steps_index;
        std::vector<int> want;
    };
    const Case cases[] = {
        {0, 3, {0, 1, 2, 3, 0, 1}},       {1, 3, {3, 2, 1, 0, 3, 2}}, {2, 1, {0, 1, 0, 1, 0, 1}},
        {2, 3, {0, 1, 2, 3, 2, 1, 0, 1}}, {2, 0, {0, 0, 0}},          {0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Rig r = seq_with_values();
        r.knob("Dir", c.dir).knob("Steps", c.steps_index);
        EXPECT_EQ(seq_steps(r, static_cast<int>(c.want.size())), c.want) << c.dir;
    }
}

TEST(KelSeq, RandomStaysInRangeAndEndOfCycle) {
    Rig r = seq_with_values();
    r.m->seed(4);
    r.knob("Dir", 3.0f).knob("Steps", 4.0f);
    for (int s : seq_steps(r, 200)) {
        EXPECT_GE(s, 0);
        EXPECT_LT(s, 5);
    }

    Rig ping = seq_with_values();
    ping.knob("Dir", 2.0f).knob("Steps", 1.0f);
    std::vector<float> eoc;
    for (int i = 0; i < 5; ++i)
        eoc.push_back(clock_once(ping, "Clock", "EOC"));
    EXPECT_EQ(eoc, (std::vector<float>{10, 0, 10, 0, 10})); // every return to 0
}

TEST(KelSeq, ResetAndLights) {
    Rig r = seq_with_values();
    std::vector<float> lights(16);
    r.m->lights(lights);
    EXPECT_EQ(std::count(lights.begin(), lights.end(), 1.0f), 0);
    EXPECT_EQ(r.run(1, "CV").back(), 0.0f); // not started: silent

    seq_steps(r, 3);
    r.m->lights(lights);
    EXPECT_EQ(lights[2], 1.0f);
    EXPECT_EQ(std::count(lights.begin(), lights.end(), 1.0f), 1);

    r.input("Reset") = 10.0f;
    r.tick();
    EXPECT_EQ(r.output("CV"), 0.0f);
    r.input("Reset") = 0.0f;
    EXPECT_EQ(seq_steps(r, 2), (std::vector<int>{0, 1}));
}

TEST(KelSeq, GateTimingRatchetsAndProbability) {
    // The first clock measures no period: its gate uses sr/8 = 6000 samples.
    Rig r = seq_with_values();
    r.input("Clock") = 10.0f;
    auto gate = r.run(6000, "Gate");
    EXPECT_EQ(std::count(gate.begin(), gate.end(), 10.0f), 3000);

    // With 100-sample clocks, Width 0.5 and 2 ratchets: two 25-sample gates per step.
    Rig rat = seq_with_values();
    for (std::size_t k = 32; k < 48; ++k)
        rat.m->set_param(k, 1.0f);
    for (int i = 0; i < 3; ++i)
        clock_once(rat, "Clock", "Gate", 10, 90);
    rat.input("Clock") = 10.0f;
    std::vector<float> g;
    for (int i = 0; i < 100; ++i) {
        if (i == 10)
            rat.input("Clock") = 0.0f;
        rat.tick();
        g.push_back(rat.output("Gate"));
    }
    EXPECT_EQ(std::count(g.begin(), g.end(), 10.0f), 50);
    EXPECT_EQ(g[24], 10.0f);
    EXPECT_EQ(g[25], 0.0f);
    EXPECT_EQ(g[50], 10.0f);

    // Width 1 holds the gate across the step (ties into the next one).
    Rig tie = seq_with_values();
    tie.knob("Width", 1.0f);
    for (int i = 0; i < 3; ++i)
        clock_once(tie, "Clock", "Gate");
    EXPECT_EQ(tie.output("Gate"), 10.0f);

    // Prob 0 and gate switches off both silence the gate.
    for (auto setup : {+[](Rig& x) { x.knob("Prob", 0.0f); },
                       +[](Rig& x) {
                           for (std::size_t k = 16; k < 32; ++k)
                               x.m->set_param(k, 0.0f);
                       }}) {
        Rig off = seq_with_values();
        setup(off);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(clock_once(off, "Clock", "Gate"), 0.0f);
    }
}

// --- ShiftReg ------------------------------------------------------------------

TEST(KelShiftReg, ShiftsAndLoops) {
    Rig r("kel/ShiftReg", sr);
    r.connect({"In", "Clock"});
    for (int i = 1; i <= 3; ++i) {
        r.input("In") = static_cast<float>(i);
        clock_once(r, "Clock", "1", 2, 2);
    }
    EXPECT_EQ(r.out, (std::vector<float>{3, 2, 1, 0, 0, 0, 0, 0}));

    // Loop 1 with Length 4 recycles the fourth stage once four values are in.
    Rig loop("kel/ShiftReg", sr);
    loop.connect({"In", "Clock"});
    loop.knob("Length", 3.0f).knob("Loop", 1.0f);
    for (int i = 1; i <= 10; ++i) {
        loop.input("In") = static_cast<float>(i);
        clock_once(loop, "Clock", "1", 2, 2);
    }
    EXPECT_EQ(loop.out, (std::vector<float>{2, 1, 4, 3, 2, 1, 4, 3}));

    // Unpatched: its own noise, +-5 V.
    Rig noise("kel/ShiftReg", sr);
    noise.m->seed(1);
    for (int i = 0; i < 8; ++i)
        clock_once(noise, "Clock", "1", 2, 2);
    for (float v : noise.out) {
        EXPECT_NE(v, 0.0f);
        EXPECT_LE(std::fabs(v), 5.0f);
    }
}

// --- Switch --------------------------------------------------------------------

int selected(const Rig& r) {
    for (int i = 0; i < 8; ++i)
        if (r.out[1 + i] > 0.5f * r.in[3])
            return i;
    return -1;
}

std::vector<int> switch_positions(Rig& r, int clocks) {
    std::vector<int> p;
    for (int i = 0; i < clocks; ++i) {
        clock_once(r, "Clock", "Out", 5, 5);
        p.push_back(selected(r));
    }
    return p;
}

TEST(KelSwitch, Modes) {
    struct Case {
        float mode, steps_index;
        std::vector<int> want;
    };
    const Case cases[] = {
        // The first clock after building does not advance.
        {0, 3, {0, 1, 2, 3, 0, 1}},
        {1, 3, {3, 2, 1, 0, 3, 2}},
        {2, 2, {0, 1, 2, 1, 0, 1, 2}},
        {0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Rig r("kel/Switch", sr);
        r.knob("Mode", c.mode).knob("Steps", c.steps_index);
        EXPECT_EQ(switch_positions(r, static_cast<int>(c.want.size())), c.want) << c.mode;
    }
    Rig rnd("kel/Switch", sr);
    rnd.m->seed(3);
    rnd.knob("Mode", 3.0f).knob("Steps", 7.0f);
    auto p = switch_positions(rnd, 200);
    for (std::size_t i = 1; i < p.size(); ++i) {
        EXPECT_NE(p[i], p[i - 1]);
        EXPECT_GE(p[i], 0);
        EXPECT_LT(p[i], 8);
    }
}

TEST(KelSwitch, ResetTimingStepOffsetAndRouting) {
    Rig r("kel/Switch", sr);
    switch_positions(r, 3); // at 2
    // A reset long after the clock: the next clock does not advance.
    r.run(100, "Out");
    r.input("Reset") = 10.0f;
    r.run(5, "Out");
    r.input("Reset") = 0.0f;
    r.run(5, "Out");
    EXPECT_EQ(switch_positions(r, 2), (std::vector<int>{0, 1}));
    // A reset within 1 ms after a clock lets the next clock advance.
    r.input("Clock") = 10.0f;
    r.tick();
    r.input("Clock") = 0.0f;
    r.input("Reset") = 10.0f;
    r.run(5, "Out");
    r.input("Reset") = 0.0f;
    EXPECT_EQ(switch_positions(r, 1), (std::vector<int>{1}));

    // "Step" adds positions, wrapping both ways; NaN adds none.
    const std::pair<float, int> offsets[] = {{1.0f, 2}, {-2.4f, 3}, {6.0f, 3}, {NAN, 1}};
    for (auto [volts, want] : offsets) {
        r.input("Step") = volts;
        r.tick();
        EXPECT_EQ(selected(r), want) << volts;
    }
    r.input("Step") = 0.0f;

    // Eight inputs to Out, "In" (10 V when unpatched) to the eight outputs.
    for (int i = 0; i < 8; ++i)
        r.in[4 + i] = static_cast<float>(i + 1);
    r.tick();
    EXPECT_EQ(r.output("Out"), 2.0f);
    EXPECT_EQ(r.out[2], 10.0f);
    std::vector<float> lights(8);
    r.m->lights(lights);
    EXPECT_EQ(lights, (std::vector<float>{0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(KelSwitch, FadeCrossesOverInFadeSeconds) {
    Rig r("kel/Switch", sr);
    r.knob("Fade", 0.01f); // 480 samples
    r.run(480, "Out");
    clock_once(r, "Clock", "Out", 5, 5); // the first clock does not advance
    r.input("Clock") = 10.0f;
    r.tick();
    r.input("Clock") = 0.0f;
    r.run(239, "Out");
    std::vector<float> lights(8);
    r.m->lights(lights);
    EXPECT_NEAR(lights[0], 0.5f, 0.01f);
    EXPECT_NEAR(lights[1], 0.5f, 0.01f);
    r.run(300, "Out");
    r.m->lights(lights);
    EXPECT_EQ(lights[1], 1.0f);
}

// --- Arp -----------------------------------------------------------------------

struct ArpRig : Rig {
    explicit ArpRig(bool clocked = true, std::uint16_t voice = 0, std::uint16_t voices = 1)
        : Rig("kel/Arp", sr) {
        m->seed(77);
        if (clocked)
            connect({"Clock"});
        ctx.voice_index = voice;
        ctx.voices = voices;
    }
    void press(std::initializer_list<int> keys, float velocity = 0.5f) {
        for (int k : keys)
            m->key_event(static_cast<std::uint8_t>(k), true, velocity);
    }
    void release(std::initializer_list<int> keys) {
        for (int k : keys)
            m->key_event(static_cast<std::uint8_t>(k), false, 0.0f);
    }
    // Notes played on the next clocks (semitones; -1 where the gate stays shut).
    std::vector<int> notes(int clocks) {
        std::vector<int> v;
        for (int i = 0; i < clocks; ++i) {
            const float gate = clock_once(*this, "Clock", "Gate", 10, 90);
            v.push_back(gate > 0.0f ? static_cast<int>(std::lround(output("V/Oct") * 12.0f + 60))
                                    : -1);
        }
        return v;
    }
};

TEST(KelArp, Modes) {
    struct Case {
        float mode, octaves;
        std::vector<int> want;
    };
    // Keys pressed 64, 60, 67.
    const Case cases[] = {
        {0, 0, {60, 64, 67, 60, 64}},
        {1, 0, {67, 64, 60, 67}},
        {2, 0, {60, 64, 67, 64, 60, 64}},
        {3, 0, {67, 64, 60, 64, 67, 64}},
        {5, 0, {64, 60, 67, 64}},
        {0, 1, {60, 64, 67, 72, 76, 79, 60}},
        {2, 1, {60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64}},
    };
    for (const Case& c : cases) {
        ArpRig a;
        a.knob("Mode", c.mode).knob("Octaves", c.octaves);
        a.press({64, 60, 67});
        EXPECT_EQ(a.notes(static_cast<int>(c.want.size())), c.want) << c.mode << " " << c.octaves;
    }
}

TEST(KelArp, RandomNeverRepeatsAndVoicesAgree) {
    ArpRig a, b;
    for (ArpRig* r : {&a, &b}) {
        r->knob("Mode", 4.0f);
        r->m->seed(1234); // ignored: only the first seed counts
        r->press({60, 62, 64, 65});
    }
    auto na = a.notes(100), nb = b.notes(100);
    EXPECT_EQ(na, nb);
    for (std::size_t i = 1; i < na.size(); ++i)
        EXPECT_NE(na[i], na[i - 1]);
}

TEST(KelArp, TwoVoicesTakeTurns) {
    ArpRig v0(true, 0, 2), v1(true, 1, 2);
    v0.press({60, 62, 64});
    v1.press({60, 62, 64});
    std::vector<int> n0, n1;
    for (int i = 0; i < 6; ++i) {
        n0.push_back(v0.notes(1)[0]);
        n1.push_back(v1.notes(1)[0]);
    }
    EXPECT_EQ(n0, (std::vector<int>{60, -1, 64, -1, 62, -1}));
    EXPECT_EQ(n1, (std::vector<int>{-1, 62, -1, 60, -1, 64}));
}

TEST(KelArp, ReleaseHoldAndSustain) {
    ArpRig a;
    a.press({60, 64});
    a.notes(2);
    a.release({60, 64});
    EXPECT_EQ(a.notes(2), (std::vector<int>{-1, -1})); // the list is empty

    // Hold on: released notes keep playing; a new chord replaces them.
    ArpRig h;
    h.knob("Hold", 1.0f);
    h.press({60, 64});
    h.tick();
    h.release({60, 64});
    EXPECT_EQ(h.notes(3), (std::vector<int>{60, 64, 60}));
    h.press({70});
    EXPECT_EQ(h.notes(2), (std::vector<int>{70, 70}));
    // While one key of the chord is down, a new key joins it.
    h.press({72});
    EXPECT_EQ(h.notes(2), (std::vector<int>{72, 70}));

    // The sustain pedal latches too; letting it go drops the released keys.
    ArpRig s;
    s.ctx.sustain = true;
    s.press({60, 67});
    s.tick();
    s.release({67});
    EXPECT_EQ(s.notes(2), (std::vector<int>{60, 67}));
    s.ctx.sustain = false;
    EXPECT_EQ(s.notes(2), (std::vector<int>{60, 60}));

    // The 33rd key is ignored.
    ArpRig full;
    for (int k = 0; k < 33; ++k)
        full.press({30 + k});
    auto n = full.notes(33);
    EXPECT_EQ(n[32], 30);
}

TEST(KelArp, FollowsTheTransportWithSwing) {
    struct Case {
        float swing;
        std::vector<int> step_samples; // at 120 bpm, 1/16: a pair lasts 12000 samples
    };
    const Case cases[] = {{0.0f, {0, 6000, 12000, 18000}}, {0.5f, {0, 9000, 12000, 21000}}};
    for (const Case& c : cases) {
        ArpRig a(false);
        a.knob("Swing", c.swing);
        a.press({60, 62});
        std::vector<int> at;
        for (int i = 0; i < 24000; ++i) {
            a.tick();
            if (a.output("Trig") > 0.0f && (at.empty() || i - at.back() > 100))
                at.push_back(i);
        }
        ASSERT_EQ(at.size(), c.step_samples.size()) << c.swing;
        for (std::size_t i = 0; i < at.size(); ++i)
            EXPECT_NEAR(at[i], c.step_samples[i], 2) << c.swing;
    }
}

TEST(KelArp, StoppedTransportStartsAChordAtOnceAndRunsAtTheTempo) {
    ArpRig a(false);
    a.ctx.running = false;
    a.ctx.tempo = 60.0; // 1/16 at 60 bpm: a step every 12000 samples
    a.run(500, "Gate");
    a.press({62});
    a.tick();
    EXPECT_EQ(a.output("Trig"), 10.0f);
    EXPECT_EQ(a.output("Gate"), 10.0f);
    EXPECT_NEAR(a.output("V/Oct"), 2.0f / 12.0f, 1e-6f);
    auto gate = a.run(12000, "Gate");
    EXPECT_NEAR(std::count(gate.begin(), gate.end(), 10.0f), 6000, 2); // Gate 0.5
    EXPECT_EQ(a.run(1, "Trig").back(), 10.0f);
}

TEST(KelArp, PatchedClockGateLengthAndOutputs) {
    ArpRig a;
    a.knob("Gate", 0.25f);
    a.press({60}, 0.8f);
    a.ctx.bend_semitones = 1.0f;
    for (int i = 0; i < 3; ++i)
        a.notes(1);
    a.input("Clock") = 10.0f;
    auto g = a.run(100, "Gate");
    EXPECT_EQ(std::count(g.begin(), g.end(), 10.0f), 25); // a quarter of the measured period
    EXPECT_NEAR(a.output("V/Oct"), 1.0f / 12.0f, 1e-6f);
    EXPECT_NEAR(a.output("Vel"), 8.0f, 1e-6f);

    // Reset restarts the pattern at its first note.
    ArpRig r;
    r.press({60, 62, 64});
    r.notes(2);
    r.input("Reset") = 10.0f;
    r.tick();
    r.input("Reset") = 0.0f;
    EXPECT_EQ(r.notes(2), (std::vector<int>{60, 62}));
}

} // namespace
