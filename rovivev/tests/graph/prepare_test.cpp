/*
 * Checks what building a graph settles before and during prepare(): cable factors, input defaults,
 * evaluation order, seeds, and the lists of meters, lights and MIDI modules. Where a result cannot
 * be read from the graph directly, the test runs a few samples and looks at what the probes
 * received. Modules get their index from add(), and cables refer to modules by that index, so the
 * order of the add() calls is part of most expectations.
 */
#include "support/test_graph.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovivev;
using namespace rovivev::testkit;

namespace {

// A one-knob source whose outputs all carry the knob's value.
FixtureSpec source_spec(const std::string& kind, bool legacy, bool pitch) {
    FixtureSpec s(kind, 0, 1, 1);
    s.legacy = legacy;
    s.params[0].min = -100.0f;
    s.params[0].max = 100.0f;
    s.outputs[0].pitch = pitch;
    return s;
}

// The pitch flag sits on the input here and on the output in source_spec. The scaling test sets
// both alike, since the pitch offset applies when a pitch output feeds a pitch input.
FixtureSpec sink_spec(const std::string& kind, bool legacy, bool pitch) {
    FixtureSpec s(kind, 1, 1);
    s.legacy = legacy;
    s.inputs[0].pitch = pitch;
    return s;
}

} // namespace

TEST(GraphPrepare, CablesAreScaledBetweenFamilies) {
    // Legacy to volt multiplies by 64/3 and adds 1/3 for pitch. Volt to legacy is the exact
    // inverse, 3/64 and -1/64, so a pitch of 1 becomes 2/64. The amount scales the offset too: at
    // 0.5 the result is half of 21.67. Kinds under custom/ are passed through unscaled in both
    // directions, even though their legacy flag is false like that of the kel/ kinds.
    struct Case {
        const char* what;
        const char* from;
        bool from_legacy;
        const char* to;
        bool to_legacy;
        bool pitch;
        float amount;
        float expect; // what the destination reads for a source value of 1
    } cases[] = {
        {"legacy pitch into volt pitch", "Keyboard", true, "kel/VCO", false, true, 1.0f,
         64.0f / 3.0f + 1.0f / 3.0f},
        {"legacy into volt", "Keyboard", true, "kel/VCO", false, false, 1.0f, 64.0f / 3.0f},
        {"legacy into volt at half amount", "Keyboard", true, "kel/VCO", false, true, 0.5f,
         0.5f * (64.0f / 3.0f + 1.0f / 3.0f)},
        {"volt pitch into legacy pitch", "kel/VCO", false, "OscA", true, true, 1.0f,
         0.046875f - 0.015625f},
        {"volt into legacy", "kel/VCO", false, "OscA", true, false, 1.0f, 0.046875f},
        {"legacy into legacy", "Keyboard", true, "OscA", true, true, 1.0f, 1.0f},
        {"custom into volt", "custom/Keyboard", false, "kel/VCO", false, true, 1.0f, 1.0f},
        {"legacy into custom", "Keyboard", true, "custom/OscA", false, true, 1.0f, 1.0f},
        {"volt into custom", "kel/LFO", false, "custom/OscA", false, false, -2.0f, -2.0f},
        {"amount clamped by the caller stays", "kel/LFO", false, "kel/VCA", false, false, 4.0f,
         4.0f},
    };
    for (const Case& c : cases) {
        TestGraph t;
        std::size_t a = t.add(source_spec(c.from, c.from_legacy, c.pitch).keep());
        std::size_t b = t.add(sink_spec(c.to, c.to_legacy, c.pitch).keep());
        t.cable(a, 0, b, 0, c.amount);
        t.g.prepare();
        // With a source value of 1 the destination reads factor plus offset directly.
        t.g.set_patch_param(a, 0, 1.0f);
        t.run();
        EXPECT_NEAR(t.probes[b]->last_in[0], c.expect, 1e-5) << c.what;
    }
}

TEST(GraphPrepare, NormalsConnectedFlagsAndSlots) {
    TestGraph t;
    FixtureSpec dst("test/Dst", 3, 2);
    dst.inputs[0].normal = 0.25f;
    dst.inputs[1].normal = 0.5f;
    dst.inputs[2].normal = 10.0f;
    std::size_t src = t.add(source_spec("test/Src", false, false).keep());
    std::size_t d = t.add(dst.keep());
    // A module whose own counts are 0 still gets one slot of each.
    std::size_t empty = t.add(FixtureSpec("test/Empty", 0, 0).keep());
    t.cable(src, 0, d, 1);
    t.g.prepare();

    Probe& p = *t.probes[d];
    // Input 1 alone has a cable. The others keep their normal values, and the 10 shows that a
    // normal is not limited to 0..1.
    EXPECT_EQ(p.connected, (std::vector<bool>{false, true, false}));
    // The flags are handed over once as a whole, not once per cable.
    EXPECT_EQ(p.set_connected_calls, 1);
    EXPECT_EQ(t.g.outputs_of(empty).size(), 1u);
    EXPECT_EQ(t.g.inputs_of(empty).size(), 1u);
    t.g.set_patch_param(src, 0, 3.0f);
    t.run();
    EXPECT_EQ(p.last_in[0], 0.25f);
    EXPECT_EQ(p.last_in[1], 3.0f);
    EXPECT_EQ(p.last_in[2], 10.0f);
    EXPECT_EQ(t.probes[empty]->ticks, 1u);
}

TEST(GraphPrepare, PortsBeyondTheModulesOwnSlotsDoNothing) {
    TestGraph t;
    // The spec promises two outputs and two inputs, the modules answer one.
    FixtureSpec wide("test/Wide", 2, 2, 1);
    wide.params[0].min = -100.0f;
    std::size_t a = t.add(wide.keep(), {.n_in = 1, .n_out = 1});
    std::size_t b = t.add(wide.keep(), {.n_in = 1, .n_out = 1});
    // NaN marks the one output a really has. If the cable from the absent output 1 fell back to
    // slot 0, or the one into the absent input 1 landed in slot 0, b would read NaN instead of 0.
    t.g.set_patch_param(a, 0, std::nanf(""));
    t.cable(a, 1, b, 0); // from an output a does not have
    t.cable(a, 0, b, 1); // into an input b does not have
    t.g.prepare();
    // The cable still counts as plugged in; it just carries nothing.
    EXPECT_EQ(t.probes[b]->connected, (std::vector<bool>{true}));
    t.run(3);
    EXPECT_EQ(t.probes[b]->last_in[0], 0.0f);
    EXPECT_TRUE(std::isnan(t.g.outputs_of(a)[0]));
}

TEST(GraphPrepare, EvaluationOrderFollowsCablesAndBreaksLoopsByIndex) {
    // The expected orders fit a depth-first walk from index 0 upwards that follows links in the
    // order they were made, with the finishing order then reversed. In the last case module 0
    // visits 2 and then 1, so they finish as 2, 1, 0 and run as 0, 1, 2. In a loop, the link back
    // to a module still being visited is ignored, so the lowest index runs first.
    struct Case {
        const char* what;
        std::size_t modules;
        std::vector<std::pair<std::size_t, std::size_t>> port_links;
        std::vector<std::pair<std::size_t, std::size_t>> knob_links;
        std::vector<std::size_t> order;
    } cases[] = {
        {"a chain added backwards", 3, {{2, 1}, {1, 0}}, {}, {2, 1, 0}},
        {"two modules feeding each other", 2, {{0, 1}, {1, 0}}, {}, {0, 1}},
        {"the same loop seen from the other module", 2, {{1, 0}, {0, 1}}, {}, {0, 1}},
        {"knob links order too", 2, {}, {{1, 0}}, {1, 0}},
        {"a loop of three entered at its lowest index", 3, {{0, 1}, {1, 2}, {2, 0}}, {}, {0, 1, 2}},
        {"unconnected modules run in reverse index order", 3, {}, {}, {2, 1, 0}},
        {"successors in link order", 3, {{0, 2}, {0, 1}}, {}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        TestGraph t;
        for (std::size_t i = 0; i < c.modules; ++i)
            t.add(FixtureSpec("test/Node", 1, 1, 1).keep());
        for (auto [from, to] : c.port_links)
            t.cable(from, 0, to, 0);
        for (auto [from, to] : c.knob_links)
            t.knob_cable(from, 0, to, 0);
        t.g.prepare();
        EXPECT_EQ(t.order(), c.order) << c.what;
    }
}

TEST(GraphPrepare, ALoopHasOneSampleOfDelay) {
    TestGraph t;
    FixtureSpec node("test/Node", 1, 1, 1);
    node.params[0].max = 10.0f;
    std::size_t a = t.add(node.keep());
    std::size_t b = t.add(node.keep());
    t.cable(a, 0, b, 0);
    t.cable(b, 0, a, 0);
    std::size_t self = t.add(node.keep());
    t.cable(self, 0, self, 0);
    t.g.prepare();
    t.g.set_patch_param(a, 0, 1.0f);
    t.g.set_patch_param(self, 0, 1.0f);
    t.run();
    // a ran first and read b's output of the previous sample (0); b read a's of this one.
    EXPECT_EQ(t.probes[a]->last_in[0], 0.0f);
    EXPECT_EQ(t.probes[b]->last_in[0], 1.0f);
    t.run();
    EXPECT_EQ(t.probes[a]->last_in[0], 1.0f);
    // A module feeding itself counts up one per sample.
    t.run(3);
    // Its output is its input plus the knob value of 1. Five samples have run by now, 1 + 1 + 3,
    // so it has counted to 5.
    EXPECT_EQ(t.g.outputs_of(self)[0], 5.0f);
}

TEST(GraphPrepare, AddSeedsByIndexAndCollectsListsAndMeters) {
    TestGraph t;
    FixtureSpec in4("In4", 0, 4);
    in4.legacy = true;
    in4.legacy_type = 171; // output meters 0..3
    FixtureSpec mux("Mux18", 2, 8);
    mux.legacy = true;
    mux.legacy_type = 21; // step LEDs, no meters
    std::size_t a = t.add(FixtureSpec("test/Plain", 1, 1).keep(), {.sends_midi = true});
    std::size_t b = t.add(in4.keep(), {.takes_midi = true});
    std::size_t c = t.add(mux.keep());
    std::size_t d = t.add(in4.keep(), {.n_lights = 2}); // shows its own lights
    t.g.prepare();
    // Comparing the whole list also proves that the module was seeded exactly once. The seed is
    // the low 32 bits of the mixed index.
    EXPECT_EQ(t.probes[a]->seeds,
              (std::vector<std::uint32_t>{static_cast<std::uint32_t>(graph::fmix64(0))}));
    EXPECT_EQ(t.probes[c]->seeds[0], static_cast<std::uint32_t>(graph::fmix64(2)));
    EXPECT_NE(t.probes[a]->seeds[0], t.probes[b]->seeds[0]);
    EXPECT_EQ(t.g.midi_senders, (std::vector<std::size_t>{a}));
    EXPECT_EQ(t.g.midi_takers, (std::vector<std::size_t>{b}));
    // Evaluation must not allocate, so the room for messages is reserved ahead.
    EXPECT_GE(t.g.midi_out.capacity(), 512u);
    // Four meters belong to b. The step lights of c need none, and d shows its own lights, so it
    // adds none either.
    EXPECT_EQ(t.g.meters.size(), 4u);
    // c has no meters, yet its start still points just past the four of b.
    EXPECT_EQ(t.g.meter_start[c], 4u);
    EXPECT_EQ(t.g.lights_of[c].size(), 8u);
    EXPECT_TRUE(t.g.lights_of[d].empty());
}

// add() alone works out these factors, so the test needs no prepare().
TEST(GraphPrepare, InputsThatAddToKnobs) {
    FixtureSpec osc("OscA", 2, 1, 2);
    osc.legacy = true;
    osc.params[0].max = 127.0f;
    osc.inputs[0].knob = 0;
    osc.inputs[0].adds = 256.0f;
    osc.inputs[1].knob = 1;
    // Dividing by this range would divide by zero, so the input is left out of the list and a
    // single entry remains.
    osc.params[1].max = 0.0f; // an empty range shows no movement
    osc.inputs[1].adds = 1.0f;
    TestGraph t;
    std::size_t m = t.add(osc.keep());
    ASSERT_EQ(t.g.knob_inputs[m].size(), 1u);
    // The factor turns an input signal into a share of the knob's range: what the input adds, 256,
    // over the range of 127. A signal of 1/256 then moves the knob by 1/127.
    EXPECT_FLOAT_EQ(t.g.knob_inputs[m][0].factor, 256.0f / 127.0f);
}
