// Panels of placed modules: shown controls, composite arrangements, jack
// places, knob rectangles and heights.

#include "kelplugin/editor/patch/ports.hpp"
#include "panel_specs.hpp"
#include "view_fixture.hpp"

#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;
using rovivev::spec::ModeSpec;
using rovivev::spec::ParamSpec;
using rovivev::spec::PortSpec;
using rovivev::spec::Scaling;
using rovivev::spec::Spec;
using namespace panel_specs;

TEST(PanelControls, KnobsStepsAndModes) {
    static constexpr ParamSpec params[] = {knob("A"), stepped("Eight", 7.0f), stepped("Nine", 8.0f),
                                           stepped("Half", 6.5f), stepped("Back", -1.0f)};
    static constexpr ModeSpec modes[] = {{.name = "M", .count = 0}, {.name = "N", .count = 5}};
    using K = PanelControl;
    // 6.5 rounds away from zero to 7: eight buttons; a reversed range is a knob.
    const std::vector<PanelControl> compiled = {{K::Knob, 0, 0},  {K::Steps, 8, 1}, {K::Knob, 0, 2},
                                                {K::Steps, 8, 3}, {K::Knob, 0, 4},  {K::Mode, 1, 0},
                                                {K::Mode, 5, 1}};
    std::vector<PanelControl> modern = compiled;
    modern[1] = {K::Knob, 0, 1};
    modern[3] = {K::Knob, 0, 3};
    std::vector<PanelControl> legacy = compiled;

    struct Case {
        std::string_view kind;
        bool legacy;
        const std::vector<PanelControl>& expected;
    } cases[] = {
        {"native/M/X", false, compiled}, {"faust/X", false, compiled}, {"kel/X", false, modern},
        {"custom/X", false, modern},     {"OldOne", true, legacy},
    };
    for (const Case& c : cases) {
        const Spec spec{.kind = c.kind, .params = params, .modes = modes, .legacy = c.legacy};
        EXPECT_EQ(controls(spec), c.expected) << c.kind;
    }
    static constexpr ParamSpec more[] = {stepped("More", 7.5f)};
    const Spec beyond{.kind = "native/M/H", .params = more};
    EXPECT_EQ(controls(beyond), (std::vector<PanelControl>{{K::Knob, 0, 0}}));

    // The sequencer's steps are its own; a longer kind shows all its knobs.
    std::vector<ParamSpec> many(50, knob("K"));
    const Spec seq{.kind = "kel/Seq", .params = many};
    const Spec seq2{.kind = "kel/Seq2", .params = many};
    EXPECT_EQ(controls(seq), (std::vector<PanelControl>{{K::Knob, 0, 48}, {K::Knob, 0, 49}}));
    EXPECT_EQ(controls(seq2).size(), 50u);

    // A knob that an input's depth stands for is not shown.
    static constexpr PortSpec in[] = {{.name = "FM", .depth = std::uint8_t{1}}};
    static constexpr ParamSpec two[] = {knob("Freq"), knob("FM depth")};
    const Spec depth{.kind = "kel/D", .inputs = in, .params = two};
    EXPECT_EQ(controls(depth), (std::vector<PanelControl>{{K::Knob, 0, 0}}));
}

TEST(PanelPorts, CompositeArrangement) {
    static constexpr ParamSpec params[] = {knob("Freq"), knob("Res")};
    static constexpr ModeSpec modes[] = {{.name = "Type", .count = 3}};
    static constexpr PortSpec ins[] = {{.name = "In"}, {.name = "FM", .knob = std::uint8_t{0}}};
    static constexpr PortSpec outs[] = {{.name = "Out"}};
    const Spec spec{
        .kind = "composite/Pad", .inputs = ins, .outputs = outs, .params = params, .modes = modes};
    const Plan planned = plan(spec);

    rovivev::composite::CompositeDef def;
    def.name = "Pad";
    const ModuleInst module{.kind = "composite/Pad", .id = 9};

    // Without an arrangement the plan is the spec's.
    EXPECT_EQ(plan_of(std::span(&def, 1), module, spec), planned);

    rovivev::composite::Layout layout;
    layout.height = 30.0f;
    rovivev::composite::Layout::put(layout.params, 0, 100.0f, 50.0f);
    rovivev::composite::Layout::put(layout.modes, 0, 10.0f, 90.0f);
    rovivev::composite::Layout::put(layout.outputs, 0, 200.0f, 120.0f);
    def.panel = layout;
    Plan p = plan_of(std::span(&def, 1), module, spec);

    ASSERT_EQ(p.cells.placed.size(), 3u);
    const float freq_w = cell_width(spec, {PanelControl::Knob, 0, 0}, 2.5f);
    EXPECT_EQ(p.cells.placed[0], (Rect{100.0f, 50.0f, 100.0f + freq_w, 86.0f}));
    // No spot: the planned cell's corner.
    Rect res = planned.cells.cell(1);
    EXPECT_EQ(p.cells.placed[1].left, res.left);
    EXPECT_EQ(p.cells.placed[1].top, res.top);
    EXPECT_EQ(p.cells.placed[2].left, 10.0f);
    EXPECT_FALSE(p.cells.one_row);
    // The input on the moved knob follows it; the free input keeps its place.
    ASSERT_NE(p.inputs[1].control(), nullptr);
    EXPECT_EQ(p.inputs[1].control()->rect, knob_ring(p.cells.placed[0]));
    EXPECT_EQ(p.inputs[0], planned.inputs[0]);
    EXPECT_EQ(p.outputs[0], (Place{Place::At{200.0f, 120.0f}}));
    EXPECT_EQ(p.height, 30.0f);

    // A module that is not an instance of the definition plans as its spec.
    ModuleInst legacy = module;
    legacy.type_id = 3;
    EXPECT_EQ(plan_of(std::span(&def, 1), legacy, spec), planned);

    // The knobs of the arranged panel sit in the moved cells, and the one
    // carrying the input says so.
    std::vector<PanelKnob> knobs = knobs_of(spec, p, p.inputs);
    ASSERT_EQ(knobs.size(), 2u);
    EXPECT_EQ(knobs[0], (PanelKnob{knob_ring(p.cells.placed[0]), 0, true}));
    EXPECT_FALSE(knobs[1].jack);
}

TEST(PanelPorts, PlannedAndWithoutSpec) {
    view_test::Fixture f;
    Patch p = f.patch();

    // Planned: the plan's places, knobs where the plan puts them.
    Ports vco = ports(p, *p.find(1));
    ASSERT_TRUE(vco.plan);
    EXPECT_EQ(vco.input_places, vco.plan->inputs);
    EXPECT_EQ(vco.inputs[0], (Port{"Pitch", rovivev::spec::control}));
    EXPECT_FALSE(vco.own);
    EXPECT_EQ(vco.jack_radius, 4.5f);
    EXPECT_FALSE(vco.knobs.empty());

    // Without a spec: numbered jacks of unknown signal on a plan of jacks.
    // The legacy type's port counts stand in for the spec.
    ModuleInst& unknown =
        p.modules.emplace_back(ModuleInst{.kind = "Gone", .id = 60, .type_id = 202});
    ASSERT_EQ(p.spec_of(unknown), nullptr);
    Ports none = ports(p, unknown);
    EXPECT_EQ(none.inputs, (std::vector<Port>{{"in 1", 3}, {"in 2", 3}}));
    EXPECT_EQ(none.outputs, (std::vector<Port>{{"out 1", 3}}));
    ASSERT_TRUE(none.plan);
    EXPECT_EQ(none.input_places, plain_plan(2, 1).inputs);
    EXPECT_TRUE(none.knobs.empty());
    ModuleInst& bare = p.modules.emplace_back(ModuleInst{.kind = "gone/Thing", .id = 61});
    EXPECT_EQ(height_of(p, bare), 44.0f);
}

// Legacy panels: jacks at their items, an input beside a knob on the knob.
TEST(PanelPorts, LegacyPanel) {
    Patch p;
    const Spec& random = catalogue("RandomB");
    const std::uint32_t id = p.add_module(random, rovivev::patch::Area::voice, 0, 40, "Rnd");
    const ModuleInst& m = *p.find(id);
    ASSERT_TRUE(m.type_id);
    const kelplugin::editor::panels::Panel* legacy = kelplugin::editor::panels::panel(*m.type_id);
    ASSERT_NE(legacy, nullptr);
    Ports rnd = ports(p, m);
    EXPECT_FALSE(rnd.plan);
    for (std::size_t i = 0; i < random.inputs.size(); ++i) {
        ASSERT_TRUE(random.inputs[i].knob);
        const Place::Control* on = rnd.input_places[i].control();
        ASSERT_NE(on, nullptr) << i;
        auto carried = std::find_if(rnd.knobs.begin(), rnd.knobs.end(), [&](const PanelKnob& k) {
            return k.param == *random.inputs[i].knob;
        });
        ASSERT_NE(carried, rnd.knobs.end());
        EXPECT_EQ(on->rect, carried->rect);
        EXPECT_TRUE(carried->jack);
    }
    const auto* out_jack = [&]() -> const kelplugin::editor::panels::Jack* {
        for (const auto& item : legacy->items)
            if (const auto* j = std::get_if<kelplugin::editor::panels::Jack>(&item))
                if (j->input == 0 && j->index == 0)
                    return j;
        return nullptr;
    }();
    ASSERT_NE(out_jack, nullptr);
    EXPECT_EQ(rnd.output_places[0], (Place{Place::At{out_jack->x + 6.5f, out_jack->y + 6.5f}}));
    EXPECT_EQ(height_of(p, m), legacy->height * 15.0f - 1.0f);
}

TEST(PanelHeight, FloorsAndLegacyTypes) {
    view_test::Fixture f;
    Patch p = f.patch();
    // The name plate has no panel description and no ports, knobs or modes.
    ModuleInst name_plate{.kind = "Name", .id = 70, .type_id = 126};
    ASSERT_EQ(kelplugin::editor::panels::panel(126), nullptr);
    EXPECT_EQ(height_of(p, name_plate), 14.0f);
    // A legacy type number without a record: the plan, at least 44.
    ModuleInst unknown{.kind = "Odd", .id = 71, .type_id = 250};
    EXPECT_EQ(height_of(p, unknown), 44.0f);
    // A planned panel taller than the floor keeps its height.
    Plan vco = plan(f.spec("kel/VCO"));
    EXPECT_EQ(height_of(p, *p.find(1)), std::max(44.0f, vco.height));
}
