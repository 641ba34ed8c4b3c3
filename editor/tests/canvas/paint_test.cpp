// What the canvas paints, probed on the kit's off-screen snapshot: jack
// colours, amount rings, legacy lights and level bars; and which panels the
// body pass skips.

#include "kelplugin/editor/canvas/paint.hpp"
#include "pixel_probes.hpp"

#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"
#include "kelvane_ui/theme/active.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kelplugin::editor::canvas;
namespace panels = kelplugin::editor::panels;
namespace snapshot = kelvane_ui::snapshot;
namespace theme = kelvane_ui::theme;
using kelplugin::editor::patch::Place;
using kelplugin::editor::patch::Port;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;
using theme::Role;

namespace {

// Pixels per point. The snapshots and the probes must use the same value, or a probe would land on
// the wrong pixel.
constexpr float scale = 4.0f;

Color32 at(const snapshot::Picture& p, gui::Vec2 point) {
    return pixel_probes::at(p, point, scale);
}

using pixel_probes::close;

// Sets the alpha to full and leaves the channels as they are, so that a theme colour can be
// compared with a pixel read back from the picture.
Color32 opaque(Color32 c) {
    return {c.r, c.g, c.b, 255};
}

// Keeps a pointer to the module, so the module must outlive the panel and must not move.
PlacedPanel panel_for(const ModuleInst& m, gui::Rect rect) {
    PlacedPanel p;
    p.module = &m;
    p.rect = rect;
    return p;
}

} // namespace

TEST(CanvasPaint, JackColoursBySignalKind) {
    Patch patch;
    ModuleInst m;
    m.id = 1;
    patch.modules.push_back(m);
    PlacedPanel p = panel_for(patch.modules[0], {{0, 0}, {120, 60}});
    for (std::uint8_t s : {0, 1, 2}) {
        p.ports.outputs.push_back(Port{"", s});
        // Centres at x 20, 40 and 60, one for each signal kind; the probes below use the same
        // formula, one point above the centre.
        p.ports.output_places.push_back({Place::At{20.0f + 20.0f * s, 20}});
    }
    const std::vector<PlacedPanel> panels = {p};
    snapshot::Snapshot snap(120, 60, scale);
    const snapshot::Picture pic = snap.run({}, [&](gui::Ui& ui) {
        AreaView view{patch, panels, {}, 1.0f, {{0, 0}, {120, 60}}};
        paint_jacks(ui.painter(), view);
    });
    for (std::uint8_t s : {0, 1, 2}) {
        SCOPED_TRACE(int{s});
        EXPECT_TRUE(close(at(pic, {20.0f + 20.0f * s, 19}), opaque(theme::cable(s))));
    }
}

TEST(CanvasPaint, AmountRings) {
    // Screen y grows downwards, so -π/2 is the top and growing angles run clockwise.
    const float top = -std::numbers::pi_v<float> / 2;
    auto on = [](gui::Vec2 c, float radius, float angle) {
        return c + gui::Vec2{std::cos(angle), std::sin(angle)} * radius;
    };
    snapshot::Snapshot snap(100, 50, scale);
    const gui::Vec2 a{25, 25}, b{75, 25};
    const snapshot::Picture pic = snap.run({}, [&](gui::Ui& ui) {
        amount_rings(ui.painter(), a, 4.5f, 2.5f, 1.0f);
        amount_rings(ui.painter(), b, 4.5f, -0.25f, 1.0f);
    });
    const Color32 accent = opaque(theme::color(Role::accent));
    const Color32 warning = opaque(theme::color(Role::warning));
    const Color32 ring = opaque(theme::color(Role::ring));
    // 2.5: the inner ring (radius 6.3) full, the outer (8.3) half way round clockwise.
    EXPECT_TRUE(close(at(pic, on(a, 6.3f, top + 3.0f)), accent));
    // Half a turn is 3.14 radians, so 1.2 clockwise from the top is inside the arc. The probe 1.2
    // the other way lies 5.08 clockwise, past its end, and finds the bare window colour: the outer
    // ring has no track of its own.
    EXPECT_TRUE(close(at(pic, on(a, 8.3f, top + 1.2f)), accent));
    EXPECT_TRUE(close(at(pic, on(a, 8.3f, top - 1.2f)), opaque(theme::color(Role::window))));
    // -0.25: a quarter anticlockwise from the top in warning; the rest is the ring.
    EXPECT_TRUE(close(at(pic, on(b, 6.3f, top - 0.7f)), warning));
    // A quarter turn is 1.57 radians, so 0.7 anticlockwise is inside the arc, while 0.7 clockwise
    // is outside and shows the inner ring's track.
    EXPECT_TRUE(close(at(pic, on(b, 6.3f, top + 0.7f)), ring));
}

TEST(CanvasPaint, LegacyLightsAndLevelBars) {
    // The first number of each item picks its value from the module's lights, so the items read 2,
    // -1, 0.9, 0.91 and 0 in turn.
    static constexpr panels::Item items[] = {
        panels::Light{0, 0, 10, 10}, panels::Light{1, 0, 30, 10}, panels::LevelBar{2, 50, 10},
        panels::LevelBar{3, 70, 10}, panels::LevelBar{4, 90, 10}};
    panels::Panel legacy;
    legacy.items = items;
    rovivev::Lights::Layout layout;
    // The key has to match the module id set below, or the panel would find no lights.
    layout.light_at[1] = {0, 5};
    layout.lights = 5;
    rovivev::Lights lights(std::move(layout));
    // Light values are held to 0 to 1, so 2 looks fully lit and -1 unlit. The bars at 0.9 and 0.91
    // straddle the change to the warning colour: 0.9 itself still has the normal one.
    const float values[] = {2.0f, -1.0f, 0.9f, 0.91f, 0.0f};
    for (std::size_t i = 0; i < 5; ++i)
        lights.lights.store(i, values[i]);
    ModuleInst m;
    m.id = 1;
    const PlacedPanel p = panel_for(m, {{0, 0}, {120, 40}});
    snapshot::Snapshot snap(120, 40, scale);
    const snapshot::Picture pic =
        snap.run({}, [&](gui::Ui& ui) { paint_legacy(ui.painter(), p, legacy, 1.0f, &lights); });
    EXPECT_TRUE(close(at(pic, {13.5f, 13.5f}), opaque(theme::color(Role::accent))));
    EXPECT_TRUE(close(at(pic, {33.5f, 13.5f}), opaque(theme::color(Role::ring))));
    EXPECT_TRUE(close(at(pic, {52.5f, 24}), opaque(theme::color(Role::accent))));
    EXPECT_TRUE(close(at(pic, {72.5f, 24}), opaque(theme::color(Role::warning))));
    EXPECT_TRUE(close(at(pic, {92.5f, 24}), opaque(theme::color(Role::knob_well))));
    // 0.9 fills 90 % of the bar: its top tenth stays empty.
    EXPECT_TRUE(close(at(pic, {52.5f, 10.8f}), opaque(theme::color(Role::knob_well))));
}

TEST(CanvasPaint, GlowLevels) {
    using rovivev::spec::control;
    using rovivev::spec::logic;
    struct Case {
        float value;
        // The signal kind and scale pick the rule. In this struct, scale hides the file's pixel
        // scale.
        std::uint8_t signal, scale;
        float level;
    };
    // At scale 1 a control signal glows by its size without its sign, 2.5 giving 0.5, while logic
    // is all or nothing and must exceed 1. At scale 0 even 0.25 and 0.1 glow in full. The audio
    // case stays dark at 3.
    const Case cases[] = {
        {2.5f, control, 1, 0.5f},
        {-2.5f, control, 1, 0.5f},
        {1.01f, logic, 1, 1.0f},
        {1.0f, logic, 1, 0.0f},
        {0.25f, control, 0, 1.0f},
        {0.1f, logic, 0, 1.0f},
        {3.0f, rovivev::spec::audio, 1, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(glow_level(c.value, c.signal, c.scale), c.level) << c.value;
}

TEST(CanvasPaint, PanelsOutsideTheAreaAreSkipped) {
    Patch patch;
    for (std::uint32_t id : {1, 2}) {
        ModuleInst m;
        m.id = id;
        m.kind = "test/Box";
        patch.modules.push_back(m);
    }
    // The area starts at x 300: the first panel's right edge touches it, the
    // second's ends a pixel before it.
    const std::vector<PlacedPanel> panels = {panel_for(patch.modules[0], {{45, 10}, {300, 60}}),
                                             panel_for(patch.modules[1], {{44, 70}, {299, 120}})};
    // No pixels are probed here, so a plain frame driver does instead of a snapshot.
    kelvane_ui::testing::FrameDriver d({800, 600});
    std::vector<TitleRect> titles;
    d.step({}, [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        AreaView view{patch, panels, {}, 1.0f, {{300, 0}, {800, 600}}};
        titles = paint_panels(ui, view);
    });
    // These panels have no description of their own and report a title without being pointed at or
    // selected, so the titles tell which panels were painted. A right edge at 300 still counts as
    // in the area; one at 299 does not.
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].module, 1u);
}
