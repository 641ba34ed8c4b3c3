/*
 * Checks how `Patch::group` turns selected modules into one instance of a given definition. The
 * definition has to export the jacks and knobs that the rest of the patch uses on the selection;
 * `Patch::boundary` computes that set and `Patch::define_named` builds a definition from a
 * selection. On success the instance takes the selection's place, references are moved to its
 * exported jacks and knobs, the definition is stored, and the new id is returned. On refusal the
 * result holds a message and the patch stays as it was.
 */
#include "../patch/fixtures.hpp"

#include "rovivev/composite/editing.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using composite::CompositeDef;
using composite::Endpoint;
using composite::Jack;
using patch::Area;
using patch::CableSpec;
using patch::ModuleInst;
using patch::ParamRef;
using patch::Patch;
using K = Endpoint::Kind;

namespace {

ModuleInst mod(std::uint32_t id, std::string kind, std::string name = {}, Area area = Area::voice) {
    return ModuleInst{.kind = std::move(kind), .id = id, .area = area, .name = std::move(name)};
}

CableSpec cable(std::uint32_t from, std::uint64_t from_port, std::uint32_t to,
                std::uint64_t to_port, float amount = 1.0f) {
    return CableSpec{
        .from = from, .from_port = from_port, .to = to, .to_port = to_port, .amount = amount};
}

// Takes the signals arriving at input `input` of `from`, not an output.
CableSpec tap(std::uint32_t from, std::uint64_t input, std::uint32_t to, std::uint64_t to_port,
              float amount = 1.0f) {
    CableSpec c = cable(from, input, to, to_port, amount);
    c.from_input = true;
    return c;
}

CompositeDef named(std::string name) {
    CompositeDef d;
    d.name = std::move(name);
    return d;
}

// An oscillator (1) into a filter (2) into a mixer (3); the filter is grouped.
Patch chain() {
    Patch p;
    p.modules = {mod(1, "kel/VCO"), mod(2, "kel/SVF", "Filter"), mod(3, "kel/Mixer")};
    p.cables = {cable(1, 0, 2, 0), cable(2, 0, 3, 0)};
    return p;
}

// Exports exactly what the cables of `chain` need, input 0 and output 0 of module 2, and also knob
// 0. Knob 1 is left hidden, and the refusals below depend on that.
CompositeDef filter_def(std::string name = "Filter") {
    CompositeDef d = named(std::move(name));
    d.modules = {mod(2, "kel/SVF")};
    d.inputs = {{"In", {{2, 0}}}};
    d.outputs = {{"LP", {2, 0}}};
    d.params = {{"Freq", 2, 0}};
    return d;
}

class Group : public ::testing::Test {
protected:
    fixtures::Standard fixture;

    // The refusal, with the patch checked to be unchanged.
    static std::string refused(Patch p, CompositeDef d, std::vector<std::uint32_t> sel) {
        Patch before = p;
        auto r = p.group(std::move(d), sel);
        EXPECT_EQ(p, before);
        // An unexpected success turns into "ok" and so fails the comparison with the expected
        // message.
        return r ? "ok" : r.error();
    }
};

} // namespace

TEST_F(Group, Refusals) {
    Patch two_areas = chain();
    two_areas.modules[2].area = Area::fx;
    // Without cables no jack is hidden, which leaves the two areas as the sole reason to refuse.
    two_areas.cables.clear();
    Patch knob_moved = chain();
    // Moves knob 1 of module 2, which `filter_def` doesn't export. The macro, controller, range
    // and knob cable cases below use the same knob in other ways.
    knob_moved.morphs = {{0, 2, 1, 0.0f, 1.0f}};
    Patch macro = chain();
    macro.knobs = {{3, ParamRef::module(2, 1)}};
    Patch controller = chain();
    controller.controllers = {{7, ParamRef::module(2, 1)}};
    Patch range = chain();
    range.variations = {patch::Variation{.morphs = {{0, 2, 1, 0.5f}}}};
    Patch knob_cable = chain();
    knob_cable.cables.push_back(CableSpec::to_knob(1, 0, 2, 1, 1.0f));
    CompositeDef no_input = filter_def();
    // The cable from module 1 now has no exported input to end at.
    no_input.inputs.clear();
    CompositeDef no_output = filter_def();
    no_output.outputs.clear();
    // An empty selection and one whose ids match no module get the same message.
    struct Case {
        const char* what;
        Patch p;
        CompositeDef d;
        std::vector<std::uint32_t> sel;
        std::string_view message;
    } cases[] = {
        {"empty", chain(), filter_def(), {}, composite::no_modules},
        {"no such ids", chain(), filter_def(), {7, 8}, composite::no_modules},
        {"areas", two_areas, named("E"), {2, 3}, composite::mixed_areas},
        {"input", chain(), no_input, {2}, composite::jack_hidden},
        {"output", chain(), no_output, {2}, composite::jack_hidden},
        {"morph", knob_moved, filter_def(), {2}, composite::knob_hidden},
        {"macro", macro, filter_def(), {2}, composite::knob_hidden},
        {"controller", controller, filter_def(), {2}, composite::knob_hidden},
        {"morph range", range, filter_def(), {2}, composite::knob_hidden},
        {"knob cable", knob_cable, filter_def(), {2}, composite::knob_hidden},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refused(c.p, c.d, c.sel), c.message) << c.what;
}

TEST_F(Group, TheInstanceReplacesTheSelection) {
    Patch p = chain();
    p.modules[1].params = {500.0f};
    p.modules.push_back(mod(4, "kel/VCO"));
    // Runs past the filter from oscillator to mixer, so grouping must leave it unchanged and in
    // its position.
    p.cables.push_back(cable(1, 0, 3, 1));
    // A label on the hidden knob 1 doesn't cause a refusal as a morph would; it is dropped, and so
    // is the stored value for that knob in the variation below.
    p.labels = {{ParamRef::module(2, 1), {"dropped"}}, {ParamRef::module(2, 0), {"kept"}}};
    p.morphs = {{0, 2, 0, 0.0f, 1.0f}};
    patch::Variation v;
    v.params = {{2, 0, 700.0f}, {2, 1, 0.5f}};
    p.variations = {v};
    auto r = p.group(filter_def(), std::vector<std::uint32_t>{2});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, 5u); // the grouped module's id counts as taken
    // The instance stands in the list where the grouped module stood. Taking a reference is fine
    // here, as the list isn't changed afterwards.
    const ModuleInst& inst = p.modules[1];
    EXPECT_EQ(inst.kind, "composite/Filter");
    EXPECT_EQ(inst.name, "Filter1");
    EXPECT_EQ(inst.params, (std::vector<float>{700.0f})); // the active variation's
    EXPECT_EQ(p.cables,
              (std::vector<CableSpec>{cable(1, 0, *r, 0), cable(*r, 0, 3, 0), cable(1, 0, 3, 1)}));
    EXPECT_EQ(p.labels, (std::vector<patch::ParamLabel>{{ParamRef::module(*r, 0), {"kept"}}}));
    EXPECT_EQ(p.morphs, (std::vector<patch::MorphSpec>{{0, *r, 0, 0.0f, 1.0f}}));
    // The value for knob 0 moves to the instance's knob 0, and the one for the hidden knob is
    // gone.
    EXPECT_EQ(p.variations[0].params, (std::vector<patch::ParamValue>{{*r, 0, 700.0f}}));
    ASSERT_EQ(p.composites.size(), 1u);
    EXPECT_TRUE(p.composites[0].same_as(filter_def()));
}

TEST_F(Group, IdsPlacesAndNames) {
    struct Case {
        const char* what;
        std::vector<ModuleInst> modules;
        std::vector<std::uint32_t> sel;
        std::string def_name;
        std::uint32_t id;
        // An empty optional is an expectation too: the instance must then have no such value.
        std::optional<std::array<std::uint8_t, 2>> pos;
        std::optional<std::uint16_t> x;
        std::string name;
    };
    ModuleInst at34 = mod(5, "kel/Mixer");
    at34.set_place(34, 5);
    // Column 1 is left of place 34, so the instance takes this module's place although the other
    // one comes first in the list.
    ModuleInst col1 = mod(6, "kel/Mixer");
    col1.pos = std::array<std::uint8_t, 2>{1, 9};
    ModuleInst at20 = mod(7, "kel/Mixer");
    at20.set_place(20, 3);
    // In the fx case 257 is in use, so the new id is 258. The voice cases take the lowest free id
    // from 1 up: 1 when 5 and 6 are in use, 3 when 1 and 2 are.
    ModuleInst fx = mod(300, "kel/Mixer", "", Area::fx);
    // The instance is named after the definition plus a number. When the name already ends in a
    // digit a dash goes between, so "Osc2" gives "Osc2-1", and "Osc2-2" once that is taken.
    Case cases[] = {
        {"leftmost", {at34, col1}, {5, 6}, "Mix", 1, std::array<std::uint8_t, 2>{1, 9}, {}, "Mix1"},
        {"off a column", {at20}, {7}, "Osc2", 1, std::array<std::uint8_t, 2>{1, 3}, 20, "Osc2-1"},
        {"fx", {fx, mod(257, "kel/Mixer", "", Area::fx)}, {300}, "F", 258, {}, {}, "F1"},
        {"voice",
         {mod(1, "kel/Mixer"), mod(2, "kel/Mixer", "Osc2-1")},
         {1},
         "Osc2",
         3,
         {},
         {},
         "Osc2-2"},
    };
    for (Case& c : cases) {
        Patch p;
        p.modules = c.modules;
        auto r = p.group(named(c.def_name), c.sel);
        ASSERT_TRUE(r) << c.what << ": " << r.error();
        EXPECT_EQ(*r, c.id) << c.what;
        const ModuleInst* inst = p.find(*r);
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->pos, c.pos) << c.what;
        EXPECT_EQ(inst->x, c.x) << c.what;
        EXPECT_EQ(inst->name, c.name) << c.what;
        // The modules of a case share one area, so the first in the list can stand for the
        // selection.
        EXPECT_EQ(inst->area, p.modules.front().area) << c.what;
    }

    // Stored under a new name, titled after the name given.
    Patch p;
    p.modules = {mod(1, "kel/Mixer")};
    CompositeDef other = named("Filter");
    // The category is the sole difference from the definition grouped below, and it is enough for
    // the two not to count as the same.
    other.category = "other";
    p.composites = {other};
    // Still uses the stored "Filter", so the new definition must not take over that name and
    // becomes "Filter 2".
    p.modules.push_back(mod(2, "composite/Filter"));
    auto r = p.group(named("Filter"), std::vector<std::uint32_t>{1});
    ASSERT_TRUE(r);
    EXPECT_EQ(p.find(*r)->kind, "composite/Filter 2");
    EXPECT_EQ(p.find(*r)->name, "Filter1");
}

TEST_F(Group, CablesAcrossTheEdge) {
    // Two outside cables from one output into two inner inputs shown as one.
    Patch p;
    p.modules = {mod(1, "kel/VCO"), mod(2, "kel/Mixer"), mod(3, "kel/Mixer")};
    p.cables = {cable(1, 0, 2, 0, 0.5f), cable(1, 0, 3, 0, 0.25f)};
    CompositeDef d = named("Pair");
    d.modules = {mod(2, "kel/Mixer"), mod(3, "kel/Mixer")};
    d.inputs = {{"In", {{2, 0}, {3, 0}}}};
    auto r = p.group(d, std::vector<std::uint32_t>{2, 3});
    ASSERT_TRUE(r) << r.error();
    // Both cables would now join the same output to the same input. One is kept, with the amount
    // of the first, 0.5; the amounts are not added up.
    EXPECT_EQ(p.cables, (std::vector<CableSpec>{cable(1, 0, *r, 0, 0.5f)}));

    // A tap of an inner input fed from outside: the outside destination is fed
    // straight from the outside source, the feeding amount kept in.
    Patch t;
    t.modules = {mod(1, "kel/VCO"), mod(2, "kel/Mixer"), mod(3, "kel/Mixer")};
    t.cables = {cable(1, 0, 2, 0, 0.5f), tap(2, 0, 3, 1, 2.0f)};
    // The signal at the tapped input comes from module 1, outside the selection, so the selection
    // needs no output for it.
    EXPECT_TRUE(t.boundary(std::vector<std::uint32_t>{2}).outputs.empty());
    CompositeDef m = named("M");
    m.modules = {mod(2, "kel/Mixer")};
    m.inputs = {{"In", {{2, 0}}}};
    r = t.group(m, std::vector<std::uint32_t>{2});
    ASSERT_TRUE(r) << r.error();
    // The replacement cable for the tap has 0.5 * 2 = 1, the default amount of `cable`.
    EXPECT_EQ(t.cables, (std::vector<CableSpec>{cable(1, 0, *r, 0, 0.5f), cable(1, 0, 3, 1)}));

    // A tap of an inner input fed from inside leaves through the output that
    // shows the feeder.
    Patch u;
    u.modules = {mod(1, "kel/VCO"), mod(2, "kel/Mixer"), mod(3, "kel/Mixer")};
    u.cables = {cable(1, 0, 2, 0, 0.5f), tap(2, 0, 3, 0)};
    // The output needed is that of module 1, which feeds the tapped input, though the tap itself
    // starts at module 2.
    EXPECT_EQ(u.boundary(std::vector<std::uint32_t>{1, 2}).outputs, (std::vector<Jack>{{1, 0}}));
    CompositeDef n = named("N");
    n.modules = {mod(1, "kel/VCO"), mod(2, "kel/Mixer")};
    n.outputs = {{"Osc", {1, 0}}};
    r = u.group(n, std::vector<std::uint32_t>{1, 2});
    ASSERT_TRUE(r) << r.error();
    // The amount is that of the feeding cable times the tap's, 0.5 * 1. The cable between the two
    // grouped modules is no longer in the patch.
    EXPECT_EQ(u.cables, (std::vector<CableSpec>{cable(*r, 0, 3, 0, 0.5f)}));
}

TEST_F(Group, BoundaryAndFeeders) {
    Patch p;
    p.modules = {mod(1, "kel/VCO"), mod(2, "kel/Mixer"), mod(3, "kel/Mixer"), mod(4, "kel/VCO")};
    // The last two taps link inputs 0 and 1 of module 3 in a circle, so a search for the sources
    // must not follow them forever.
    p.cables = {cable(1, 0, 2, 0), cable(2, 0, 3, 0), tap(3, 0, 4, 0),
                tap(2, 0, 2, 1),   cable(1, 0, 3, 0), CableSpec::to_knob(4, 0, 2, 1, 1),
                tap(3, 0, 3, 1),   tap(3, 1, 3, 0)};
    p.morphs = {{0, 2, 0, 0, 1}, {0, 4, 0, 0, 1}};
    p.knobs = {{0, ParamRef::module(2, 0)}, {1, ParamRef::setting(1, 0)}};
    p.controllers = {{5, ParamRef::module(3, 1)}};
    p.labels = {{ParamRef::module(3, 0), {}}};
    // Sources come in cable order, and the circle adds none.
    EXPECT_EQ(Patch::feeders(p.cables, 3, 0), (std::vector<Jack>{{2, 0}, {1, 0}}));
    // Input 4, 0 is fed by a tap of 3, 0, so it has the same sources.
    EXPECT_EQ(Patch::feeders(p.cables, 4, 0), (std::vector<Jack>{{2, 0}, {1, 0}}));
    EXPECT_EQ(Patch::feeders(p.cables, 4, 1), (std::vector<Jack>{}));
    std::vector<std::uint32_t> sel{2, 3};
    composite::Boundary b = p.boundary(sel);
    EXPECT_EQ(b.inputs, (std::vector<Jack>{{2, 0}, {3, 0}}));
    // The tap into module 4 needs the source 2, 0, which is inside the selection. Its other
    // source, 1, 0, is outside and needs no exported output.
    EXPECT_EQ(b.outputs, (std::vector<Jack>{{2, 0}}));
    // Knob cables come first, then morphs, then controllers. Knob 0 of module 2 has both a morph
    // and a macro but is listed once; the label on 3, 0 doesn't count.
    EXPECT_EQ(b.knobs, (std::vector<Jack>{{2, 1}, {2, 0}, {3, 1}}));
    EXPECT_TRUE(b.contains({K::Input, 3, 0}));
    EXPECT_TRUE(b.contains({K::Output, 2, 0}));
    EXPECT_TRUE(b.contains({K::Knob, 2, 1}));
    // The kind is part of the lookup: the pair 2, 1 is in the boundary as a knob, but neither as a
    // mode nor as an input.
    EXPECT_FALSE(b.contains({K::Mode, 2, 1}));
    EXPECT_FALSE(b.contains({K::Input, 2, 1}));
}

TEST_F(Group, ValuesOfTheInstance) {
    Patch p;
    p.modules = {mod(1, "kel/VCO"), mod(2, "gone/Kind")};
    p.modules[0].params = {0.1f, 0.2f};
    p.modules[0].modes = {};
    // The entry for knob 4, which the module holds no value for, is skipped.
    p.variations = {patch::Variation{}, patch::Variation{.params = {{1, 1, 0.9f}, {1, 4, 0.8f}}}};
    p.active_variation = 1;
    CompositeDef d = named("V");
    d.modules = {mod(1, "kel/VCO"), mod(2, "gone/Kind")};
    // Covers a plain value, one replaced by the variation, one missing from the module, a knob the
    // kind doesn't have, a module that isn't there, and an unknown kind.
    d.params = {{"a", 1, 0}, {"b", 1, 1}, {"c", 1, 4}, {"d", 1, 40}, {"e", 9, 0}, {"f", 2, 0}};
    d.modes = {{"w", 1, 0}, {"x", 1, 3}, {"y", 9, 0}};
    auto r = p.group(d, std::vector<std::uint32_t>{1, 2});
    ASSERT_TRUE(r) << r.error();
    // Knob 1 takes 0.9 from the active variation over the module's 0.2, and knob 4 falls back to
    // its default 0.5. The three that can't be resolved become 0 instead of being left out, so
    // that the values keep their exported index.
    EXPECT_EQ(p.modules[0].params, (std::vector<float>{0.1f, 0.9f, 0.5f, 0, 0, 0}));
    // Mode 0 has no stored value and gives its default 1; the other two can't be resolved and give
    // 0.
    EXPECT_EQ(p.modules[0].modes, (std::vector<std::uint8_t>{1, 0, 0}));
}

TEST_F(Group, NestedDefinitionsMoveIntoTheNewOne) {
    Patch p;
    p.modules = {mod(1, "composite/Inner"), mod(2, "kel/Mixer")};
    p.composites = {named("Inner")};
    CompositeDef d = p.define_named("Outer", "custom", std::vector<std::uint32_t>{1, 2}, {}, 0);
    auto r = p.group(d, std::vector<std::uint32_t>{1, 2});
    ASSERT_TRUE(r) << r.error();
    // No instance in the patch uses "Inner" directly any more, so it is gone from the top list and
    // lives on inside "Outer".
    ASSERT_EQ(p.composites.size(), 1u);
    EXPECT_EQ(p.composites[0].name, "Outer");
    ASSERT_EQ(p.composites[0].composites.size(), 1u);
    EXPECT_EQ(p.composites[0].composites[0].name, "Inner");
}

TEST_F(Group, NestingThatAPatchFileCouldNotHoldIsRefused) {
    // A chain of `levels` definitions, each holding an instance of the next.
    auto nest = [](int levels) {
        CompositeDef d = named("L" + std::to_string(levels));
        d.modules = {mod(1, "kel/Mixer")};
        // Builds from the innermost definition outwards. The name of `d` has to be read before `d`
        // is moved into the outer definition.
        for (int i = levels - 1; i >= 1; --i) {
            CompositeDef outer = named("L" + std::to_string(i));
            outer.modules = {mod(1, "composite/" + d.name)};
            outer.composites = {std::move(d)};
            d = std::move(outer);
        }
        return d;
    };
    // Grouping adds "Top" around the chain, so 60 levels become 61, which still fits, and 61
    // become 62, which doesn't. Each level costs two levels of JSON, a list and an object in it.
    for (int levels : {60, 61}) {
        Patch p;
        p.modules = {mod(1, "composite/L1")};
        p.composites = {nest(levels)};
        CompositeDef top = p.define_named("Top", "custom", std::vector<std::uint32_t>{1}, {}, 0);
        Patch before = p;
        auto r = p.group(top, std::vector<std::uint32_t>{1});
        if (levels == 60) {
            ASSERT_TRUE(r) << r.error();
            // A group that is accepted at the limit must also survive writing and reading.
            auto back = Patch::from_json(p.to_json());
            EXPECT_TRUE(back) << back.error().text;
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), composite::nests_too_deep);
            EXPECT_EQ(p, before);
            // Such a patch, were it written, would not read back.
            Patch over;
            over.modules = {mod(1, "composite/L1")};
            // One more level by hand gives the depth that the refused group would have had.
            over.composites = {nest(levels + 1)};
            auto back = Patch::from_json(over.to_json());
            ASSERT_FALSE(back);
            EXPECT_NE(back.error().text.find("recursion limit exceeded"), std::string::npos);
        }
    }
}
