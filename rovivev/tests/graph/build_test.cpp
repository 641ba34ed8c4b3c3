/*
 * Builds graphs from small hand-written patches and compares the links, the settings and the full
 * warning list, order included, with what is expected. The helpers fill in modules and cables; a
 * test registers its kinds first, because the build looks them up by name, and then calls
 * build_area once per area. Patch ids are turned into positions through the graph's ids map, and
 * the module found there is cast to Probe to read what it recorded. The CarryFrom tests go one
 * step further: they run one graph, build a second and check what moves across.
 */
#include "rovivev/graph/build.hpp"
#include "rovivev/manifest.hpp"

#include "support/fixtures.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using namespace rovivev::testkit;
using patch::Area;
using patch::CableSpec;
using patch::ModuleInst;

namespace {

ModuleInst inst(std::uint32_t id, std::string kind, Area area = Area::voice) {
    ModuleInst m;
    m.id = id;
    m.kind = std::move(kind);
    m.area = area;
    return m;
}

// The numeric type goes on top of the kind name, so a module can be recognised by either. Such
// modules sit in the voice area.
ModuleInst legacy(std::uint32_t id, std::string kind, std::uint8_t type) {
    ModuleInst m = inst(id, std::move(kind));
    m.type_id = type;
    return m;
}

CableSpec cable(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                std::uint64_t to_port, float amount = 1.0f) {
    CableSpec c;
    c.from = from;
    c.from_port = from_port;
    c.to = to;
    c.to_port = to_port;
    c.amount = amount;
    return c;
}

// Here from_port numbers an input of the source module, not an output. The build replaces such a
// cable with links from whatever outputs feed that input.
CableSpec from_input(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                     std::uint64_t to_port, float amount) {
    CableSpec c = cable(from, from_port, to, to_port, amount);
    c.from_input = true;
    return c;
}

// Takes a patch id, not a position. An unknown id or a module that is not a Probe throws, so a
// wrong lookup ends the test instead of reading a bad reference. The reference is to the module
// itself, which may later be moved to another graph.
Probe& probe(graph::Graph& g, std::uint32_t id) {
    return dynamic_cast<Probe&>(*g.modules.at(g.ids.at(id)));
}

// Two test kinds with two inputs, two outputs and one knob.
struct Kinds {
    // The specs must stay above the registrations: members are initialised in the order they are
    // declared, and each registration is built from its spec.
    FixtureSpec node{"test/Node", 2, 2, 1};
    FixtureSpec picky{"test/Picky", 1, 1, 1};
    Registered node_kind{node};
    // The two messages come back as warnings behind the module's name when it is given a file or a
    // text.
    Registered picky_kind{picky,
                          {.file_message = "cannot read that file", .text_message = "bad text"}};
};

} // namespace

// The expected order is: notes on single modules, one line for all kinds that are not implemented
// (sorted by name, with counts), the count of unfed in-to-in cables, faults cable by cable in
// patch order, and last the count of cables to skipped modules.
TEST(BuildArea, WarningsComeInTheirOrder) {
    Kinds kinds;
    patch::Patch p;
    // Module 5 is a label (left out without a word); module 7 has a legacy type
    // number that no kind plays.
    p.modules = {
        inst(1, "test/Node"),    inst(2, "zz/Unknown"),          inst(3, "test/Picky"),
        inst(4, "aa/Unknown"),   legacy(5, "Name", 126),         inst(6, "zz/Unknown"),
        legacy(7, "Mystery", 2), inst(8, "test/Node", Area::fx), inst(9, "qq/Unknown", Area::fx),
    };
    // These indexes are positions in the list, so modules[2] is the module with id 3.
    p.modules[2].name = "Picky one";
    p.modules[2].file = "x.wav";
    p.modules[2].text = "1 +";
    p.modules[0].params = {0.5f, 0.1f, 0.2f};
    p.modules[0].modes = {1};
    p.cables = {
        cable(1, 0, 3, 0),            // fine
        cable(2, 0, 1, 0),            // from a skipped module
        cable(1, 5, 3, 0),            // no output 5
        cable(1, 0, 3, 4),            // no input 4
        cable(1, 0, 77, 0),           // nowhere: reported by the voice area only
        cable(8, 0, 1, 1),            // from the effects area
        cable(1, 1, 8, 0),            // into the effects area
        from_input(3, 0, 1, 1, 1.0f), // 3's input 0 is fed by 1: fine
        from_input(1, 1, 3, 0, 1.0f), // 1's input 1 is fed from the effects area
        from_input(3, 1, 1, 0, 1.0f), // nothing feeds 3's input 1
        cable(1, 0, 5, 0),            // into the label module
        cable(9, 0, 8, 0),            // effects area, from a skipped module
        cable(5, 0, 8, 1),            // from the label module into the effects area
    };
    std::vector<std::string> voice;
    graph::Graph g = graph::build_area(p, Area::voice, voice, 48000.0f);
    // The from-input cables resolve through every cable into their jacks,
    // good or bad, so some faults show more than once.
    std::vector<std::string> expect_voice = {
        "module 'test/Node' (id 1): 3 params / 1 modes given, spec has 1 / 0 — extras ignored",
        "Picky one: cannot read that file",
        "Picky one: bad text",
        "not implemented, skipped: Mystery ×1, aa/Unknown ×1, zz/Unknown ×2",
        "1 in-to-in cables have no output feeding them — ignored",
        "cable 1:5 -> 3:0 uses a port the module doesn't have — skipped",
        "cable 1:0 -> 3:4 uses a port the module doesn't have — skipped",
        "cable 1:0 -> 77:0 references missing module — skipped",
        "cable 8:0 -> 1:1 crosses areas — skipped",
        "cable 1:5 -> 1:1 uses a port the module doesn't have — skipped",
        "cable 8:0 -> 1:1 crosses areas — skipped",
        "cable 8:0 -> 3:0 crosses areas — skipped",
        "cable 1:5 -> 3:0 uses a port the module doesn't have — skipped",
        "cable 1:0 -> 5:0 references missing module — skipped",
        "1 cables to skipped modules dropped",
    };
    EXPECT_EQ(voice, expect_voice);
    EXPECT_EQ(g.size(), 2u);
    // The second 1:0 -> 3:0 comes from the cable 1:1 -> 3:0 between inputs: input 1:1 is fed from
    // input 3:0, which is fed by output 1:0. The walk then meets the cable it started from and
    // must stop there.
    EXPECT_EQ(g.port_links.size(), 3u); // 1:0 -> 3:0 twice, 1:0 -> 1:1

    std::vector<std::string> fx;
    // A cable that crosses areas is reported by the area it leads into, so these two differ from
    // the ones above. The crossing is noticed before the missing source: 5:0 -> 8:1 is called a
    // crossing although module 5 is a label that was left out.
    graph::Graph f = graph::build_area(p, Area::fx, fx, 48000.0f);
    std::vector<std::string> expect_fx = {
        "FX area: not implemented, skipped: qq/Unknown ×1",
        "cable 1:1 -> 8:0 crosses areas — skipped",
        "cable 5:0 -> 8:1 crosses areas — skipped",
        "FX area: 1 cables to skipped modules dropped",
    };
    EXPECT_EQ(fx, expect_fx);
    EXPECT_EQ(f.size(), 1u);
}

TEST(BuildArea, CablesFromInputJacksFollowTheirFeeders) {
    Kinds kinds;
    patch::Patch p;
    for (std::uint32_t id = 1; id <= 6; ++id)
        p.modules.push_back(inst(id, "test/Node"));
    // The walk starts with the amount of the last cable and multiplies back towards the outputs.
    // For 4:1 that is 4 x 3 = 12, clamped to 4, then 4 x 0.5 = 2 from 1:1 and 4 x -1 = -4 from
    // 5:0. Clamping just the final product would give 4 instead of 2, so the order matters.
    p.cables = {
        cable(1, 1, 2, 0, 0.5f),      from_input(2, 0, 3, 0, 3.0f), // 1:1 at 0.5 x 3
        from_input(3, 0, 4, 1, 4.0f), // through 3's input: clamped at every step
        cable(5, 0, 2, 0, -1.0f),     // a second feeder of 2's input 0
        from_input(6, 0, 6, 1, 1.0f), // a loop of jacks with no output in it
        from_input(6, 1, 6, 0, 1.0f),
    };
    std::vector<std::string> warnings;
    graph::Graph g = graph::build_area(p, Area::voice, warnings, 48000.0f);
    // Links are expected in cable order, and within one in-to-in cable in the order of its
    // feeders. That is why the direct cable from module 5 comes last.
    struct L {
        std::uint32_t from;
        std::size_t port;
        std::uint32_t to;
        std::size_t input;
        float amount;
    } expect[] = {
        {1, 1, 2, 0, 0.5f}, {1, 1, 3, 0, 1.5f},  {5, 0, 3, 0, -3.0f},
        {1, 1, 4, 1, 2.0f}, {5, 0, 4, 1, -4.0f}, {5, 0, 2, 0, -1.0f},
    };
    // Must stop the test on a mismatch, since the loop below indexes port_links by the length of
    // the expected list.
    ASSERT_EQ(g.port_links.size(), std::size(expect));
    for (std::size_t i = 0; i < std::size(expect); ++i) {
        const graph::Link& l = g.port_links[i];
        EXPECT_EQ(l.from, g.ids.at(expect[i].from)) << i;
        EXPECT_EQ(l.from_port, expect[i].port) << i;
        EXPECT_EQ(l.to, g.ids.at(expect[i].to)) << i;
        EXPECT_EQ(l.dest, expect[i].input) << i;
        EXPECT_FLOAT_EQ(l.amount, expect[i].amount) << i;
    }
    EXPECT_EQ(warnings,
              std::vector<std::string>{"2 in-to-in cables have no output feeding them — ignored"});
}

TEST(BuildArea, ModulesAreConfiguredFromThePatch) {
    FixtureSpec s("test/Configured", 2, 1, 3);
    s.params[1].default_ = 0.25f;
    s.params[2].mapping = spec::Mapping::plain();
    s.params[2].scaling = spec::Scaling::stepped;
    s.params[2].max = 4.0f;
    // Each mode here gives a name, a number of choices and a default.
    s.modes = {{"a", 6, 2}, {"b", 0, 0}, {"c", 3, 1}};
    Registered kind(s);
    Kinds kinds;
    patch::Patch p;
    // Id 10 is used twice on purpose. Both modules are made, but cables and lookups by id reach
    // the later one.
    p.modules = {inst(10, "test/Configured"), inst(11, "test/Node"), inst(10, "test/Node")};
    p.modules[0].params = {0.75f};
    p.modules[0].modes = {9, 4};
    p.modules[1].params = {0.0f};
    p.modules[2].params = {0.0f};
    CableSpec knob = CableSpec::to_knob(11, 0, 10, 2, 1.0f);
    p.cables = {cable(11, 0, 10, 1), knob};
    std::vector<std::string> warnings;
    graph::Graph g = graph::build_area(p, Area::voice, warnings, 44100.0f);
    // The knob cable meets the later module 10, which has one knob only.
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "cable 11:0 -> 10:2 uses a port the module doesn't have — skipped"});
    ASSERT_EQ(g.size(), 3u);
    // A later module with the same id takes the id over.
    EXPECT_EQ(g.ids.at(10), 2u);
    // Fetched by position, because looking up id 10 now gives the module at position 2.
    Probe& c = dynamic_cast<Probe&>(*g.modules[0]);
    // The first value comes from the patch; the other two were not given and fall back to the
    // spec's defaults.
    EXPECT_EQ(c.params, (std::vector<float>{0.75f, 0.25f, 0.0f}));
    // Mode 9 of 6 choices becomes the last one, 5; mode 4 of a mode with no choices becomes 0; the
    // third is not given and takes its default, 1.
    EXPECT_EQ(c.modes, (std::vector<std::uint8_t>{5, 0, 1}));
    EXPECT_EQ(c.seeds, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(graph::fmix64(0))}));
    EXPECT_EQ(g.ctx.rate, 44100.0f);
    // The cables went to the later module 10, the plain Node.
    Probe& later = probe(g, 10);
    EXPECT_EQ(later.connected, (std::vector<bool>{false, true}));
    // Modules are told about their connections once, even when no cable reaches them, as here.
    EXPECT_EQ(c.set_connected_calls, 1);
    EXPECT_EQ(g.knob_links.size(), 0u);
}

TEST(BuildArea, KnobCablesBecomeKnobLinks) {
    Kinds kinds;
    FixtureSpec three("test/Three", 0, 1, 3);
    Registered kind(three);
    patch::Patch p;
    p.modules = {inst(1, "test/Node"), inst(2, "test/Three")};
    p.cables = {CableSpec::to_knob(1, 1, 2, 2, -0.5f)};
    std::vector<std::string> warnings;
    graph::Graph g = graph::build_area(p, Area::voice, warnings, 48000.0f);
    ASSERT_EQ(g.knob_links.size(), 1u);
    // For a knob link dest is the knob's index in the destination module, not an input.
    EXPECT_EQ(g.knob_links[0].dest, 2u);
    EXPECT_EQ(g.knob_links[0].amount, -0.5f);
    EXPECT_TRUE(g.port_links.empty());
    EXPECT_EQ(g.steps[0].module, 0u); // the source runs first
    EXPECT_TRUE(g.steps[1].has_knob_mods);
}

// An area without modules still gives a graph that can be run; it has no steps and returns zero.
TEST(BuildArea, AnEmptyAreaHasNoSteps) {
    patch::Patch p;
    std::vector<std::string> warnings;
    graph::Graph g = graph::build_area(p, Area::fx, warnings, 48000.0f);
    EXPECT_TRUE(g.steps.empty());
    EXPECT_TRUE(warnings.empty());
    graph::ChannelBuffers out(4);
    EXPECT_EQ(g.process_from(nullptr, 0, 4, out), 0.0f);
}

// Each module tests one case: 1 and 2 are unchanged, 3 has a new text, 4 has a new text but is
// listed to follow, and 5 has a new kind. A tick count of 100 means the running module was moved,
// 0 that the fresh one stayed.
TEST(CarryFrom, RunningModulesMoveIntoTheRebuiltGraph) {
    Kinds kinds;
    FixtureSpec other("test/Other", 2, 2, 1);
    Registered other_kind(other);
    patch::Patch before;
    before.modules = {inst(1, "test/Node"), inst(2, "test/Node"), inst(3, "test/Node"),
                      inst(4, "test/Node"), inst(5, "test/Node")};
    before.modules[2].text = "old";
    before.modules[3].text = "old";
    before.cables = {cable(1, 0, 2, 0)};
    patch::Patch after = before;
    after.modules[2].text = "new"; // a changed text starts afresh...
    after.modules[3].text = "new"; // ...unless the module follows its state
    after.modules[4].kind = "test/Other";
    after.cables = {cable(2, 0, 1, 0)};

    std::vector<std::string> w;
    graph::Graph old = graph::build_area(before, Area::voice, w, 48000.0f);
    graph::Graph fresh = graph::build_area(after, Area::voice, w, 48000.0f);
    old.set_patch_param(0, 0, 0.5f);
    graph::ChannelBuffers out(100);
    old.process_from(nullptr, 0, 100, out);
    // Set on the old graph after it has run, so finding these values in the fresh one shows they
    // were carried. The level is set on the fresh side instead and must survive the carry.
    old.gate_event = 2;
    old.ctx.note = 70.0f;
    fresh.ctx.level = 0.5f;
    // Taken before the carry, so that afterwards the test can tell the same object from an equal
    // copy.
    Probe* playing = &probe(old, 1);
    const std::uint32_t follow[] = {4};

    // The carry must not allocate on the heap; the vectors are set up before it for that reason.
    EXPECT_NO_HEAP(fresh.carry_from(old, after, before, follow));
    EXPECT_EQ(&probe(fresh, 1), playing);
    EXPECT_EQ(probe(fresh, 1).ticks, 100u);
    EXPECT_EQ(probe(fresh, 1).connected, (std::vector<bool>{true, false})); // the new cables
    // The last output is carried too, so a module that reads it before its source has run again
    // gets the old value and not silence.
    EXPECT_EQ(fresh.outputs_of(0)[0], 0.5f);
    EXPECT_EQ(probe(fresh, 2).ticks, 100u);
    EXPECT_EQ(probe(fresh, 3).ticks, 0u);
    EXPECT_EQ(probe(fresh, 4).ticks, 100u);
    EXPECT_EQ(probe(fresh, 5).ticks, 0u);
    EXPECT_EQ(probe(old, 3).ticks, 100u); // the old one stays behind
    EXPECT_EQ(fresh.ctx.sample_count, 100u);
    EXPECT_EQ(fresh.ctx.note, 70.0f);
    EXPECT_EQ(fresh.ctx.level, 0.5f);
    EXPECT_EQ(fresh.gate_event, 2);
}

TEST(CarryFrom, OnlyTheContextMovesBetweenRates) {
    graph::Graph old(48000.0f), fresh(96000.0f);
    old.ctx.sample_count = 1000;
    old.ctx.beat = 3.5;
    fresh.carry_context_from(old);
    // The count is rescaled to keep the same time: 1000 samples at 48000 last as long as 2000 at
    // 96000. The beat does not depend on the rate and moves as it is, while rate and dt stay those
    // of the new graph.
    EXPECT_EQ(fresh.ctx.sample_count, 2000u);
    EXPECT_EQ(fresh.ctx.rate, 96000.0f);
    EXPECT_FLOAT_EQ(fresh.ctx.dt, 1.0f / 96000.0f);
    EXPECT_EQ(fresh.ctx.beat, 3.5);
    // Results are cut down, not rounded (3 x 1 / 2 = 1.5 gives 1), and held within the range of
    // the integer: negative gives 0, infinity or too large gives the maximum. Converting such a
    // double directly would be undefined behaviour.
    struct Case {
        std::uint64_t count;
        double new_rate, old_rate;
        std::uint64_t expect;
    } cases[] = {
        {3, 1.0, 2.0, 1},
        {5, -1.0, 1.0, 0},
        {5, 1.0, 0.0, std::numeric_limits<std::uint64_t>::max()},
        {0, 1.0, 0.0, 0}, // 0 x inf is NaN
        {std::numeric_limits<std::uint64_t>::max(), 2.0, 1.0,
         std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graph::rescaled_count(c.count, c.new_rate, c.old_rate), c.expect) << c.count;
}

namespace {

// A missing name marks the test as failed but does not stop it; the 0 returned just lets it go on.
std::size_t port_named(std::span<const spec::PortSpec> ports, std::string_view name) {
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (ports[i].name == name)
            return i;
    ADD_FAILURE() << "no port " << name;
    return 0;
}

} // namespace

TEST(BuildArea, BuiltInKindsAcrossFamilies) {
    const spec::Spec& keyboard = *manifest::built_in("Keyboard");
    const spec::Spec& vco = *manifest::built_in("kel/VCO");
    const spec::Spec& osc = *manifest::built_in("OscA");
    std::size_t pitch_out = port_named(keyboard.outputs, "Pitch");
    std::size_t voct = port_named(vco.inputs, "V/Oct");
    std::size_t osc_pitch = port_named(osc.inputs, "Pitch");
    patch::Patch p;
    p.modules = {legacy(1, "Keyboard", 1), inst(2, "kel/VCO"), legacy(3, "OscA", 97),
                 inst(4, "custom/Keyboard")};
    p.cables = {cable(1, pitch_out, 2, voct), cable(1, pitch_out, 3, osc_pitch),
                cable(2, 0, 3, osc_pitch, 0.5f), cable(4, 0, 2, voct)};
    std::vector<std::string> warnings;
    graph::Graph g = graph::build_area(p, Area::voice, warnings, 48000.0f);
    // The message is evaluated when the assertion fails, and then the list has a first element.
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(g.size(), 4u);
    // Feeds are grouped by the position of the receiving module, and each group keeps the order of
    // the cables.
    const auto& into_vco = g.feeds[g.ids.at(2)];
    const auto& into_osc = g.feeds[g.ids.at(3)];
    ASSERT_EQ(into_vco.size(), 2u);
    EXPECT_FLOAT_EQ(into_vco[0].gain, 64.0f / 3.0f);
    EXPECT_FLOAT_EQ(into_vco[0].offset, 1.0f / 3.0f);
    EXPECT_EQ(into_vco[1].gain, 1.0f); // the starter family is not converted
    ASSERT_EQ(into_osc.size(), 2u);
    EXPECT_EQ(into_osc[0].gain, 1.0f);
    EXPECT_EQ(into_osc[0].offset, 0.0f);
    // This is the inverse of the conversion above, times the cable's amount. Solving y = 64/3 x +
    // 1/3 for x gives 3/64 y - 1/64, and the amount 0.5 halves both parts. The offset applies when
    // both ports are marked as pitch; otherwise just the gain is left.
    EXPECT_FLOAT_EQ(into_osc[1].gain, 0.5f * 3.0f / 64.0f);
    float offset = vco.outputs[0].pitch && osc.inputs[osc_pitch].pitch ? -0.5f / 64.0f : 0.0f;
    EXPECT_FLOAT_EQ(into_osc[1].offset, offset);
    // Every made module answers its spec's port counts.
    for (std::size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(g.modules[i]->n_in(), g.specs[i]->inputs.size()) << g.specs[i]->kind;
        EXPECT_EQ(g.modules[i]->n_out(), g.specs[i]->outputs.size()) << g.specs[i]->kind;
    }
    graph::ChannelBuffers out(64);
    // Even the first block after a build must run without touching the heap, so its buffers are
    // made beforehand.
    EXPECT_NO_HEAP(g.process_from(nullptr, 0, 64, out));
}
