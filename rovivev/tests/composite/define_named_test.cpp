/*
 * Checks how part of a patch becomes a composite definition. Patch::define_named copies the
 * selected modules and the cables between them, turns the picked jacks, knobs and modes into
 * exported entries, and takes knob values from the chosen variation. The entries' names follow the
 * rules of composite::unique, which is tested first on its own. The last test compares definitions
 * and drops unused ones from a patch.
 */
#include "../patch/fixtures.hpp"

#include "rovivev/composite/editing.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using composite::CompositeDef;
using composite::Endpoint;
using composite::Jack;
using composite::NameEntry;
using composite::Pick;
using patch::CableSpec;
using patch::ModuleInst;
using patch::Patch;
using K = Endpoint::Kind;

namespace {

ModuleInst mod(std::uint32_t id, std::string kind, std::string name = {}) {
    return ModuleInst{.kind = std::move(kind), .id = id, .name = std::move(name)};
}

CableSpec cable(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                std::uint64_t to_port, float amount = 1.0f) {
    return CableSpec{
        .from = from, .from_port = from_port, .to = to, .to_port = to_port, .amount = amount};
}

Pick pick(K kind, std::uint32_t module, std::uint64_t index,
          std::optional<std::string> name = std::nullopt) {
    return Pick{{kind, module, index}, std::move(name)};
}

std::vector<std::string> names_of(const std::vector<composite::Control>& controls) {
    std::vector<std::string> v;
    for (const composite::Control& c : controls)
        v.push_back(c.name);
    return v;
}

class DefineNamed : public ::testing::Test {
protected:
    fixtures::Standard fixture;

    void SetUp() override {
        fixture.specs.add("test/Shaper", {}, {}, {fixtures::knob("Shape", 0, 1, 0)});
        fixture.specs.add("test/Moder", {}, {}, {}, {fixtures::mode("Shape", 3, 2)});
    }

    static CompositeDef define(const Patch& p, std::vector<std::uint32_t> selection,
                               std::vector<Pick> picks, std::uint64_t variation = 0) {
        return p.define_named("New", "custom", selection, picks, variation);
    }
};

} // namespace

TEST_F(DefineNamed, UniqueNames) {
    struct Case {
        // An entry is a plain name, its module's title and whether the name was typed. Typed names
        // stay as they are, even when two are equal. Other names that clash get the title in
        // front, and those that still clash are numbered from 2.
        std::vector<NameEntry> entries;
        // In the sixth case the two untyped In entries become T In, which the third entry is
        // already called. They are numbered in order: T In, T In 2, T In 3. The third gets no U in
        // front, because its own name was unique at the start.
        std::vector<std::string> names;
    } cases[] = {
        {{{"Freq", "Filter1", false}, {"Freq", "Filter2", false}},
         {"Filter1 Freq", "Filter2 Freq"}},
        {{{"Freq", "SVF", false}, {"Freq", "SVF", false}}, {"SVF Freq", "SVF Freq 2"}},
        {{{"Gain", "EQ", true}, {"Gain", "EQ", false}}, {"Gain", "EQ Gain"}},
        {{{"EQ Gain", "X", false}, {"Gain", "EQ", true}, {"Gain", "EQ", false}},
         {"EQ Gain", "Gain", "EQ Gain 2"}},
        {{{"A", "T", true}, {"A", "T", true}}, {"A", "A"}},
        {{{"In", "T", false}, {"In 2", "T", true}, {"T In", "U", false}, {"In", "T", false}},
         {"T In", "In 2", "T In 2", "T In 3"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(composite::unique(c.entries), c.names);
}

TEST_F(DefineNamed, KnobAndModeNames) {
    Patch p;
    // Modules without a name take their title from the last part of the kind, such as SVF.
    p.modules = {mod(1, "kel/SVF", "Filter1"),
                 mod(2, "kel/SVF", "Filter2"),
                 mod(3, "kel/SVF"),
                 mod(4, "kel/SVF"),
                 mod(5, "native/Kelvane/EQ"),
                 mod(6, "native/Kelvane/EQ"),
                 mod(7, "test/Shaper", "A"),
                 mod(8, "test/Moder", "B"),
                 mod(9, "gone/Kind")};
    std::vector<std::uint32_t> all{1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        std::vector<Pick> picks;
        // A knob without a spec entry is named by its number counted from one: index 4 gives 5 and
        // index 9 gives 10. A typed name of blanks counts as none.
        std::vector<std::string> knobs;
        // Knobs and modes end up in separate lists but are told apart together, so both Shapes get
        // their module's title.
        std::vector<std::string> modes;
    } cases[] = {
        {{pick(K::Knob, 1, 0), pick(K::Knob, 2, 0)}, {"Filter1 Freq", "Filter2 Freq"}, {}},
        {{pick(K::Knob, 3, 0), pick(K::Knob, 4, 0)}, {"SVF Freq", "SVF Freq 2"}, {}},
        {{pick(K::Knob, 5, 0, "Gain"), pick(K::Knob, 6, 0)}, {"Gain", "EQ Gain"}, {}},
        {{pick(K::Mode, 8, 0), pick(K::Knob, 7, 0)}, {"A Shape"}, {"B Shape"}},
        {{pick(K::Knob, 9, 4), pick(K::Knob, 1, 9), pick(K::Knob, 5, 0, " \t ")},
         {"5", "10", "Gain"},
         {}},
    };
    for (const Case& c : cases) {
        CompositeDef d = define(p, all, c.picks);
        EXPECT_EQ(names_of(d.params), c.knobs);
        EXPECT_EQ(names_of(d.modes), c.modes);
    }
}

TEST_F(DefineNamed, InputsFedByOneOutsideCableMerge) {
    Patch p;
    p.modules = {mod(1, "kel/VCO"), mod(2, "kel/Mixer"), mod(3, "kel/Mixer"), mod(4, "kel/VCO")};
    // Jack 0 of both mixers gets the same source at 0.5. Jack 1 of both gets it at 1, but on mixer
    // 2 a second source joins in.
    p.cables = {cable(1, 0, 2, 0, 0.5f), cable(1, 0, 3, 0, 0.5f), cable(1, 0, 3, 1),
                cable(1, 0, 2, 1), cable(4, 0, 2, 1)};
    std::vector<std::uint32_t> sel{2, 3};
    // Equal feeds merge, a later pick's typed name naming the entry.
    CompositeDef d = define(p, sel, {pick(K::Input, 2, 0), pick(K::Input, 3, 0, "Feed")});
    ASSERT_EQ(d.inputs.size(), 1u);
    EXPECT_EQ(d.inputs[0].name, "Feed");
    EXPECT_EQ(d.inputs[0].to, (std::vector<Jack>{{2, 0}, {3, 0}}));
    // Different amounts, or a jack fed twice, stay apart.
    d = define(p, sel, {pick(K::Input, 2, 0), pick(K::Input, 3, 1), pick(K::Input, 2, 1)});
    // The two In 2 jacks both sit on a module titled Mixer, so the title alone doesn't separate
    // them and the last gets a number.
    ASSERT_EQ(d.inputs.size(), 3u);
    EXPECT_EQ(d.inputs[0].name, "In 1");
    EXPECT_EQ(d.inputs[1].name, "Mixer In 2");
    EXPECT_EQ(d.inputs[2].name, "Mixer In 2 2");
}

TEST_F(DefineNamed, ModulesPlacesValuesCablesAndNestedDefinitions) {
    CompositeDef used;
    used.name = "Used";
    CompositeDef unused;
    unused.name = "Unused";
    Patch p;
    p.modules = {mod(1, "kel/VCO"), mod(2, "kel/Mixer"), mod(3, "composite/Used"),
                 mod(4, "kel/Mixer")};
    p.modules[0].pos = std::array<std::uint8_t, 2>{3, 4};
    p.modules[0].params = {0.5f, 0.2f};
    p.modules[1].pos = std::array<std::uint8_t, 2>{5, 2};
    // x wins over the column in pos: column 5 would be 5 * 17 = 85, but the module counts as
    // standing at 90.
    p.modules[1].x = 90;
    p.cables = {cable(1, 0, 2, 0), cable(2, 0, 4, 0), CableSpec::to_knob(1, 0, 2, 1, 0.5f)};
    p.composites = {unused, used};
    patch::Variation v;
    // The entry for knob 4, which the module holds no value for, is skipped.
    v.params = {{1, 1, 0.75f}, {1, 1, 0.1f}, {4, 0, 0.3f}, {1, 4, 0.9f}};
    p.variations = {patch::Variation{}, v};

    // The selection is out of order, names module 1 twice and holds an id the patch lacks. The
    // result follows the patch's order, with each module once and 99 ignored.
    CompositeDef d = p.define_named("Name", "fx", std::vector<std::uint32_t>{3, 2, 1, 1, 99},
                                    std::vector<Pick>{}, 1);
    EXPECT_EQ(d.name, "Name");
    EXPECT_EQ(d.category, "fx");
    ASSERT_EQ(d.modules.size(), 3u);
    // Knob values filled from the spec, the variation's first value winning.
    EXPECT_EQ(d.modules[0].params, (std::vector<float>{0.5f, 0.75f, 1, 1, 0.5f, 0}));
    EXPECT_EQ(d.modules[0].modes, (std::vector<std::uint8_t>{1}));
    // Columns 3 and 90/17, rows 4 and 2: moved to the top left.
    EXPECT_EQ(d.modules[0].pos, (std::array<std::uint8_t, 2>{0, 2}));
    EXPECT_FALSE(d.modules[0].x);
    EXPECT_EQ(d.modules[0].unit(), 0);
    // The left edge is 3 * 17 = 51, so the module at 90 lands at 39. The composite has no position
    // and takes no part in finding the edge.
    EXPECT_EQ(d.modules[1].unit(), 90 - 51);
    EXPECT_EQ(d.modules[1].row(), 0);
    EXPECT_FALSE(d.modules[2].pos);
    EXPECT_EQ(d.cables,
              (std::vector<CableSpec>{cable(1, 0, 2, 0), CableSpec::to_knob(1, 0, 2, 1, 0.5f)}));
    ASSERT_EQ(d.composites.size(), 1u);
    EXPECT_EQ(d.composites[0].name, "Used");
    EXPECT_FALSE(d.panel);
    EXPECT_EQ(d.kept.get(), nullptr);

    // With a variation index past the end the stored values count.
    EXPECT_EQ(
        p.define_named("", "custom", std::vector<std::uint32_t>{1}, {}, 7).modules[0].params[1],
        0.2f);
}

TEST_F(DefineNamed, SameButPanelAndPruning) {
    CompositeDef a;
    a.name = "A";
    CompositeDef b = a;
    b.panel = composite::Layout{1.0f, {}, {}, {}, {}};
    EXPECT_FALSE(a.same_as(b));
    EXPECT_TRUE(a.same_but_panel(b));
    // c and e differ only in the panel of a nested definition; same_but_panel passes over the
    // outer panel alone.
    CompositeDef c = a;
    c.composites = {b};
    CompositeDef e = a;
    e.composites = {a};
    EXPECT_FALSE(c.same_but_panel(e)); // nested panels count

    Patch p;
    CompositeDef inner;
    inner.name = "Inner";
    CompositeDef outer;
    outer.name = "Outer";
    outer.modules = {mod(1, "composite/Inner")};
    outer.composites = {inner};
    p.composites = {inner, outer};
    p.modules = {mod(1, "composite/Outer")};
    // The patch's own Inner goes, because the one module that uses it sits inside Outer, which
    // carries its own copy. Outer stays, as a module of the patch uses it.
    p.prune_composites();
    ASSERT_EQ(p.composites.size(), 1u);
    EXPECT_EQ(p.composites[0].name, "Outer");
    ASSERT_EQ(p.composites[0].composites.size(), 1u);
    p.modules.clear();
    p.prune_composites();
    EXPECT_TRUE(p.composites.empty());
}
