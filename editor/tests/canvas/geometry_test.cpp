// The canvas's geometry against hand-worked numbers: jack centres and catch
// radii, knob ring points, cable curves, the hit test, drops, group moves,
// lasso catches, zoom steps, scroll limits and grid places.

#include "kelplugin/editor/canvas/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelplugin::editor::canvas;
using kelplugin::editor::patch::Place;
using kelplugin::editor::patch::Placed;
using kelplugin::editor::patch::Rect;
using rovivev::patch::CableSpec;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

namespace {

Place at(float x, float y) {
    return {Place::At{x, y}};
}
Place on_knob(Rect r) {
    return {Place::Control{false, r}};
}
Place on_buttons(Rect r) {
    return {Place::Control{true, r}};
}

ModuleInst module(std::uint32_t id, std::uint16_t unit = 0, std::uint8_t row = 0) {
    ModuleInst m;
    m.kind = "test/Box";
    m.id = id;
    m.set_place(unit, row);
    return m;
}

// A panel with the given inputs, each with an empty port name.
PlacedPanel panel(const ModuleInst& m, gui::Rect rect, std::vector<Place> inputs,
                  std::vector<Place> outputs = {}) {
    PlacedPanel p;
    p.module = &m;
    p.rect = rect;
    p.ports.inputs.resize(inputs.size());
    p.ports.outputs.resize(outputs.size());
    p.ports.input_places = std::move(inputs);
    p.ports.output_places = std::move(outputs);
    return p;
}

CableSpec into(std::uint32_t from, std::uint32_t to, std::uint64_t port) {
    CableSpec c;
    c.from = from;
    c.to = to;
    c.to_port = port;
    return c;
}

void expect_near(gui::Vec2 got, gui::Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
}

} // namespace

TEST(CanvasJacks, CentresAndRadiiByPlace) {
    const ModuleInst m = module(1);
    struct Case {
        const char* what;
        Place place;
        float zoom;
        gui::Vec2 centre;
        float radius, reach, wired;
    };
    // Panel at (100, 50), 255 × 100 pixels at zoom 1.
    const Case cases[] = {
        {"free jack", at(20, 30), 1.0f, {120, 80}, 4.5f, 7.0f, 8.5f},
        {"free jack at zoom 2", at(20, 30), 2.0f, {140, 110}, 9.0f, 14.0f, 17.0f},
        {"on a round knob", on_knob({10, 10, 30, 30}), 1.0f, {131.5f, 77}, 3, 5, 7},
        {"on a tall slider", on_knob({10, 10, 21, 70}), 1.0f, {124.5f, 117}, 3, 5, 7},
        {"on a knob at the foot", on_knob({10, 80, 30, 100}), 1.0f, {131.5f, 146}, 3, 5, 7},
        {"on step buttons", on_buttons({10, 10, 60, 20}), 1.0f, {158.5f, 74.5f}, 3, 5, 7},
        {"off the panel", Place{}, 1.0f, {100, 150}, 4.5f, 7.0f, 8.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const gui::Rect rect{{100, 50}, {100 + 255 * c.zoom, 50 + 100 * c.zoom}};
        const PlacedPanel p = panel(m, rect, {c.place});
        const JackSpot s = jack_spot(p, c.zoom, true, 0);
        expect_near(s.centre, c.centre);
        EXPECT_FLOAT_EQ(s.radius, c.radius);
        EXPECT_FLOAT_EQ(s.reach, c.reach);
        EXPECT_FLOAT_EQ(s.reach_wired, c.wired);
    }
    // A port beyond the place list sits at the lower-left corner.
    const PlacedPanel p = panel(m, {{100, 50}, {355, 150}}, {at(20, 30)});
    expect_near(jack_spot(p, 1.0f, true, 5).centre, {100, 150});
}

TEST(CanvasJacks, KnobRingPoint) {
    const ModuleInst m = module(1);
    const PlacedPanel p = panel(m, {{0, 0}, {510, 200}}, {});
    // Square knob (10,10)-(30,30) at zoom 2: B = (60, 60); x = 60 + 1.5 × 2, y = 60 − 6.
    expect_near(ring_point(p, {10, 10, 30, 30}, 2.0f), {63, 54});
}

TEST(CanvasCurves, SagGrowsWithDistanceUpToForty) {
    const auto far = curve_between({0, 0}, {400, 0}, 1.0f);
    expect_near(far[1], {0, 50});
    expect_near(far[2], {400, 50});
    const auto near = curve_between({0, 0}, {100, 0}, 1.0f);
    expect_near(near[1], {0, 30});
    const auto zoomed = curve_between({0, 0}, {400, 0}, 0.5f);
    expect_near(zoomed[1], {0, 25}); // 5 + min(80, 20)
}

TEST(CanvasHit, LaterPanelWinsWhereTheyOverlap) {
    Patch patch;
    patch.modules = {module(1), module(2)};
    const std::vector<PlacedPanel> panels = {
        panel(patch.modules[0], {{0, 0}, {255, 100}}, {}),
        panel(patch.modules[1], {{200, 50}, {455, 150}}, {}),
    };
    auto at_point = [&](gui::Vec2 p) {
        return hit(panels, 1.0f, patch, true, {}, {10, 10}, p, false);
    };
    EXPECT_EQ(at_point({220, 70}), MenuTarget{MenuTarget::Module{2}});
    EXPECT_EQ(at_point({100, 20}), MenuTarget{MenuTarget::Module{1}});
    EXPECT_EQ(at_point({500, 310}), (MenuTarget{MenuTarget::Spot{490, 300}}));
    // Edges belong to the panel.
    EXPECT_EQ(at_point({455, 150}), MenuTarget{MenuTarget::Module{2}});
}

TEST(CanvasHit, CableWithinFourScreenPixelsAtAnyZoom) {
    Patch patch;
    CableCurve straight{{gui::Vec2{600, 300}, {700, 300}, {800, 300}, {900, 300}}, 7, {}};
    const std::vector<CableCurve> curves = {straight};
    for (float z : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(z);
        EXPECT_EQ(hit({}, z, patch, true, curves, {0, 0}, {750, 303.9f}, false),
                  MenuTarget{MenuTarget::Cable{7}});
        EXPECT_NE(hit({}, z, patch, true, curves, {0, 0}, {750, 304.1f}, false),
                  MenuTarget{MenuTarget::Cable{7}});
    }
    // Hidden cables are not hit.
    EXPECT_NE(hit({}, 1.0f, patch, false, curves, {0, 0}, {750, 300}, false),
              MenuTarget{MenuTarget::Cable{7}});
}

TEST(CanvasHit, AWiredInputCatchesFurther) {
    for (float z : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(z);
        for (bool wired : {false, true}) {
            Patch patch;
            patch.modules = {module(1), module(2)};
            if (wired)
                patch.cables.push_back(into(2, 1, 0));
            const std::vector<PlacedPanel> panels = {
                panel(patch.modules[0], {{0, 0}, {255 * z, 100 * z}}, {at(50, 50)})};
            // 8z from the centre: inside the wired reach (8.5z), outside the plain one (7z).
            const MenuTarget t = hit(panels, z, patch, true, {}, {0, 0}, {58 * z, 50 * z}, false);
            if (wired)
                EXPECT_EQ(t, MenuTarget{(Jack{0, 1, true})});
            else
                EXPECT_EQ(t, MenuTarget{MenuTarget::Module{1}});
        }
    }
}

TEST(CanvasHit, NearestJackAndKnobRings) {
    Patch patch;
    patch.modules = {module(1), module(2)};
    patch.cables.push_back(CableSpec::to_knob(2, 0, 1, 4, 1.0f));
    PlacedPanel p = panel(patch.modules[0], {{0, 0}, {255, 100}}, {at(50, 50)}, {at(56, 50)});
    p.ports.knobs.push_back({{100, 20, 120, 40}, 4, false});
    p.ports.knobs.push_back({{150, 20, 170, 40}, 5, false});
    const std::vector<PlacedPanel> panels = {p};
    auto at_point = [&](gui::Vec2 q, bool drag = false) {
        return hit(panels, 1.0f, patch, true, {}, {0, 0}, q, drag);
    };
    // Between the two jacks: the strictly nearer one.
    EXPECT_EQ(at_point({54, 50}), MenuTarget{(Jack{0, 1, false})});
    EXPECT_EQ(at_point({52, 50}), MenuTarget{(Jack{0, 1, true})});
    // Knob 4 has a cable: its ring point (121.5, 37) catches within 5.
    EXPECT_EQ(at_point({121.5f, 42}), (MenuTarget{MenuTarget::Knob{1, 4}}));
    EXPECT_EQ(at_point({121.5f, 42.5f}), MenuTarget{MenuTarget::Module{1}});
    // Knob 5 has none: only a dragged cable end sees it, anywhere on its
    // rectangle grown by 2.
    EXPECT_EQ(at_point({171.5f, 37}), MenuTarget{MenuTarget::Module{1}});
    EXPECT_EQ(at_point({148.5f, 19}, true), (MenuTarget{MenuTarget::Knob{1, 5}}));
}

TEST(CanvasHit, DraggedCableSeesInputsOnControls) {
    Patch patch;
    patch.modules = {module(1)};
    const std::vector<PlacedPanel> panels = {
        panel(patch.modules[0], {{0, 0}, {255, 100}}, {on_knob({100, 20, 120, 40})})};
    // The control's rectangle grown by 2z counts as the input only while a
    // cable end is dragged.
    EXPECT_EQ(hit(panels, 1.0f, patch, true, {}, {0, 0}, {99, 21}, true),
              MenuTarget{(Jack{0, 1, true})});
    EXPECT_EQ(hit(panels, 1.0f, patch, true, {}, {0, 0}, {99, 21}, false),
              MenuTarget{MenuTarget::Module{1}});
}

TEST(CanvasCables, QueriesOverAFixturePatch) {
    Patch patch;
    patch.modules = {module(1), module(2)};
    std::vector<CableSpec>& c = patch.cables;
    c.push_back(into(1, 2, 0));                        // 0: out 0 of 1 into input 0 of 2
    c.push_back(CableSpec::to_knob(1, 0, 2, 3, 1.5f)); // 1: into knob 3 of 2
    c.push_back(into(1, 2, 0));                        // 2: a second cable into input 0
    c.back().amount = 0.25f;
    CableSpec carry = into(2, 1, 1); // 3: from input 0 of 2 into input 1 of 1
    carry.from_input = true;
    c.push_back(carry);

    EXPECT_EQ(cables_at(c, Jack{0, 1, false}), (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(cables_at(c, Jack{0, 2, true}), (std::vector<std::uint64_t>{0, 2, 3}));
    EXPECT_EQ(cables_at(c, Jack{0, 2, false}), std::vector<std::uint64_t>{});
    EXPECT_EQ(last_cable_into(patch, 2, 0), 2u);
    EXPECT_EQ(last_cable_into(patch, 2, 1), std::nullopt);

    // Output onto input, either way round: the later cable's amount.
    for (auto [a, b] : {std::pair{Jack{0, 1, false}, Jack{0, 2, true}},
                        std::pair{Jack{0, 2, true}, Jack{0, 1, false}}}) {
        auto made = cable_between(patch, a, b);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->from, 1u);
        EXPECT_EQ(made->to, 2u);
        EXPECT_FALSE(made->from_input);
        EXPECT_FLOAT_EQ(made->amount, 0.25f);
        EXPECT_EQ(made->color, std::nullopt); // no spec: unknown signal
    }
    auto carried = cable_between(patch, Jack{0, 2, true}, Jack{2, 1, true});
    ASSERT_TRUE(carried);
    EXPECT_TRUE(carried->from_input);
    EXPECT_EQ(carried->from, 2u);
    EXPECT_EQ(carried->to_port, 2u);
    EXPECT_FLOAT_EQ(carried->amount, 1.0f);
    EXPECT_EQ(cable_between(patch, Jack{0, 2, true}, Jack{0, 2, true}), std::nullopt);
    EXPECT_EQ(cable_between(patch, Jack{0, 1, false}, Jack{0, 2, false}), std::nullopt);

    const CableSpec k = cable_into_knob(patch, Jack{1, 2, true}, 2, 3);
    EXPECT_EQ(k.to_param, 3u);
    EXPECT_EQ(k.to_port, rovivev::patch::knob_port);
    EXPECT_TRUE(k.from_input);
    EXPECT_FLOAT_EQ(k.amount, 1.5f);
    EXPECT_FLOAT_EQ(cable_into_knob(patch, Jack{0, 1, false}, 2, 9).amount, 1.0f);
}

TEST(CanvasDrop, LandsBetweenTheModulesOfItsColumns) {
    Patch patch;
    patch.modules = {module(1, 0, 0), module(2, 0, 10), module(3, 34, 0)};
    // Panels without a spec are 44 high: 3 rows each.
    const std::vector<Placed> layout = {
        {1, {0, 0, 255, 44}}, {3, {516, 0, 771, 44}}, {2, {0, 150, 255, 194}}};
    struct Case {
        gui::Vec2 point;
        Cell cell;
    };
    const Case cases[] = {
        {{0, 10}, {0, 0}},    // above the middle of module 1: at its top
        {{0, 30}, {0, 3}},    // below 1, above the middle of 2: under 1
        {{0, 180}, {0, 13}},  // below every middle: under the lowest
        {{0, 140}, {0, 9}},   // row 9 lies above 2 (row 10)
        {{300, 30}, {20, 3}}, // 303.5..558.5 reaches module 3 (516..771): under it
        {{800, 30}, {53, 2}}, // 53 × 15.18 = 804.4: no module in those columns
        {{-40, -40}, {0, 0}}, {{2175 * 15.176471f + 300, 1e4f}, {2175, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(drop_cell(patch, layout, Area::voice, false, 0, c.point, 255), c.cell);
    }
    // The moved module is no obstacle to itself.
    EXPECT_EQ(drop_cell(patch, layout, Area::voice, true, 2, {0, 180}, 255), (Cell{0, 12}));
}

TEST(CanvasGroup, KeepsItsShapeWithinTheGrid) {
    const std::vector<ModuleInst> modules = {module(1, 51, 2), module(2, 0, 0), module(3)};
    const std::vector<std::uint32_t> group = {1, 2};
    // Anchor 3 columns right of the group's corner, dropped 1 column from the
    // left: the corner stops at x 0.
    EXPECT_EQ(group_place(modules, group, 1, {258, 45}), (Cell{0, 1}));
    EXPECT_EQ(group_place(modules, group, 1, {1e6f, 1e6f}), (Cell{2124, 125}));
    EXPECT_EQ(group_place(modules, group, 3, {0, 0}), std::nullopt);
    std::vector<ModuleInst> unplaced = modules;
    unplaced[0].pos.reset();
    EXPECT_EQ(group_place(unplaced, group, 1, {0, 0}), std::nullopt);

    const std::vector<std::uint32_t> one = {1}, three = {1, 2, 3};
    EXPECT_EQ(moved_with(one, 1), std::nullopt);
    EXPECT_EQ(moved_with(three, 4), std::nullopt);
    EXPECT_EQ(moved_with(three, 2), three);
}

TEST(CanvasLasso, TouchingEdgesCatchNamePlatesDoNot) {
    ModuleInst a = module(1), plate = module(2);
    plate.type_id = 126; // the legacy name plate
    plate.kind = "Name";
    const std::vector<PlacedPanel> panels = {panel(a, {{0, 0}, {100, 50}}, {}),
                                             panel(plate, {{0, 60}, {100, 110}}, {})};
    EXPECT_EQ(caught(panels, {{100, 50}, {200, 200}}), std::vector<std::uint32_t>{1});
    EXPECT_EQ(caught(panels, {{100.5f, 0}, {200, 200}}), std::vector<std::uint32_t>{});
}

TEST(CanvasPointer, LeftInputOnItsDisc) {
    const ModuleInst m = module(1);
    const std::vector<PlacedPanel> panels = {panel(
        m, {{100, 50}, {355, 150}}, {on_knob({10, 10, 30, 30}), on_buttons({10, 40, 60, 50})})};
    // Knob jack at (131.5, 77), step-button jack at (158.5, 104.5); radius 3.
    EXPECT_FALSE(left_input(panels, 1.0f, 0, 1, {134.5f, 77}));
    EXPECT_TRUE(left_input(panels, 1.0f, 0, 1, {134.6f, 77}));
    EXPECT_FALSE(left_input(panels, 1.0f, 1, 1, {158.5f, 107.5f}));
    EXPECT_TRUE(left_input(panels, 1.0f, 1, 1, {158.5f, 107.6f}));
    EXPECT_FALSE(left_input(panels, 1.0f, 0, 9, {0, 0})); // no such panel
}

TEST(CanvasView, ZoomStepsAndScrollLimits) {
    EXPECT_FLOAT_EQ(zoom_step(2.0f, true), 2.0f);
    EXPECT_FLOAT_EQ(zoom_step(0.3f, false), 0.3f);
    EXPECT_FLOAT_EQ(zoom_step(1.0f, true), 1.1f);
    EXPECT_FLOAT_EQ(zoom_step(1.0f, false), 0.90909088f);
    EXPECT_FLOAT_EQ(scroll_limit(1.0f, 0, 800), 0.0f);
    EXPECT_FLOAT_EQ(scroll_limit(1.0f, 1000, 600), 720.0f);
    EXPECT_FLOAT_EQ(scroll_limit(0.5f, 1000, 600), 220.0f);
}

TEST(CanvasView, DefaultSpotAndPasteCell) {
    Patch patch;
    patch.modules = {module(1, 51, 2), module(2, 68, 20)};
    const std::vector<Placed> layout = {{1, {774, 30, 1029, 74}}, {2, {1032, 300, 1287, 344}}};
    // Scrolled 590 pixels: 590 / 258 = 2.3, so column 3 (x 51) is the first whole one;
    // module 1 (rows 2..4) lies there.
    EXPECT_EQ(default_spot(patch, Area::voice, layout, 10, 10 + 10 - 600, 1.0f), (Cell{51, 5}));
    EXPECT_EQ(default_spot(patch, Area::voice, layout, 10, 20, 1.0f), (Cell{0, 0}));
    EXPECT_EQ(default_spot(patch, Area::fx, layout, 10, 10 + 10 - 600, 1.0f), (Cell{51, 0}));

    EXPECT_EQ(paste_cell({-5, -5}), (Cell{0, 0}));
    EXPECT_EQ(paste_cell({30.4f, 29.9f}), (Cell{2, 1}));
    EXPECT_EQ(paste_cell({1e7f, 1e7f}), (Cell{2175, 127}));
}
