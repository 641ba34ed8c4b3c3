/*
 * Checks how a patch with composite instances is expanded into a flat patch of plain modules. The
 * tests build small patches with `mod`, `cable` and `tap`, often around the `trio` definition, and
 * hand them to `composite::flatten_in` through the fixture's `flat`. The result carries the new
 * patch and three maps that lead from an instance's exported knobs, inputs and outputs to the
 * inner jacks. An instance that can't be expanded is left out and named in a warning. The last
 * test reaches the same expansion through `graph::build_area`.
 */
#include "../patch/fixtures.hpp"

#include "rovivev/composite/flatten.hpp"
#include "rovivev/graph/build.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using composite::CompositeDef;
using composite::Flat;
using composite::Jack;
using patch::Area;
using patch::CableSpec;
using patch::ModuleInst;
using patch::Patch;

namespace {

// Leaves area, place, params and modes at their defaults, so a test that needs one of them sets it
// on the patch afterwards. The default area is voice.
ModuleInst mod(std::uint32_t id, std::string kind, std::string name = {}) {
    return ModuleInst{.kind = std::move(kind), .id = id, .name = std::move(name)};
}

CableSpec cable(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                std::uint64_t to_port, float amount = 1.0f) {
    return CableSpec{
        .from = from, .from_port = from_port, .to = to, .to_port = to_port, .amount = amount};
}

// With from_input set, from_port counts the inputs of `from`, and the cable carries the signals
// that arrive at that input instead of an output's signal.
CableSpec tap(std::uint32_t from, std::uint64_t input, std::uint32_t to, std::uint64_t to_port,
              float amount = 1.0f) {
    CableSpec c = cable(from, input, to, to_port, amount);
    c.from_input = true;
    return c;
}

std::vector<std::uint32_t> ids(const Patch& p) {
    std::vector<std::uint32_t> v;
    for (const ModuleInst& m : p.modules)
        v.push_back(m.id);
    return v;
}

// Three mixers; input 0 feeds mixers 1 and 2, output 0 is mixer 3's, and the
// knob of mixer 2's second level is exported.
CompositeDef trio(std::string name = "Trio") {
    CompositeDef d;
    d.name = std::move(name);
    d.modules = {mod(1, "kel/Mixer", "A"), mod(2, "kel/Mixer", "B"), mod(3, "kel/Mixer", "C")};
    // One inner module has a place of its own, so a test can see that it does not survive the
    // expansion.
    d.modules[0].pos = std::array<std::uint8_t, 2>{3, 4};
    d.cables = {cable(1, 0, 3, 0), cable(2, 0, 3, 1)};
    d.inputs = {{"In", {{1, 0}, {2, 1}}}};
    d.outputs = {{"Out", {3, 0}}};
    // Exported knob 0 is knob 1 of module 2: the two indices differ, so a reference that is moved
    // to the right module but keeps its old index is caught.
    d.params = {{"Level", 2, 1}};
    return d;
}

class Flatten : public ::testing::Test {
protected:
    fixtures::Standard fixture;
    // Lives as long as the test, across several calls of `flat`; a test that checks it again after
    // another call clears it first.
    std::vector<std::string> warnings;

    Flat flat(const Patch& p) { return composite::flatten_in(p, warnings, 0); }
};

} // namespace

TEST_F(Flatten, APatchWithoutInstancesComesBackAsItIs) {
    Patch p;
    p.modules = {mod(1, "kel/VCO"), mod(2, "composite/Trio")};
    p.modules[1].type_id = 7; // a legacy module, whatever its kind says
    // The amount 9 is above the limit of 4 that applies when a patch is expanded; here it must
    // come back unchanged.
    p.cables = {cable(1, 0, 2, 0, 9.0f)};
    p.composites = {trio()};
    Flat f = flat(p);
    // The comparison includes the list of definitions: with nothing to expand it is kept, while an
    // expansion leaves that list empty.
    EXPECT_EQ(f.patch, p);
    EXPECT_TRUE(f.knob_map.empty() && f.input_map.empty() && f.output_map.empty());
    EXPECT_TRUE(warnings.empty());
}

// The highest id in the patch is 7, so the fresh ids start at 8. Instance 2 becomes 8, 9, 10 and
// instance 3 becomes 11, 12, 13, each group at the position in the list where its instance stood.
TEST_F(Flatten, FreshIdsNamesPlacesAndAreas) {
    Patch p;
    p.modules = {mod(1, "kel/VCO"), mod(2, "composite/Trio", "Lead"), mod(7, "kel/VCO"),
                 mod(3, "composite/Trio")};
    p.modules[1].area = Area::fx;
    p.modules[1].pos = std::array<std::uint8_t, 2>{5, 5};
    p.composites = {trio()};
    // A nameless inner module still gets the prefix and the slash, which gives "Lead/" and "Trio/"
    // below.
    p.composites[0].modules[2].name.clear();
    Flat f = flat(p);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(ids(f.patch), (std::vector<std::uint32_t>{1, 8, 9, 10, 7, 11, 12, 13}));
    EXPECT_TRUE(f.patch.composites.empty());
    // The prefix is the instance's name, or the definition's name "Trio" where the instance has
    // none.
    const char* names[] = {"", "Lead/A", "Lead/B", "Lead/", "", "Trio/A", "Trio/B", "Trio/"};
    for (std::size_t i = 0; i < f.patch.modules.size(); ++i)
        EXPECT_EQ(f.patch.modules[i].name, names[i]) << i;
    // These three come from the instance in the fx area and take over its area. Neither the
    // instance's place {5, 5} nor the inner module's {3, 4} is passed on, since several modules
    // can't share one place.
    for (std::size_t i : {1, 2, 3}) {
        EXPECT_EQ(f.patch.modules[i].area, Area::fx);
        EXPECT_FALSE(f.patch.modules[i].pos || f.patch.modules[i].x);
    }
    EXPECT_EQ(f.patch.modules[5].area, Area::voice);
    // Keys are the instance's id and the exported index, values the fresh id and the inner index.
    // Inner module 2 of instance 2 is now 9, and the knob exported as 0 is its knob 1.
    EXPECT_EQ(f.knob_map.at(Jack{2, 0}), (Jack{9, 1}));
    EXPECT_EQ(f.knob_map.at(Jack{3, 0}), (Jack{12, 1}));
    // An input maps to a list, because one exported input can feed several inner jacks; a knob or
    // an output maps to a single jack.
    EXPECT_EQ(f.input_map.at(Jack{2, 0}), (std::vector<Jack>{{8, 0}, {9, 1}}));
    EXPECT_EQ(f.output_map.at(Jack{3, 0}), (Jack{13, 0}));
    // Inner cables follow their modules.
    EXPECT_EQ(f.patch.cables[0], cable(8, 0, 10, 0));
    // Each instance adds its two inner cables in turn, so index 3 is the second cable of the
    // second instance: 2 to 3 in the definition, 12 to 13 here.
    EXPECT_EQ(f.patch.cables[3], cable(12, 0, 13, 1));
}

TEST_F(Flatten, InstanceValuesReachTheInnerKnobsAndModes) {
    CompositeDef d;
    d.name = "Osc";
    d.modules = {mod(5, "kel/VCO"), mod(6, "kel/VCO")};
    // Two values of the six the module has; the other four must come from its spec.
    d.modules[0].params = {0.0f, 0.5f};
    // Exported knobs 0 and 1 lead to knobs 4 and 1 of module 5, so the order differs from the
    // inner one. The last two lead to a knob past the end and to a module the definition doesn't
    // hold.
    d.params = {{"Width", 5, 4}, {"Fine", 5, 1}, {"Beyond", 5, 9}, {"Nobody", 8, 0}};
    d.modes = {{"Wave", 6, 0}};
    Patch p;
    p.modules = {mod(1, "composite/Osc"), mod(2, "composite/Osc")};
    // Values are matched by exported index: 0.25 goes to knob 4 and 0.75 to knob 1. The 3 and 4
    // have no inner knob to go to, and the 5 has no exported knob at all; none of them may show up
    // in the result.
    p.modules[0].params = {0.25f, 0.75f, 3.0f, 4.0f, 5.0f};
    p.modules[0].modes = {3};
    p.composites = {d};
    Flat f = flat(p);
    ASSERT_EQ(f.patch.modules.size(), 4u);
    // Completed from the spec, then the instance's values on the exported knobs.
    EXPECT_EQ(f.patch.modules[0].params, (std::vector<float>{0.0f, 0.75f, 1, 1, 0.25f, 0}));
    // Index 1 is inner module 6 of the first instance, the one the exported mode points at.
    EXPECT_EQ(f.patch.modules[1].modes, (std::vector<std::uint8_t>{3}));
    // An instance without values leaves the definition's own and the defaults.
    EXPECT_EQ(f.patch.modules[2].params, (std::vector<float>{0.0f, 0.5f, 1, 1, 0.5f, 0}));
    // The second instance sets no mode, so its module 6 shows the default 1.
    EXPECT_EQ(f.patch.modules[3].modes, (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(f.knob_map.count(Jack{1, 2}), 1u); // mapped though past the inner knobs
    EXPECT_EQ(f.knob_map.count(Jack{1, 3}), 0u); // no such inner module
}

TEST_F(Flatten, CablesThroughInstances) {
    CompositeDef d = trio();
    Patch p;
    p.modules = {mod(1, "kel/VCO"), mod(2, "kel/VCO"), mod(3, "composite/Trio"),
                 mod(4, "composite/Trio"), mod(5, "kel/Mixer")};
    p.composites = {d};
    // The colour and the amount 0.5 must reach both cables that this one is split into.
    CableSpec coloured = cable(1, 0, 3, 0, 0.5f);
    coloured.color = 4;
    p.cables = {
        coloured,                             // into an input feeding two inner jacks
        cable(2, 0, 3, 0),                    // a second cable into that input
        cable(3, 0, 4, 0),                    // output to input
        CableSpec::to_knob(1, 0, 3, 0, 2.0f), // into an exported knob
        CableSpec::to_knob(1, 0, 3, 1, 2.0f), // into a knob not exported
        cable(3, 7, 5, 0),                    // from an output not exported
        cable(1, 0, 3, 5),                    // into an input not exported
        cable(1, 0, 5, 1, 9.0f),              // plain, amount limited
        CableSpec::to_knob(1, 0, 5, 0, 1.0f), // plain into a knob
    };
    Flat f = flat(p);
    // Instance 3 holds 6, 7, 8; instance 4 holds 9, 10, 11.
    std::vector<CableSpec> expected = {cable(6, 0, 8, 0), cable(7, 0, 8, 1), cable(9, 0, 11, 0),
                                       cable(10, 0, 11, 1)};
    // Input 0 leads to jack 0 of the first mixer and jack 1 of the second, so one outer cable
    // becomes two with the full amount each. The inner cables of both instances come first in the
    // result, then the outer ones in patch order.
    for (Jack t : {Jack{6, 0}, Jack{7, 1}}) {
        CableSpec c = cable(1, 0, t.module, t.port, 0.5f);
        c.color = 4;
        expected.push_back(c);
    }
    expected.push_back(cable(2, 0, 6, 0));
    expected.push_back(cable(2, 0, 7, 1));
    // Both ends are translated: output 0 of instance 3 is its third mixer, 8, and input 0 of
    // instance 4 fans out to 9 and 10.
    expected.push_back(cable(8, 0, 9, 0));
    expected.push_back(cable(8, 0, 10, 1));
    // Exported knob 0 of instance 3 is knob 1 of module 7. The next three cables of the patch
    // touch a knob, an output and an input that aren't exported, and they vanish.
    expected.push_back(CableSpec::to_knob(1, 0, 7, 1, 2.0f));
    // The amount 9 is cut to 4.
    expected.push_back(cable(1, 0, 5, 1, 4.0f));
    expected.push_back(CableSpec::to_knob(1, 0, 5, 0, 1.0f));
    EXPECT_EQ(f.patch.cables, expected);
}

// A tap at an instance's input can't stay, as the instance is gone; it is replaced by a direct
// cable from the feeding source with the product of both amounts, limited to -4 .. 4. So 0.5 * 2
// gives 1, while 3 * 3 = 9 gives 4.
TEST_F(Flatten, CablesTakenAtAnInstancesInput) {
    struct Case {
        float feed;
        float taken;
        float expected;
    } cases[] = {{0.5f, 2.0f, 1.0f}, {3.0f, 3.0f, 4.0f}, {-3.0f, 3.0f, -4.0f}};
    for (const Case& c : cases) {
        Patch p;
        p.modules = {mod(1, "kel/VCO"), mod(2, "composite/Trio"), mod(3, "kel/Mixer")};
        p.composites = {trio()};
        p.cables = {cable(1, 0, 2, 0, c.feed), tap(2, 0, 3, 0, c.taken)};
        Flat f = flat(p);
        // Two inner cables, two from the feed that fans out, and at index 4 the one that replaces
        // the tap.
        ASSERT_EQ(f.patch.cables.size(), 5u);
        EXPECT_EQ(f.patch.cables[4], cable(1, 0, 3, 0, c.expected)) << c.feed << " " << c.taken;
    }

    // Two instances that take each other's input signals: nothing, and no loop.
    Patch loop;
    loop.modules = {mod(1, "composite/Trio"), mod(2, "composite/Trio")};
    loop.composites = {trio()};
    // Following either tap back to its source leads to the other and never to an output, so the
    // search has to stop by itself.
    loop.cables = {tap(1, 0, 2, 0), tap(2, 0, 1, 0)};
    Flat f = flat(loop);
    EXPECT_EQ(f.patch.cables.size(), 4u); // the inner cables alone

    // A tap at the input of an instance that is skipped still carries the
    // signals that feed it from outside.
    Patch skipped;
    skipped.modules = {mod(1, "kel/VCO"), mod(2, "composite/Gone"), mod(3, "kel/Mixer")};
    // The tap becomes a cable from module 1 with 0.5 * 1. The cable into the missing instance and
    // the one from its output have no jack to move to and are dropped.
    skipped.cables = {cable(1, 0, 2, 0, 0.5f), tap(2, 0, 3, 0), cable(2, 0, 3, 1)};
    Flat g = flat(skipped);
    EXPECT_EQ(g.patch.cables, (std::vector<CableSpec>{cable(1, 0, 3, 0, 0.5f)}));
}

TEST_F(Flatten, KnobReferencesFollowTheExportedKnobs) {
    Patch p;
    p.modules = {mod(1, "composite/Trio"), mod(2, "kel/Mixer"), mod(3, "composite/Gone")};
    p.composites = {trio()};
    using patch::ParamRef;
    // The second and third fields are module and knob. Instance 1 exports just knob 0, so the
    // entry for its knob 1 is dropped, as is the one for the skipped instance 3; the plain mixer's
    // entry stays as it is.
    p.morphs = {
        {0, 1, 0, 0.0f, 1.0f}, {1, 1, 1, 0.0f, 1.0f}, {2, 2, 0, 0.0f, 1.0f}, {3, 3, 0, 0.0f, 1.0f}};
    patch::Variation v;
    v.params = {{1, 0, 0.5f}, {1, 4, 0.5f}, {2, 1, 0.25f}};
    v.morphs = {{0, 1, 0, 0.5f}, {0, 3, 0, 0.5f}};
    p.variations = {v};
    // The setting reference also carries a 1, the id of the instance, but it doesn't name a module
    // and must be left alone.
    p.knobs = {
        {0, ParamRef::module(1, 0)}, {1, ParamRef::module(1, 1)}, {2, ParamRef::setting(1, 2)}};
    p.controllers = {{7, ParamRef::module(1, 0)}, {8, ParamRef::module(3, 0)}};
    p.labels = {{ParamRef::module(1, 0), {"x", "y"}}, {ParamRef::module(1, 2), {"z"}}};
    Flat f = flat(p);
    // Instance 1 holds 4, 5, 6; its knob 0 is module 5's knob 1.
    EXPECT_EQ(f.patch.morphs,
              (std::vector<patch::MorphSpec>{{0, 5, 1, 0.0f, 1.0f}, {2, 2, 0, 0.0f, 1.0f}}));
    EXPECT_EQ(f.patch.variations[0].params,
              (std::vector<patch::ParamValue>{{5, 1, 0.5f}, {2, 1, 0.25f}}));
    EXPECT_EQ(f.patch.variations[0].morphs, (std::vector<patch::MorphRange>{{0, 5, 1, 0.5f}}));
    EXPECT_EQ(f.patch.knobs, (std::vector<patch::KnobAssign>{{0, ParamRef::module(5, 1)},
                                                             {2, ParamRef::setting(1, 2)}}));
    EXPECT_EQ(f.patch.controllers, (std::vector<patch::CtrlAssign>{{7, ParamRef::module(5, 1)}}));
    EXPECT_EQ(f.patch.labels,
              (std::vector<patch::ParamLabel>{{ParamRef::module(5, 1), {"x", "y"}}}));
}

TEST_F(Flatten, MissingDefinitionsAndDeepNesting) {
    // D1 holds an instance of D2, ... D16 of D17; D17 holds one module.
    std::vector<CompositeDef> chain(17);
    // Counts down because each definition stores a copy of the next one, which has to be complete
    // by then.
    for (int i = 16; i >= 0; --i) {
        CompositeDef& d = chain[static_cast<std::size_t>(i)];
        d.name = "D" + std::to_string(i + 1);
        d.modules = {mod(1, "kel/Mixer", "M")};
        if (i < 16) {
            d.modules.push_back(mod(2, "composite/D" + std::to_string(i + 2)));
            d.composites = {chain[static_cast<std::size_t>(i + 1)]};
        }
    }
    Patch p;
    p.modules = {mod(1, "composite/D1"), mod(2, "composite/Gone")};
    p.cables = {cable(2, 0, 1, 0), cable(1, 0, 2, 0)};
    p.composites = {chain[0]};
    Flat f = flat(p);
    EXPECT_EQ(f.patch.modules.size(), 16u); // D1 .. D16 expanded
    // In each definition the mixer stands before the nested instance, so the last module is the
    // one at the greatest depth, and its name gathers the prefix of each level.
    EXPECT_EQ(f.patch.modules.back().name,
              "D1/D2/D3/D4/D5/D6/D7/D8/D9/D10/D11/D12/D13/D14/D15/D16/M");
    // The nested warning comes first, as instance 1 is expanded fully before instance 2 is looked
    // at. It names no id, while the one for a module of the patch itself does.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "module 'composite/D17': composites nest too deep — skipped",
                            "module 'composite/Gone' (id 2): its definition is "
                            "missing — skipped"}));
    EXPECT_TRUE(f.patch.cables.empty());
}

TEST_F(Flatten, FreshIdsThatWouldRunOutSkipTheInstance) {
    // The largest 32-bit id. With top - 3 in use, exactly three ids are left for the three mixers;
    // with top - 2 there are two, and an instance is expanded whole or not at all.
    const std::uint32_t top = 4294967295u;
    struct Case {
        std::uint32_t highest;
        bool expanded;
    } cases[] = {{top - 3, true}, {top - 2, false}, {top, false}};
    for (const Case& c : cases) {
        warnings.clear();
        Patch p;
        p.modules = {mod(c.highest, "kel/VCO"), mod(1, "composite/Trio")};
        p.composites = {trio()};
        Flat f = flat(p);
        if (c.expanded) {
            EXPECT_EQ(ids(f.patch), (std::vector<std::uint32_t>{top - 3, top - 2, top - 1, top}));
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_EQ(ids(f.patch), (std::vector<std::uint32_t>{c.highest}));
            EXPECT_EQ(warnings, (std::vector<std::string>{
                                    "module 'composite/Trio' (id 1): no free module ids are left "
                                    "for its modules — skipped"}));
        }
    }
}

TEST_F(Flatten, WideAndDeepNestingIsCappedPerArea) {
    // 16 levels, each holding ten instances of the next: far too many modules
    // to build, found out without expanding them.
    std::vector<CompositeDef> chain(16);
    for (int i = 15; i >= 0; --i) {
        CompositeDef& d = chain[static_cast<std::size_t>(i)];
        d.name = "W" + std::to_string(i);
        d.modules = {mod(100, "kel/Mixer")};
        if (i < 15) {
            // The nested instances use ids 0 to 9, clear of the mixer's 100.
            for (std::uint32_t k = 0; k < 10; ++k)
                d.modules.push_back(mod(k, "composite/W" + std::to_string(i + 1)));
            d.composites = {chain[static_cast<std::size_t>(i + 1)]};
        }
    }
    Patch p;
    p.modules = {mod(1, "composite/W0"), mod(2, "composite/W14"), mod(3, "composite/W14")};
    p.modules[2].area = Area::fx;
    // The patch lists all sixteen definitions, so W14 can be used directly as well as from inside
    // the chain.
    p.composites = chain;
    // W15 holds 1 module, W14 1 + 10 = 11, W13 1 + 10 * 11 = 111, and W11 already 11111. Sixteen
    // levels are within the depth limit, so it is the size limit that stops W0.
    Flat f = flat(p);
    // W14 expands to 1 + 10 modules in each area; W0 is skipped.
    EXPECT_EQ(f.patch.modules.size(), 22u);
    EXPECT_EQ(warnings, (std::vector<std::string>{"module 'composite/W0' (id 1): its area would "
                                                  "hold more than 4096 modules — skipped"}));

    // The area's plain modules count as well.
    warnings.clear();
    Patch full;
    for (std::uint32_t i = 1; i <= 4091; ++i)
        full.modules.push_back(mod(i, "kel/Mixer"));
    // The first instance brings the area to 4091 + 3 = 4094 modules. The second would make 4097,
    // so it is skipped with a single warning.
    full.modules.push_back(mod(5000, "composite/Trio"));
    full.modules.push_back(mod(5001, "composite/Trio"));
    full.composites = {trio()};
    EXPECT_EQ(flat(full).patch.modules.size(), 4094u);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(FlattenBuild, AreaGraphsAreBuiltFromTheFlattenedPatch) {
    CompositeDef two;
    two.name = "Two";
    two.modules = {mod(1, "kel/Mixer"), mod(2, "kel/Mixer")};
    two.cables = {cable(1, 0, 2, 0)};
    two.outputs = {{"Out", {2, 0}}};
    CompositeDef outer;
    outer.name = "Outer";
    outer.modules = {mod(1, "composite/Two"), mod(2, "kel/Mixer")};
    // Ids are local to a definition: this 1 is the instance of "Two", not the mixer 1 inside it or
    // the mixer 1 of the patch.
    outer.cables = {cable(1, 0, 2, 1)};
    // "Two" is stored inside "Outer" alone and not in the patch's list, so it has to be found
    // there.
    outer.composites = {two};
    Patch p;
    p.modules = {mod(1, "kel/Mixer"), mod(2, "composite/Outer"), mod(3, "composite/Gone")};
    p.composites = {outer};
    std::vector<std::string> warnings;
    graph::Graph g = graph::build_area(p, Area::voice, warnings, 48000.0f);
    // The patch's mixer plus three inner ones. The nested instance uses up no id, so the fresh
    // ones are 4, 5 and 6.
    EXPECT_EQ(g.size(), 4u);
    for (std::uint32_t id : {1u, 4u, 5u, 6u})
        EXPECT_TRUE(g.index_of(id)) << id;
    // The cable inside "Two", and the one in "Outer" whose source is resolved through the output
    // of "Two".
    EXPECT_EQ(g.port_links.size(), 2u);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "module 'composite/Gone' (id 3): its definition is missing — skipped"}));
}
