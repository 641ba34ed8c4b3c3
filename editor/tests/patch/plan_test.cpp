// The default panel planner: measures, footer rows, title-bar jacks, the
// one-row and column plans, and plans without a spec.

#include "kelplugin/editor/patch/plan.hpp"
#include "kelvane_ui/widgets/widgets.hpp"
#include "panel_specs.hpp"
#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace kelplugin::editor::patch;
using kelvane_ui::widgets::text_width;
using rovivev::spec::ModeSpec;
using rovivev::spec::ParamSpec;
using rovivev::spec::PortSpec;
using rovivev::spec::Scaling;
using rovivev::spec::Spec;
using namespace panel_specs;

namespace {

Point at(const Place& p) {
    EXPECT_NE(p.at(), nullptr);
    return p.at() ? Point{p.at()->x, p.at()->y} : Point{-1, -1};
}

void expect_near(Rect a, Rect b, const char* what) {
    EXPECT_NEAR(a.left, b.left, 1e-3f) << what;
    EXPECT_NEAR(a.top, b.top, 1e-3f) << what;
    EXPECT_NEAR(a.right, b.right, 1e-3f) << what;
    EXPECT_NEAR(a.bottom, b.bottom, 1e-3f) << what;
}

} // namespace

TEST(PanelMeasures, CellJackAndPictureWidths) {
    static constexpr std::string_view labels[] = {"Off", "Sawtooth"};
    static constexpr ParamSpec params[] = {
        knob("A"),
        knob("Resonance amount"),
        {.name = "Wave", .choices = labels, .max = 1.0f, .scaling = Scaling::stepped},
        stepped("Oct", 3.0f),
    };
    static constexpr ModeSpec modes[] = {{.name = "Range", .count = 12}, {.name = "X", .count = 3}};
    const Spec spec{.kind = "native/M/Test", .params = params, .modes = modes};

    struct Case {
        const char* name;
        PanelControl control;
        float spacing;
        float width;
    } cases[] = {
        {"short knob name: the floor", {PanelControl::Knob, 0, 0}, 6.0f, 29.0f},
        {"knob", {PanelControl::Knob, 0, 1}, 2.5f, 2.5f + text_width("Resonance amount", 8.5f)},
        {"steps: the widest label",
         {PanelControl::Steps, 2, 2},
         6.0f,
         text_width("Sawtooth", 7.5f) + 9.0f},
        {"steps without labels: the count, or the floor", {PanelControl::Steps, 4, 3}, 6.0f, 29.0f},
        {"mode: the name", {PanelControl::Mode, 12, 0}, 6.0f, 6.0f + text_width("Range", 8.5f)},
        {"mode: the floor", {PanelControl::Mode, 3, 1}, 2.5f, 29.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(cell_width(spec, c.control, c.spacing), c.width) << c.name;

    EXPECT_FLOAT_EQ(jack_width(""), 15.0f);
    EXPECT_FLOAT_EQ(jack_width("Input"), text_width("Input", 7.5f) + 4.0f);
    EXPECT_FLOAT_EQ(jack_width(std::string(80, 'W')), 247.0f);

    const std::pair<std::string_view, float> pictures[] = {
        {"kel/Seq", 66},     {"kel/Expr", 33},      {"kel/Scope", 68}, {"kel/Grains", 38},
        {"kel/Sampler", 38}, {"kel/Wavetable", 38}, {"kel/Seq2", 0},   {"kel/VCO", 0},
    };
    for (auto [kind, h] : pictures)
        EXPECT_EQ(picture_height(kind), h) << kind;
}

TEST(PanelFooter, RowsSharedOrStacked) {
    // Two short jacks each side share one row: inputs from 4, outputs to 251.
    std::array<std::string_view, 2> ins{"", ""};
    std::array<std::string_view, 1> outs{""};
    Footer shared = foot(ins, outs, 10.0f);
    EXPECT_EQ(shared.rows, 1u);
    EXPECT_EQ(shared.inputs, (std::vector<Point>{{11.5f, 29.0f}, {26.5f, 29.0f}}));
    EXPECT_EQ(shared.outputs, (std::vector<Point>{{243.5f, 29.0f}}));

    // Inputs and outputs together beyond 247 (with the gap of 8): outputs go
    // below the last input row.
    std::vector<std::string_view> many_in(16, ""), many_out(2, "");
    Footer stacked = foot(many_in, many_out, 0.0f);
    EXPECT_EQ(stacked.rows, 2u);
    EXPECT_EQ(stacked.inputs.back(), (Point{4.0f + 15.0f * 15 + 7.5f, 19.0f}));
    EXPECT_EQ(stacked.outputs, (std::vector<Point>{{228.5f, 46.0f}, {243.5f, 46.0f}}));

    // A side longer than a row wraps, each row starting at 4 again.
    std::vector<std::string_view> wrapped(17, "");
    Footer w = foot(wrapped, {}, 0.0f);
    EXPECT_EQ(w.rows, 2u);
    EXPECT_EQ(w.inputs[16], (Point{11.5f, 46.0f}));

    Footer none = foot({}, {}, 5.0f);
    EXPECT_EQ(none.rows, 0u);
}

TEST(PanelTitle, JacksFromTheRightWhenTheTitleLeavesRoom) {
    // Without jacks the edge is 254: a title fits while it is at most 233 wide.
    std::optional<TitleJacks> empty = in_title({}, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->edge, 254.0f);
    std::string title;
    while (text_width(title + "i", 10.0f) <= 233.0f)
        title += "i";
    EXPECT_TRUE(in_title({}, title)) << text_width(title, 10.0f);
    EXPECT_FALSE(in_title({}, title + "i"));

    std::array<std::string_view, 2> labels{"L", ""};
    std::optional<TitleJacks> two = in_title(labels, "VCO2");
    ASSERT_TRUE(two);
    const float l = text_width("L", 7.5f) + 2.0f;
    // The last (unlabelled) jack is nearest the end, then the labelled one.
    EXPECT_EQ(two->centres[1], (Point{246.5f, 8.5f}));
    EXPECT_FLOAT_EQ(two->centres[0].x, 246.5f - 4.5f - 0.0f - 6.0f - 4.5f);
    EXPECT_FLOAT_EQ(two->edge, two->centres[0].x - 4.5f - l - 6.0f + 3.0f);
}

TEST(PanelPlan, ColumnsOfKnobs) {
    {
        // No controls and no ports: one 29-wide column at 11.5.
        const Spec spec{.kind = "kel/Empty"};
        Plan p = plan(spec);
        EXPECT_EQ(p.cells.columns, (std::vector<Column>{{11.5f, 29.0f}}));
        EXPECT_EQ(p.cells.top, 17.0f);
        EXPECT_EQ(p.height, 22.0f);
        EXPECT_FALSE(p.cells.one_row);
        EXPECT_EQ(p.title_end, 255.0f);
    }
    {
        // Nine short names: 8 columns of 29 from 11.5, the ninth knob a row lower.
        static constexpr ParamSpec nine[] = {knob("A"), knob("B"), knob("C"), knob("D"), knob("E"),
                                             knob("F"), knob("G"), knob("H"), knob("I")};
        const Spec spec{.kind = "kel/Nine", .params = nine};
        Plan p = plan(spec);
        ASSERT_EQ(p.cells.columns.size(), 8u);
        EXPECT_EQ(p.cells.columns[7], (Column{11.5f + 7 * 29.0f, 29.0f}));
        EXPECT_EQ(p.cells.count, 9u);
        EXPECT_EQ(p.cells.cell(8), (Rect{11.5f, 53.0f, 40.5f, 89.0f}));
        EXPECT_EQ(p.height, 17.0f + 72.0f + 5.0f);
    }
    {
        // Names too long for 8 (or 4) columns at the narrowest spacing.
        static constexpr ParamSpec wide[] = {knob("WWWWWWWW"), knob("WWWWWWWW"), knob("WWWWWWWW"),
                                             knob("WWWWWWWW"), knob("WWWWWWWW"), knob("WWWWWWWW"),
                                             knob("WWWWWWWW"), knob("WWWWWWWW")};
        const Spec spec{.kind = "kel/Wide", .params = wide};
        ASSERT_GT(4 * (2.5f + text_width("WWWWWWWW", 8.5f)), 249.0f);
        ASSERT_LE(3 * (6.0f + text_width("WWWWWWWW", 8.5f)), 249.0f);
        Plan p = plan(spec);
        ASSERT_EQ(p.cells.columns.size(), 3u);
        EXPECT_FLOAT_EQ(p.cells.columns[0].width, 6.0f + text_width("WWWWWWWW", 8.5f));
        EXPECT_EQ(p.cells.cell(7).top, 17.0f + 2 * 36.0f);
    }
    {
        // One column whatever its width, capped at 249.
        static constexpr ParamSpec huge[] = {knob("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
                                             knob("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW")};
        const Spec spec{.kind = "kel/Huge", .params = huge};
        Plan p = plan(spec);
        EXPECT_EQ(p.cells.columns, (std::vector<Column>{{3.0f, 249.0f}}));
    }
}

TEST(PanelPlan, OneRowOfButtons) {
    static constexpr ModeSpec modes[] = {{.name = "Mode", .count = 3}};
    static constexpr PortSpec out[] = {audio("Out")};
    {
        const Spec spec{.kind = "kel/Scope", .outputs = out, .modes = modes};
        Plan p = plan(spec);
        EXPECT_TRUE(p.cells.one_row);
        EXPECT_EQ(p.height, 68.0f + 44.0f);
        EXPECT_EQ(p.cells.columns.size(), 1u);
        EXPECT_EQ(p.cells.columns[0].x, 4.0f);
        EXPECT_EQ(at(p.outputs[0]), (Point{251.0f - jack_width("Out") / 2.0f, 68.0f + 36.0f}));
    }
    {
        // A control input runs in the row before the cells.
        static constexpr PortSpec in[] = {control("Clk")};
        const Spec spec{.kind = "kel/Div", .inputs = in, .outputs = out, .modes = modes};
        Plan p = plan(spec);
        ASSERT_TRUE(p.cells.one_row);
        EXPECT_EQ(at(p.inputs[0]), (Point{4.0f + jack_width("Clk") / 2.0f, 36.0f}));
        EXPECT_EQ(p.cells.columns[0].x, 4.0f + jack_width("Clk"));
        EXPECT_EQ(p.title_end, 255.0f);
    }
    {
        // An audio input goes into the title bar; stepped knobs of a compiled
        // module are step buttons.
        static constexpr PortSpec in[] = {audio("In"), {.name = "Gone", .hidden = true}};
        static constexpr ParamSpec params[] = {stepped("Oct", 3.0f)};
        const Spec spec{.kind = "native/M/Fx", .inputs = in, .outputs = out, .params = params};
        Plan p = plan(spec);
        ASSERT_TRUE(p.cells.one_row);
        EXPECT_EQ(at(p.inputs[0]), (Point{246.5f, 8.5f}));
        EXPECT_TRUE(p.inputs[1].off());
        EXPECT_FLOAT_EQ(p.title_end, 246.5f - 4.5f - text_width("In", 7.5f) - 2.0f - 6.0f + 3.0f);
    }
    {
        // Too wide for one row: the column plan.
        static constexpr ModeSpec many[] = {{.name = "WWWWWWWWWW", .count = 3},
                                            {.name = "WWWWWWWWWW", .count = 3},
                                            {.name = "WWWWWWWWWW", .count = 3}};
        const Spec spec{.kind = "kel/Many", .outputs = out, .modes = many};
        EXPECT_FALSE(plan(spec).cells.one_row);
    }
}

TEST(PanelPlan, InputsBesideKnobsAndInTheTitle) {
    static constexpr ParamSpec freq[] = {knob("Freq")};
    static constexpr PortSpec out[] = {audio("Out")};
    {
        // The audio input fits into the title bar; the footer keeps the output.
        static constexpr PortSpec in[] = {audio("In")};
        const Spec spec{.kind = "kel/X", .inputs = in, .outputs = out, .params = freq};
        Plan p = plan(spec);
        EXPECT_EQ(at(p.inputs[0]), (Point{246.5f, 8.5f}));
        EXPECT_LT(p.title_end, 255.0f);
        EXPECT_EQ(at(p.outputs[0]), (Point{251.0f - jack_width("Out") / 2.0f, 53.0f + 19.0f}));
        EXPECT_EQ(p.height, 53.0f + 27.0f + 2.0f);
    }
    {
        // A control input goes to the footer beside the output.
        static constexpr PortSpec in[] = {control("CV")};
        const Spec spec{.kind = "kel/X", .inputs = in, .outputs = out, .params = freq};
        Plan p = plan(spec);
        EXPECT_EQ(at(p.inputs[0]), (Point{4.0f + jack_width("CV") / 2.0f, 72.0f}));
        EXPECT_EQ(p.title_end, 255.0f);
        EXPECT_EQ(p.height, 82.0f);
    }
    {
        // Audio inputs too wide for the title: rows above the controls, and the
        // knob's jack moves down with them. An input beside a knob that is not
        // shown goes with the other inputs.
        static constexpr PortSpec in[] = {audio("WWWWWWWWWWWW"), audio("WWWWWWWWWWWW"),
                                          audio("WWWWWWWWWWWW"), beside("FM", 0), beside("PM", 7)};
        const Spec spec{.kind = "kel/X", .inputs = in, .params = freq};
        Plan p = plan(spec);
        const float top = 17.0f + 2 * 27.0f;
        EXPECT_EQ(p.cells.top, top);
        EXPECT_EQ(at(p.inputs[0]).y, 17.0f + 19.0f);
        EXPECT_EQ(at(p.inputs[2]).y, 17.0f + 27.0f + 19.0f);
        ASSERT_NE(p.inputs[3].control(), nullptr);
        EXPECT_FALSE(p.inputs[3].control()->buttons);
        EXPECT_EQ(p.inputs[3].control()->rect, (Rect{16.0f, top + 2.0f, 36.0f, top + 22.0f}));
        EXPECT_EQ(at(p.inputs[4]),
                  (Point{4.0f + jack_width("WWWWWWWWWWWW") + jack_width("PM") / 2.0f,
                         17.0f + 27.0f + 19.0f}));
        EXPECT_EQ(p.height, top + 36.0f + 5.0f);
    }
    {
        // An input beside a row of step buttons sits on its first button line.
        static constexpr ParamSpec oct[] = {stepped("Oct", 3.0f)};
        static constexpr PortSpec in[] = {beside("Mod", 0)};
        const Spec spec{.kind = "native/M/Steps", .inputs = in, .params = oct};
        Plan p = plan(spec);
        EXPECT_FALSE(p.cells.one_row);
        ASSERT_NE(p.inputs[0].control(), nullptr);
        EXPECT_TRUE(p.inputs[0].control()->buttons);
        Rect cell = p.cells.cell(0);
        expect_near(p.inputs[0].control()->rect,
                    {cell.left + 3.0f, 21.0f, cell.right - 3.0f, 36.0f}, "steps");
    }
    {
        // An input that belongs to a knob has no jack of its own.
        static constexpr PortSpec in[] = {{.name = "Old", .retired = rovivev::spec::Retired{}}};
        const Spec spec{.kind = "kel/X", .inputs = in, .params = freq};
        EXPECT_TRUE(plan(spec).inputs[0].off());
    }
}

TEST(PanelPlan, WithoutSpec) {
    Plan none = plain_plan(0, 0);
    EXPECT_EQ(none.height, 38.0f);
    EXPECT_TRUE(none.cells.columns.empty());
    EXPECT_EQ(none.cells.count, 0u);
    EXPECT_EQ(none.cells.top, 33.0f);

    Plan seventeen = plain_plan(17, 0);
    EXPECT_EQ(seventeen.height, 33.0f + 2 * 27.0f + 2.0f);
    EXPECT_EQ(at(seventeen.inputs[16]), (Point{11.5f, 33.0f + 27.0f + 19.0f}));

    Plan both = plain_plan(2, 2);
    EXPECT_EQ(both.height, 62.0f);
    EXPECT_EQ(at(both.outputs[1]), (Point{243.5f, 52.0f}));
    EXPECT_EQ(both.title_end, 255.0f);
}

// Every kind of the catalogue: jacks inside the panel, cells inside its width
// and apart from each other.
TEST(PanelPlan, EveryCatalogueKindFitsItsPanel) {
    for (const Spec* spec : rovivev::manifest::all()) {
        Plan p = plan(*spec);
        ASSERT_EQ(p.inputs.size(), spec->inputs.size()) << spec->kind;
        ASSERT_EQ(p.outputs.size(), spec->outputs.size()) << spec->kind;
        for (const std::vector<Place>* side : {&p.inputs, &p.outputs})
            for (const Place& place : *side) {
                if (const Place::At* a = place.at()) {
                    EXPECT_GE(a->x - jack_radius, 0.0f) << spec->kind;
                    EXPECT_LE(a->x + jack_radius, panel_width) << spec->kind;
                    EXPECT_GE(a->y - jack_radius, 0.0f) << spec->kind;
                    EXPECT_LE(a->y + jack_radius, p.height) << spec->kind;
                }
                if (const Place::Control* c = place.control()) {
                    EXPECT_GE(c->rect.top, p.cells.top) << spec->kind;
                    EXPECT_LE(c->rect.bottom, p.height) << spec->kind;
                }
            }
        for (std::size_t k = 0; k < p.cells.count; ++k) {
            Rect a = p.cells.cell(k);
            EXPECT_GE(a.left, 0.0f) << spec->kind;
            EXPECT_LE(a.right, panel_width) << spec->kind;
            for (std::size_t j = 0; j < k; ++j) {
                Rect b = p.cells.cell(j);
                bool apart = a.left >= b.right || b.left >= a.right || a.top >= b.bottom ||
                             b.top >= a.bottom;
                EXPECT_TRUE(apart) << spec->kind << " cells " << j << " and " << k;
            }
        }
    }
}
