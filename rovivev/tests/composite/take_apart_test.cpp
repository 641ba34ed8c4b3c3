/*
 * Checks Patch::take_apart, which replaces an instance of a composite with the modules of its
 * definition. A test builds a small Patch, often around the two mixers of pair(), passes the
 * instance's id and compares the patch that is left. On success the call returns the new ids in
 * the order of the definition's modules. References to the instance follow its exported inputs,
 * outputs, knobs and modes to inner modules, or disappear where an export leads nowhere.
 */
#include "../patch/fixtures.hpp"

#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using composite::CompositeDef;
using patch::Area;
using patch::CableSpec;
using patch::ModuleInst;
using patch::ParamRef;
using patch::Patch;

namespace {

ModuleInst mod(std::uint32_t id, std::string kind, std::string name = {}) {
    return ModuleInst{.kind = std::move(kind), .id = id, .name = std::move(name)};
}

ModuleInst placed(std::uint32_t id, std::uint16_t unit, std::uint8_t row, std::string name = {}) {
    ModuleInst m = mod(id, "kel/Mixer", std::move(name));
    m.set_place(unit, row);
    return m;
}

CableSpec cable(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                std::uint64_t to_port, float amount = 1.0f) {
    return CableSpec{
        .from = from, .from_port = from_port, .to = to, .to_port = to_port, .amount = amount};
}

// With from_input set, from_port counts the inputs of the from module, so the cable passes on what
// feeds that input.
CableSpec tap(std::uint32_t from, std::uint64_t input, std::uint32_t to, std::uint64_t to_port,
              float amount = 1.0f) {
    CableSpec c = cable(from, input, to, to_port, amount);
    c.from_input = true;
    return c;
}

// Two mixers; input 0 feeds both, output 0 is the second's, knob 0 is the
// first's second level, knob 1 the second's first level.
CompositeDef pair() {
    CompositeDef d;
    d.name = "Pair";
    d.modules = {mod(10, "kel/Mixer", "A"), mod(20, "kel/Mixer", "B")};
    // The definition has no module 99, so the second cable must vanish when an instance is taken
    // apart, like the knob Lost on module 77.
    d.cables = {cable(10, 0, 20, 0, 0.5f), cable(10, 0, 99, 0)};
    d.inputs = {{"In", {{10, 0}, {20, 1}}}};
    d.outputs = {{"Out", {20, 0}}};
    d.params = {{"A2", 10, 1}, {"B1", 20, 0}, {"Lost", 77, 0}};
    return d;
}

class TakeApart : public ::testing::Test {
protected:
    fixtures::Standard fixture;
};

} // namespace

TEST_F(TakeApart, OnlyInstancesWithADefinition) {
    Patch p;
    p.modules = {mod(1, "kel/Mixer"), mod(2, "composite/Gone"), mod(3, "composite/Pair")};
    // Index 2 holds id 3, whose definition is present, so type_id alone makes take_apart refuse
    // it. Id 1 is no composite, id 2 lacks its definition and id 4 names no module.
    p.modules[2].type_id = 7;
    p.composites = {pair()};
    Patch before = p;
    for (std::uint32_t id : {1u, 2u, 3u, 4u}) {
        EXPECT_EQ(p.take_apart(id), std::nullopt) << id;
        EXPECT_EQ(p, before);
    }
}

TEST_F(TakeApart, ModulesIdsValuesAndCables) {
    Patch p;
    p.modules = {mod(1, "kel/VCO"), mod(3, "composite/Pair", "P"), mod(4, "kel/Mixer")};
    // The third value belongs to the knob Lost and goes nowhere.
    p.modules[1].params = {0.25f, 0.75f, 9.0f};
    p.composites = {pair()};
    p.cables = {cable(1, 0, 3, 0, 2.0f),              // into input 0: two inner inputs
                cable(1, 0, 3, 5),                    // into an input it lacks
                cable(3, 0, 4, 0, 0.5f),              // from output 0
                CableSpec::to_knob(1, 0, 3, 1, 0.5f), // into knob 1
                CableSpec::to_knob(1, 0, 3, 2, 0.5f), // into a knob of no module
                tap(3, 0, 4, 1, 2.0f),                // taps input 0, fed with 2
                cable(1, 0, 4, 0)};
    auto ids = p.take_apart(3);
    ASSERT_TRUE(ids);
    // The new ids pass over 1 and 4, which are in use, and over the instance's own 3.
    EXPECT_EQ(*ids, (std::vector<std::uint32_t>{2, 5}));
    ASSERT_EQ(p.modules.size(), 4u);
    // The inner modules take the instance's position in the list, between modules 1 and 4.
    EXPECT_EQ(p.modules[1].id, 2u);
    EXPECT_EQ(p.modules[2].id, 5u);
    // Filled from the spec, the instance's values on the exported knobs.
    EXPECT_EQ(p.modules[1].params, (std::vector<float>{1.0f, 0.25f}));
    EXPECT_EQ(p.modules[2].params, (std::vector<float>{0.75f, 1.0f}));
    // The definition's own cable comes first, then the patch's cables in their old order. The
    // cable into input 0 becomes two, as that input feeds both mixers. The tap becomes an ordinary
    // cable from module 1 with the amounts multiplied, 2 * 2 = 4. Those into input 5 and knob 2
    // have no inner target and are dropped.
    std::vector<CableSpec> expected = {cable(2, 0, 5, 0, 0.5f),
                                       cable(1, 0, 2, 0, 2.0f),
                                       cable(1, 0, 5, 1, 2.0f),
                                       cable(5, 0, 4, 0, 0.5f),
                                       CableSpec::to_knob(1, 0, 5, 0, 0.5f),
                                       cable(1, 0, 4, 1, 4.0f),
                                       cable(1, 0, 4, 0)};
    EXPECT_EQ(p.cables, expected);
    EXPECT_TRUE(p.composites.empty());
}

TEST_F(TakeApart, TapsOfTheInstancesInputs) {
    // A tap turns into one cable for each cable feeding the tapped input, with the product of both
    // amounts. Feeds of 0.5 and 1 taken at 2 give 1 and 2; a feed of 2 taken at 4 would give 8 but
    // is held at 4; without a feed nothing remains.
    struct Case {
        std::vector<CableSpec> feeding;
        float taken;
        std::vector<CableSpec> expected;
    } cases[] = {
        {{cable(1, 0, 3, 0, 0.5f)}, 1.0f, {cable(1, 0, 4, 0, 0.5f)}},
        {{cable(1, 0, 3, 0, 0.5f), cable(2, 0, 3, 0)},
         2.0f,
         {cable(1, 0, 4, 0, 1.0f), cable(2, 0, 4, 0, 2.0f)}},
        {{cable(1, 0, 3, 0, 2.0f)}, 4.0f, {cable(1, 0, 4, 0, 4.0f)}},
        {{}, 1.0f, {}},
    };
    for (const Case& c : cases) {
        Patch p;
        p.modules = {mod(1, "kel/VCO"), mod(2, "kel/VCO"), mod(3, "composite/Pair"),
                     mod(4, "kel/Mixer")};
        p.composites = {pair()};
        p.cables = c.feeding;
        p.cables.push_back(tap(3, 0, 4, 0, c.taken));
        ASSERT_TRUE(p.take_apart(3));
        std::vector<CableSpec> taps;
        for (const CableSpec& k : p.cables)
            if (k.to == 4)
                taps.push_back(k);
        EXPECT_EQ(taps, c.expected) << c.taken;
    }
}

TEST_F(TakeApart, PlacesCloseUpEmptyColumns) {
    // Inner places are added to the instance's place, and empty space between columns of 17 units
    // closes. Offsets 0 and 51 at unit 68 give 68 and 68 + 17 = 85. Offsets 0 and 8 overlap, so
    // they keep their distance. Row 20 + 120 is held at 127. Space before the first module stays,
    // as the last case shows with unit 34.
    struct Case {
        const char* what;
        std::uint16_t unit; // of the instance
        std::uint8_t row;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> inner;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> placed; // unit, row
    } cases[] = {
        {"empty columns close", 4 * 17, 10, {{0, 0}, {3 * 17, 1}}, {{68, 10}, {85, 11}}},
        {"half a column apart", 34, 0, {{0, 0}, {8, 0}}, {{34, 0}, {42, 0}}},
        {"rows limited", 0, 20, {{0, 120}}, {{0, 127}}},
        {"units limited",
         2100,
         0,
         {{0, 0}, {17, 0}, {34, 0}, {170, 0}, {400, 0}},
         {{2100, 0}, {2117, 0}, {2134, 0}, {2151, 0}, {2168, 0}}},
        {"first keeps its place", 0, 0, {{34, 2}, {68, 0}}, {{34, 2}, {51, 0}}},
    };
    for (const Case& c : cases) {
        CompositeDef d;
        d.name = "Spread";
        for (std::size_t i = 0; i < c.inner.size(); ++i)
            d.modules.push_back(
                placed(static_cast<std::uint32_t>(i + 1), c.inner[i].first, c.inner[i].second));
        Patch p;
        p.modules = {placed(1, c.unit, c.row)};
        p.modules[0].kind = "composite/Spread";
        p.composites = {d};
        ASSERT_TRUE(p.take_apart(1)) << c.what;
        ASSERT_EQ(p.modules.size(), c.placed.size()) << c.what;
        for (std::size_t i = 0; i < c.placed.size(); ++i) {
            EXPECT_EQ(p.modules[i].unit(), std::min<int>(c.placed[i].first, 2175)) << c.what << i;
            EXPECT_EQ(p.modules[i].row(), c.placed[i].second) << c.what << i;
        }
    }

    // Unplaced inner modules land at the instance's place; an unplaced
    // instance counts as the top left.
    CompositeDef d;
    d.name = "Loose";
    d.modules = {mod(1, "kel/Mixer")};
    Patch p;
    p.modules = {placed(5, 40, 3)};
    p.modules[0].kind = "composite/Loose";
    p.composites = {d};
    ASSERT_TRUE(p.take_apart(5));
    EXPECT_EQ(p.modules[0].unit(), 40);
    EXPECT_EQ(p.modules[0].row(), 3);
    EXPECT_EQ(p.modules[0].x, std::optional<std::uint16_t>(40));
}

TEST_F(TakeApart, NamesAndIds) {
    CompositeDef d;
    d.name = "Names";
    d.modules = {mod(1, "kel/Mixer", "Osc1"), mod(2, "kel/Mixer", "42"),
                 mod(3, "kel/Mixer", "Free7"), mod(4, "kel/Mixer", ""), mod(5, "kel/Mixer", "42")};
    Patch p;
    p.modules = {mod(257, "composite/Names", "Osc1"), mod(258, "kel/Mixer", "42"),
                 mod(260, "kel/Mixer", "1"), mod(1, "kel/Mixer", "")};
    p.modules[0].area = Area::fx;
    p.composites = {d};
    auto ids = p.take_apart(257);
    ASSERT_TRUE(ids);
    // Counting goes on from the instance's id 257 and skips the used 258 and 260; lower free ids
    // such as 2 are left alone.
    EXPECT_EQ(*ids, (std::vector<std::uint32_t>{259, 261, 262, 263, 264}));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 5; ++i) {
        names.push_back(p.modules[i].name);
        EXPECT_EQ(p.modules[i].area, Area::fx);
    }
    // A clashing name loses its trailing digits and gets the lowest free number. Osc1 becomes
    // Osc2, since the instance's own name still counts as taken. The name 42 is all digits, so a
    // bare number remains: 1 is taken, hence 2, then 3 for the second 42. Empty names may repeat.
    EXPECT_EQ(names, (std::vector<std::string>{"Osc2", "2", "Free7", "", "3"}));
}

TEST_F(TakeApart, KnobReferencesAndModes) {
    CompositeDef d = pair();
    d.modules[1].modes = {};
    d.modes = {{"M", 20, 0}};
    fixture.specs.add("test/Moded", {}, {}, {}, {fixtures::mode("Kind", 4, 2)});
    d.modules[1].kind = "test/Moded";
    Patch p;
    p.modules = {mod(3, "composite/Pair"), mod(4, "kel/Mixer")};
    p.modules[0].modes = {3};
    p.composites = {d};
    // Knob 2 is exported but leads to no module, and knobs 5 and 9 lie beyond the three exports,
    // so entries naming them are dropped. Knob 0 turns into knob 1 of A, knob 1 into knob 0 of B.
    p.morphs = {{0, 3, 0, 0, 1}, {1, 3, 2, 0, 1}, {2, 4, 0, 0, 1}};
    p.knobs = {{0, ParamRef::module(3, 5)}, {1, ParamRef::module(3, 1)}};
    p.labels = {{ParamRef::module(3, 0), {"a"}}};
    p.variations = {
        patch::Variation{.params = {{3, 0, 0.5f}, {3, 9, 1.0f}}, .morphs = {{0, 3, 1, 0.5f}}}};
    auto ids = p.take_apart(3);
    ASSERT_TRUE(ids);
    const std::uint32_t a = (*ids)[0];
    const std::uint32_t b = (*ids)[1];
    EXPECT_EQ(p.modules[1].modes, (std::vector<std::uint8_t>{3}));
    EXPECT_EQ(p.morphs, (std::vector<patch::MorphSpec>{{0, a, 1, 0, 1}, {2, 4, 0, 0, 1}}));
    EXPECT_EQ(p.knobs, (std::vector<patch::KnobAssign>{{1, ParamRef::module(b, 0)}}));
    EXPECT_EQ(p.labels, (std::vector<patch::ParamLabel>{{ParamRef::module(a, 1), {"a"}}}));
    EXPECT_EQ(p.variations[0].params, (std::vector<patch::ParamValue>{{a, 1, 0.5f}}));
    EXPECT_EQ(p.variations[0].morphs, (std::vector<patch::MorphRange>{{0, b, 0, 0.5f}}));
}

TEST_F(TakeApart, NestedDefinitionsJoinThePatch) {
    CompositeDef inner;
    inner.name = "Inner";
    CompositeDef clash = inner;
    clash.category = "different";
    CompositeDef outer;
    outer.name = "Outer";
    outer.modules = {mod(1, "composite/Inner"), mod(2, "composite/Inner")};
    outer.composites = {inner};
    Patch p;
    p.modules = {mod(1, "composite/Outer"), mod(2, "composite/Outer"), mod(3, "composite/Inner")};
    p.composites = {outer, clash};
    ASSERT_TRUE(p.take_apart(1));
    ASSERT_EQ(p.composites.size(), 3u); // Outer is still used by module 2
    // A different definition holds the name Inner, so the nested one joins as Inner 2 and the
    // kinds of both modules follow.
    EXPECT_EQ(p.composites[2].name, "Inner 2");
    EXPECT_EQ(p.modules[0].kind, "composite/Inner 2");
    EXPECT_EQ(p.modules[1].kind, "composite/Inner 2");
    ASSERT_TRUE(p.take_apart(2));
    std::vector<std::string> names;
    for (const CompositeDef& d : p.composites)
        names.push_back(d.name);
    // The second instance finds its nested definition already present as Inner 2 and uses it, so
    // no third copy appears. Outer has no instance left and is gone.
    EXPECT_EQ(names, (std::vector<std::string>{"Inner", "Inner 2"}));
}
