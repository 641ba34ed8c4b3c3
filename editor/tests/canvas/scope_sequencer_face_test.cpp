// The scope's traces and the sequencer's columns, probed on the kit's
// off-screen snapshot.

#include "canvas/sequencer_cells.hpp"
#include "canvas/special.hpp"
#include "pixel_probes.hpp"

#include "kelplugin/editor/canvas/paint.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "rovivev/lights.hpp"
#include "rovivev/manifest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

using namespace kelplugin::editor::canvas;
namespace snapshot = kelvane_ui::snapshot;
namespace theme = kelvane_ui::theme;
using rovivev::patch::Area;
using rovivev::patch::Patch;
using theme::Role;

namespace {

constexpr float scale = 4.0f;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
const gui::Rect panel_rect{{0, 0}, {255, 95}};

Color32 at(const snapshot::Picture& p, gui::Vec2 point) {
    return pixel_probes::at(p, point, scale);
}

// A colour of the GUI laid over an opaque one, blended as the GUI blends:
// straight alpha in sRGB.
Color32 over(Color32 top, Color32 under) {
    const auto s = theme::straight(top);
    const double a = s[3] / 255.0;
    auto ch = [&](std::uint8_t t, std::uint8_t u) {
        return static_cast<std::uint8_t>(std::lround(t * a + u * (1.0 - a)));
    };
    return {ch(s[0], under.r), ch(s[1], under.g), ch(s[2], under.b), 255};
}

using pixel_probes::close;

// One module of the kind with its lights, painted as the panel pass paints its
// face.
struct Face {
    Patch patch;
    std::uint32_t id = 0;
    std::optional<rovivev::Lights> lights;

    explicit Face(std::string_view kind) {
        id = patch.add_module(*rovivev::manifest::spec(kind), Area::voice, 0, 0, "M");
    }
    void light(std::size_t count, const std::vector<std::pair<std::size_t, float>>& values,
               float rest) {
        rovivev::Lights::Layout layout;
        layout.light_at[id] = {0, count};
        layout.lights = count;
        lights.emplace(std::move(layout));
        for (std::size_t i = 0; i < count; ++i)
            lights->lights.store(i, rest);
        for (const auto& [i, v] : values)
            lights->lights.store(i, v);
    }
    snapshot::Picture paint(snapshot::Snapshot& snap) {
        PlacedPanel p;
        p.module = patch.find(id);
        p.rect = panel_rect;
        const std::vector<PlacedPanel> panels = {p};
        return snap.run({}, [&](gui::Ui& ui) {
            AreaView view{patch, panels, {}, 1.0f, {{0, 0}, {260, 100}}};
            view.lights = lights ? &*lights : nullptr;
            scope_sequencer_face({ui, ui.painter(), view, panels[0], *patch.spec_of(*p.module)});
        });
    }
};

TEST(ScopeFace, TraceJoinsOnlyTheLightsThatAreNumbers) {
    // Light k of a trace lies at x = 8 + k × 239 / 95; values reach 30 from
    // the middle line at y 51.
    auto point = [](float k, float v) { return gui::Vec2{8 + k * 239 / 95, 51 - v * 30}; };
    const gui::Vec2 a = point(10, 0.5f), b = point(50, -0.5f);
    auto along = [&](float t) { return a + (b - a) * t; };
    const Color32 accent = theme::color(Role::accent);
    const Color32 well = theme::color(Role::knob_well);
    const float inf = std::numeric_limits<float>::infinity();

    struct Case {
        const char* name;
        bool lights;
        std::vector<std::pair<std::size_t, float>> values;
        std::vector<std::pair<gui::Vec2, Color32>> probes;
    };
    const std::vector<Case> cases = {
        {"lights 10 and 50 make one straight line, a value that is not finite left out",
         true,
         {{10, 0.5f}, {30, inf}, {50, -0.5f}},
         {{along(0.25f), accent},
          {along(0.5f), accent},
          {along(-0.15f), well},
          {along(1.15f), well}}},
        {"no lights: the screen alone", false, {}, {{along(0.25f), well}}},
        // Trace B is drawn from lights 96 on, in the cable colour.
        {"trace B", true, {{106, 0.5f}, {146, -0.5f}}, {{along(0.25f), theme::cable(1)}}},
    };
    snapshot::Snapshot snap(260, 100, scale);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Face face("kel/Scope");
        if (c.lights)
            face.light(192, c.values, nan);
        const snapshot::Picture pic = face.paint(snap);
        for (const auto& [where, want] : c.probes)
            EXPECT_TRUE(close(at(pic, where), over(want, theme::color(Role::window))))
                << where.x << "," << where.y;
    }
}

TEST(SequencerFace, ColumnsBeyondTheStepCountAreDimmed) {
    Face face("kel/Seq");
    face.patch.set_param(0, face.id, steps_knob, 7.0f); // 8 steps
    for (std::size_t s = 0; s < sequencer_steps; ++s)
        face.patch.set_param(0, face.id, step_level(s), 0.5f);
    face.patch.set_param(0, face.id, step_ratchet(1), 3.0f);
    face.light(16, {{12, 1.0f}}, 0.0f); // step 13 plays, beyond the count
    snapshot::Snapshot snap(260, 100, scale);
    const snapshot::Picture pic = face.paint(snap);

    const Color32 well = theme::color(Role::knob_well);
    const Color32 window = theme::color(Role::window);
    const Color32 accent = theme::color(Role::accent);
    const Color32 bar = theme::accent_alpha(144);
    auto low = [](const StepCells& c) { return gui::Vec2{c.bar.center().x, c.bar.max.y - 8}; };
    auto high = [](const StepCells& c) { return gui::Vec2{c.bar.center().x, c.bar.min.y + 8}; };
    const StepCells three = step_cells(panel_rect, 1, 3);
    const StepCells ten = step_cells(panel_rect, 1, 10);
    const StepCells twelve = step_cells(panel_rect, 1, 12);
    const StepCells one = step_cells(panel_rect, 1, 1);
    const float dot = one.ratchet.width() / 4;
    const std::vector<std::pair<gui::Vec2, Color32>> probes = {
        {low(three), over(bar, well)},
        {low(ten), over(scaled(bar, 0.35f), well)},
        {high(ten), well}, // the cells themselves stay undimmed
        {three.gate.center(), over(accent, window)},
        {ten.gate.center(), over(scaled(accent, 0.35f), window)},
        // The playing step's bar is in accent, dimmed.
        {low(twelve), over(scaled(accent, 0.35f), well)},
        // Ratchet 3: four dots a quarter of the cell apart about its middle.
        {one.ratchet.center() + gui::Vec2{1.5f * dot, 0}, theme::color(Role::secondary)},
        {one.ratchet.center() + gui::Vec2{2.5f * dot, 0}, window},
    };
    for (const auto& [where, want] : probes)
        EXPECT_TRUE(close(at(pic, where), want)) << where.x << "," << where.y;
    // Its outline is in full accent although the step lies beyond the count
    // (a thin line: the probe sees it anti-aliased, not whole).
    EXPECT_GT(at(pic, {twelve.bar.min.x - 0.125f, twelve.bar.center().y}).g, 200);
}

} // namespace
