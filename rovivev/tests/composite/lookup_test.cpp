/*
 * Checks how a composite definition becomes a module spec and how a patch manages its definitions.
 * The fixture registers an inner kind with a paired input and a retired one, and `filter_def`
 * exports its jacks, knobs and mode; most tests change a copy of that definition and look at the
 * spec that results. Specs are compared by address, since equal definitions share one object and a
 * definition remembers its own in `kept`. The later tests cover adopting, pruning and panel
 * changes on a patch, where a stale or lost `kept` would show.
 */
#include "../patch/fixtures.hpp"

#include "rovivev/composite/lookup.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using composite::CompositeDef;
using patch::ModuleInst;

namespace {

class CompositeLookup : public ::testing::Test {
protected:
    // The lookup is never handed this object: `spec_in` takes just definitions and a module, yet
    // has to return the very pointers that `fixture.specs.find` gives.
    fixtures::Standard fixture;

    void SetUp() override {
        using fixtures::knob;
        using fixtures::port;
        spec::PortSpec cutoff = port("Cutoff in");
        // Index of the inner "Cutoff" knob below. A made spec has to translate it to the knob's
        // place among the exported params.
        cutoff.knob = 1;
        cutoff.adds = 2.0f;
        spec::PortSpec retired = port("Old");
        // Carries both a retirement and a depth, so that a test can see neither reaches a made
        // spec.
        retired.retired = spec::Retired{spec::Rate::add(1), std::nullopt, 0};
        retired.depth = 0;
        fixture.specs.add("test/Filter", {port("In"), cutoff, retired}, {port("Out")},
                          {knob("Gain", 0, 1, 0.5f), knob("Cutoff", 20, 20000, 1000)},
                          {fixtures::mode("Type", 3, 0)});
    }

    // Module 4 stores one of its two knob values and a mode of 7 where three choices exist, so one
    // definition exercises a stored value, a fallback to the inner default and a limited mode.
    static CompositeDef filter_def(std::string name) {
        CompositeDef d;
        d.name = std::move(name);
        d.category = "filters";
        d.modules = {ModuleInst{.kind = "test/Filter", .id = 4, .params = {0.25f}, .modes = {7}}};
        // The inner pairs are module id, then port index. An input takes a list of them, since it
        // may feed several inner jacks; an output has a single source.
        d.inputs = {{"Audio", {{4, 0}}}, {"Mod", {{4, 1}}}, {"Legacy", {{4, 2}}}};
        d.outputs = {{"Out", {4, 0}}};
        d.params = {{"Level", 4, 0}, {"Freq", 4, 1}};
        d.modes = {{"Kind", 4, 0}};
        return d;
    }
};

} // namespace

TEST_F(CompositeLookup, SpecInFindsEveryKindOfModule) {
    std::vector<CompositeDef> defs = {filter_def("F")};
    CompositeDef nested = filter_def("Deep");
    defs[0].composites = {nested};
    // A type id decides the lookup by itself: 7 finds "OscB" although the kind is nonsense, and
    // the unknown 99 below finds nothing.
    EXPECT_EQ(composite::spec_in(defs, ModuleInst{.kind = "anything", .type_id = 7}),
              fixture.specs.find("OscB"));
    EXPECT_EQ(composite::spec_in(defs, ModuleInst{.kind = "OscB"}), fixture.specs.find("OscB"));
    EXPECT_EQ(composite::spec_in(defs, ModuleInst{.kind = "x", .type_id = 99}), nullptr);
    EXPECT_EQ(composite::spec_in(defs, ModuleInst{.kind = "kel/VCO"}),
              fixture.specs.find("kel/VCO"));
    // "Deep" exists, but inside "F". Definitions nested in others are not visible from the outer
    // list.
    EXPECT_EQ(composite::spec_in(defs, ModuleInst{.kind = "composite/Deep"}), nullptr);
    EXPECT_EQ(composite::spec_in({}, ModuleInst{.kind = "composite/F"}), nullptr);

    const spec::Spec* s = composite::spec_in(defs, ModuleInst{.kind = "composite/F"});
    ASSERT_NE(s, nullptr);
    // The first lookup stored its result in the definition that was passed in, and the next one
    // returns the same object.
    EXPECT_EQ(defs[0].kept.get(), s);
    EXPECT_EQ(composite::spec_in(defs, ModuleInst{.kind = "composite/F"}), s);
    CompositeDef copy = defs[0];
    EXPECT_EQ(copy.kept.get(), s);
    // The spec contains the kind, which is built from the name, so a renamed copy has to drop what
    // it took over from the original.
    copy.rename("G");
    EXPECT_EQ(copy.kept.get(), nullptr);
}

TEST_F(CompositeLookup, MadeSpecsFollowTheExports) {
    CompositeDef d = filter_def("Made");
    const spec::Spec* s = CompositeDef::make_spec(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, "composite/Made");
    EXPECT_EQ(s->category, "filters");
    EXPECT_FALSE(s->legacy);
    ASSERT_EQ(s->inputs.size(), 3u);
    EXPECT_EQ(s->inputs[0].name, "Audio");
    EXPECT_EQ(s->inputs[1].knob, std::optional<std::uint8_t>(1)); // "Cutoff" is params[1]
    EXPECT_EQ(s->inputs[1].adds, std::optional<float>(2.0f));
    // Retirement and depth belong to the inner port and are not passed on to the exported input.
    EXPECT_FALSE(s->inputs[2].retired || s->inputs[2].depth);
    EXPECT_EQ(s->outputs[0].name, "Out");
    ASSERT_EQ(s->params.size(), 2u);
    EXPECT_EQ(s->params[0].default_, 0.25f); // the inner module's value
    EXPECT_EQ(s->params[1].default_, 1000.0f);
    EXPECT_EQ(s->params[1].max, 20000.0f);
    EXPECT_EQ(s->modes[0].default_, 2); // 7, limited to the last choice

    // An unexported paired knob leaves the input unpaired.
    CompositeDef unpaired = filter_def("Unpaired");
    // Drops "Freq", the export of inner knob 1. The `adds` value has no meaning without the knob,
    // so both go.
    unpaired.params.pop_back();
    const spec::Spec* u = CompositeDef::make_spec(unpaired);
    ASSERT_NE(u, nullptr);
    EXPECT_FALSE(u->inputs[1].knob || u->inputs[1].adds);

    // Equal texts share one spec.
    EXPECT_EQ(CompositeDef::make_spec(filter_def("Made")), s);

    // Breaks one reference per case. The inner kind has inputs 0 to 2, knobs 0 and 1 and mode 0,
    // so the 3, 2 and 1 used here are the first indexes past the end. One bad export voids the
    // whole spec.
    struct Case {
        const char* what;
        void (*change)(CompositeDef&);
    } broken[] = {
        {"empty input", [](CompositeDef& b) { b.inputs[0].to.clear(); }},
        {"missing module", [](CompositeDef& b) { b.outputs[0].from.module = 9; }},
        {"port beyond", [](CompositeDef& b) { b.inputs[0].to[0].port = 3; }},
        {"knob beyond", [](CompositeDef& b) { b.params[0].index = 2; }},
        {"mode beyond", [](CompositeDef& b) { b.modes[0].index = 1; }},
        {"no spec", [](CompositeDef& b) { b.modules[0].kind = "gone/Kind"; }},
    };
    for (const Case& c : broken) {
        CompositeDef b = filter_def(std::string("Broken ") + c.what);
        c.change(b);
        EXPECT_EQ(CompositeDef::make_spec(b), nullptr) << c.what;
        // The same failure seen through a patch: the module has no spec, and nothing is remembered
        // in the definition.
        patch::Patch p;
        p.modules = {ModuleInst{.kind = b.kind(), .id = 1}};
        p.composites = {b};
        EXPECT_EQ(p.spec_of(p.modules[0]), nullptr) << c.what;
        EXPECT_EQ(p.composites[0].kept.get(), nullptr) << c.what;
    }
}

TEST_F(CompositeLookup, AdoptAndPrune) {
    patch::Patch p;
    EXPECT_EQ(p.adopt(filter_def("Pad")), "composite/Pad");
    EXPECT_EQ(p.adopt(filter_def("Pad")), "composite/Pad");
    CompositeDef other = filter_def("Pad");
    other.category = "other";
    // The name is taken by different content, so the newcomer gets the next free number.
    EXPECT_EQ(p.adopt(other), "composite/Pad 2");
    // `other` itself is still called "Pad". Adopting it again must recognise "Pad 2" as the same
    // content apart from the name, or repeated pastes would pile up copies.
    EXPECT_EQ(p.adopt(other), "composite/Pad 2");
    CompositeDef third = filter_def("Pad");
    third.category = "third";
    EXPECT_EQ(p.adopt(third), "composite/Pad 3");
    ASSERT_EQ(p.composites.size(), 3u);
    EXPECT_TRUE(p.composites[0].same_as(filter_def("Pad")));
    EXPECT_FALSE(p.composites[1].same_as(other)); // the name differs now

    // The second module names "Pad" but has a type id, which takes precedence over the kind, so it
    // does not count as a use. "Pad 3" has no module at all, which leaves "Pad 2".
    p.modules = {ModuleInst{.kind = "composite/Pad 2", .id = 1},
                 ModuleInst{.kind = "composite/Pad", .id = 2, .type_id = 5}};
    p.prune_composites();
    ASSERT_EQ(p.composites.size(), 1u);
    EXPECT_EQ(p.composites[0].name, "Pad 2");
}

TEST_F(CompositeLookup, LookupEdges) {
    using fixtures::knob;
    using fixtures::port;
    spec::PortSpec paired = port("Paired");
    paired.knob = 2;
    paired.adds = 256.0f;
    paired.hidden = true;
    fixture.specs.add("test/Five", {paired, port("Second")}, {port("Out")},
                      {knob("A", 0, 1, 0.1f), knob("B", 0, 1, 0.2f), knob("C", 0, 1, 0.3f),
                       knob("D", 0, 1, 0.4f), knob("E", 0, 1, 0.5f)},
                      {fixtures::mode("Four", 4, 1), fixtures::mode("None", 0, 0)});
    fixture.specs.add("composite", {}, {port("Plain")}, {});

    // The catalogue answers kinds that are not "composite/" plus a name.
    std::vector<CompositeDef> none;
    EXPECT_EQ(composite::spec_in(none, ModuleInst{.kind = "composite"}),
              fixture.specs.find("composite"));

    CompositeDef five;
    five.name = "";
    five.modules = {ModuleInst{.kind = "test/Five", .id = 5, .params = {0.9f, 0.8f}, .modes = {9}},
                    ModuleInst{.kind = "test/Five", .id = 7}};
    five.inputs = {{"Both", {{5, 0}, {7, 1}}}};
    five.params = {{"k0", 5, 0}, {"k1", 5, 1}, {"k4", 5, 4}, {"Paired knob", 5, 2}};
    five.modes = {{"m0", 5, 0}, {"m1", 5, 1}};
    std::vector<CompositeDef> defs = {five};
    const spec::Spec* s = composite::spec_in(defs, ModuleInst{.kind = "composite/"});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->inputs[0].name, "Both"); // module 5's input 0 alone describes it
    // Inner knob 2 is exported in fourth place, so the pairing is renumbered from 2 to 3.
    EXPECT_EQ(s->inputs[0].knob, std::optional<std::uint8_t>(3));
    EXPECT_EQ(s->inputs[0].adds, std::optional<float>(256.0f));
    EXPECT_FALSE(s->inputs[0].hidden); // shown once exported
    EXPECT_EQ(s->params[0].default_, 0.9f);
    EXPECT_EQ(s->params[1].default_, 0.8f);
    EXPECT_EQ(s->params[2].default_, 0.5f); // not stored: the inner default
    EXPECT_EQ(s->modes[0].default_, 3);     // 9 limited to the last of 4 choices
    EXPECT_EQ(s->modes[1].default_, 0);     // no choices at all

    // Two definitions of one name: the first answers.
    CompositeDef second = five;
    // Three params against the first definition's four, which tells the two apart below.
    second.params.pop_back();
    defs.push_back(second);
    EXPECT_EQ(composite::spec_in(defs, ModuleInst{.kind = "composite/"})->params.size(), 4u);

    // The same text read twice gives one spec object.
    auto a = CompositeDef::from_json(five.to_json());
    auto b = CompositeDef::from_json(five.to_json());
    ASSERT_TRUE(a && b);
    // `s` was made from the definition in memory, so going through text does not break the sharing
    // either.
    EXPECT_EQ(a->spec(), s);
    EXPECT_EQ(b->spec(), s);
}

TEST_F(CompositeLookup, AnInputWithoutJacksSpoilsWhatExportsIt) {
    CompositeDef broken = filter_def("NoJack");
    broken.inputs[0].to.clear();
    CompositeDef holder;
    holder.name = "Holder";
    holder.modules = {ModuleInst{.kind = "composite/NoJack", .id = 1}};
    holder.composites = {broken};
    // A module whose spec cannot be made does no harm as long as no export refers to it.
    EXPECT_NE(CompositeDef::make_spec(holder), nullptr); // nothing of it is exported
    // The output itself is sound in "NoJack", but describing it needs that module's spec, which
    // the empty input prevents. The failure climbs one level.
    holder.outputs = {{"Out", {1, 0}}};
    EXPECT_EQ(CompositeDef::make_spec(holder), nullptr);
    EXPECT_EQ(holder.spec(), nullptr);
    EXPECT_EQ(holder.kept.get(), nullptr);
}

TEST_F(CompositeLookup, PanelChangesKeepTheSpec) {
    patch::Patch p;
    p.composites = {filter_def("Pan")};
    p.modules = {ModuleInst{.kind = "composite/Pan", .id = 1}};
    const spec::Spec* s = p.spec_of(p.modules[0]);
    ASSERT_NE(s, nullptr);
    // A layout is no part of the spec, so unlike a rename it leaves `kept` alone, both when set
    // and when cleared.
    EXPECT_TRUE(p.set_composite_panel("composite/Pan", composite::Layout{3.0f, {}, {}, {}, {}}));
    EXPECT_EQ(p.composites[0].panel->height, 3.0f);
    EXPECT_EQ(p.composites[0].kept.get(), s);
    EXPECT_TRUE(p.set_composite_panel("composite/Pan", std::nullopt));
    EXPECT_FALSE(p.composites[0].panel);
    // Taken to show that a refused change leaves the patch exactly as it was.
    patch::Patch before = p;
    EXPECT_FALSE(p.set_composite_panel("composite/Nobody", composite::Layout{}));
    // Definitions are addressed by their full kind; the bare name does not match.
    EXPECT_FALSE(p.set_composite_panel("Pan", composite::Layout{}));
    EXPECT_EQ(p, before);
    // The result points into the patch's own vector, so it does not survive adding or removing
    // definitions.
    EXPECT_EQ(p.composite("composite/Pan"), &p.composites[0]);
    EXPECT_EQ(p.composite("composite/Nobody"), nullptr);
}
