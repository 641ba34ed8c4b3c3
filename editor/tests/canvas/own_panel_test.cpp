// Panels that compiled modules describe: how their lights glow, which parts
// of the plain panel art of their own replaces, and that frames never wait
// for the art.

#include "../../src/canvas/own_panel.hpp"
#include "../native_kinds.hpp"
#include "kelplugin/editor/canvas/geometry.hpp"
#include "kelplugin/editor/canvas/paint.hpp"
#include "kelplugin/editor/patch/layout.hpp"

#include "kelvane_ui/snapshot/snapshot.hpp"

#include <kel_testing/wait.hpp>

#include <gtest/gtest.h>

#include <future>
#include <limits>

using namespace kelplugin::editor::canvas;
namespace own_panels = kelplugin::editor::own_panels;
namespace snapshot = kelvane_ui::snapshot;
using rovivev::patch::ModuleInst;
using rovivev::patch::Patch;

namespace {

// Gives one module the light slots from 0 up to the number of values, so a value's index is also
// its light's index.
rovivev::Lights lights_of(std::uint32_t module, std::vector<float> values) {
    rovivev::Lights::Layout layout;
    layout.light_at[module] = {0, values.size()};
    layout.lights = values.size();
    // The layout is moved in here, so the module's range and the total must both be set before
    // this line. The values go in afterwards as they are, even NaN or out of range, which leaves
    // any clamping to the code that reads them.
    rovivev::Lights lights(std::move(layout));
    for (std::size_t i = 0; i < values.size(); ++i)
        lights.lights.store(i, values[i]);
    return lights;
}

} // namespace

TEST(OwnPanelLights, GlowOfColoursAndLevels) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto red = own_panels::pack(255, 0, 0, 255);
    const auto green = own_panels::pack(0, 255, 0, 255);
    struct Case {
        const char* name;
        std::vector<own_panels::Packed> colours;
        std::vector<float> values;
        // Each colour is scaled by its own value and the products are added per channel, with
        // fractions dropped: green at 0.25 gives 255 × 0.25 = 63.75, so 63. The level is the
        // largest held value, not the sum.
        LightGlow glow;
        // Empty when no glow is to be drawn over the dark dot. The limit is strict: 0.01 gives
        // none and 0.0101 gives one. Its alpha of 26 is far above 255 × 0.0101, about 2.6, and
        // matches 255 times the square root of the level.
        std::optional<Color32> dot;
    } cases[] = {
        {"red full, green a quarter",
         {red, green},
         {1.0f, 0.25f},
         {{255, 63, 0}, 1.0f},
         Color32{255, 63, 0, 255}},
        {"at 0.01 only the dark dot", {red}, {0.01f}, {{2, 0, 0}, 0.01f}, std::nullopt},
        {"just above, faint", {red}, {0.0101f}, {{2, 0, 0}, 0.0101f}, Color32{0, 0, 0, 26}},
        {"over 1 and under 0 are held",
         {red, green},
         {2.0f, -1.0f},
         {{255, 0, 0}, 1.0f},
         Color32{255, 0, 0, 255}},
        {"not a number counts as 0", {red}, {nan}, {{0, 0, 0}, 0.0f}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rovivev::Lights lights = lights_of(3, c.values);
        own_panels::Light light;
        light.colors = c.colours;
        const LightGlow glow = light_glow(light, &lights, 3);
        EXPECT_EQ(glow.sum, c.glow.sum);
        // This also catches a NaN that leaks through, since NaN compares equal to nothing, not
        // even itself.
        EXPECT_FLOAT_EQ(glow.level, c.glow.level);
        EXPECT_EQ(glow_color(glow), c.dot);
    }
    // A null lights pointer is valid input and must give the default glow, even for a light that
    // has colours.
    own_panels::Light light;
    light.colors = {red};
    EXPECT_EQ(light_glow(light, nullptr, 3), LightGlow{}) << "no lights yet";
}

// Drives paint_panels with one panel that has its own description and reads the returned title
// rectangles: one entry means the plate was drawn, an empty list means it was not.
TEST(OwnPanelArt, TitlePlateOnlyWhenPointedAtSelectedOrHovered) {
    Patch patch;
    ModuleInst m;
    m.id = 4;
    m.kind = "native/Test/Plain";
    m.name = "Plain";
    patch.modules.push_back(m);
    auto own = std::make_shared<own_panels::OwnPanel>();
    own->width = 120;
    own->height = 60;
    PlacedPanel p;
    // Points into the patch's vector, so no module may be added after this line, or the pointer
    // could dangle.
    p.module = &patch.modules[0];
    p.rect = {{10, 10}, {130, 70}};
    p.ports.own = own;
    const std::vector<PlacedPanel> panels = {p};
    struct Case {
        const char* name;
        // The panel's edge counts as inside: {130, 70} is exactly the far corner of its rectangle
        // and still brings up the plate.
        std::optional<kelvane_ui::gui::Vec2> pointer;
        bool selected;
        MenuTarget target;
        bool plate;
    } cases[] = {
        {"pointer elsewhere", kelvane_ui::gui::Vec2{200, 200}, false, {}, false},
        {"no pointer", std::nullopt, false, {}, false},
        {"pointer on the edge", kelvane_ui::gui::Vec2{130, 70}, false, {}, true},
        {"selected", std::nullopt, true, {}, true},
        {"hovered", std::nullopt, false, {MenuTarget::Module{4}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TitleRect> titles;
        snapshot::Snapshot snap(200, 100, 1.0f);
        snap.run({}, [&](kelvane_ui::gui::Ui& ui) {
            AreaView view{patch, panels, {}, 1.0f, {{0, 0}, {200, 100}}, c.target};
            // Declared beside the view rather than inside the if, so that the ids are still alive
            // when paint_panels reads the selection.
            const std::uint32_t selected[] = {4};
            if (c.selected)
                view.selection = selected;
            view.pointer = c.pointer;
            titles = paint_panels(ui, view);
        });
        // Stops here on a wrong count, so titles[0] below is never read from an empty list.
        ASSERT_EQ(titles.size(), c.plate ? 1u : 0u);
        if (c.plate) {
            EXPECT_EQ(titles[0].module, 4u);
            EXPECT_NEAR(titles[0].rect.min.x, 13.0f, 0.01f); // 6 in, less 3 of padding
            EXPECT_NEAR(titles[0].rect.min.y, 11.0f, 0.01f); // 2.5 down, less 1.5
        }
    }
}

// A frame never waits for panel art: while one kind's art is read, frames draw
// its panel plain and go on, and another kind's art comes and is drawn.
TEST(OwnPanelArt, FramesGoOnWhileArtIsRead) {
    using Slow = native_kinds::Kind<31>;
    using Quick = native_kinds::Kind<32>;
    static constexpr std::string_view art =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80">)"
        R"(<rect width="120" height="80" fill="#c02020"/></svg>)";
    native_kinds::Registered reg;
    // The hold is in place before the slow kind is registered and before any frame runs, so its
    // art stays unread until set_held(false) further down.
    const auto release = native_kinds::HeldArt::hold(art);
    reg.add(native_kinds::HeldArt::held_in(Slow::small("native/FrameTest/Slow")));
    reg.add(Quick::small("native/FrameTest/Quick", art));

    Patch patch;
    const auto slow_kind = rovivev::external::get("native/FrameTest/Slow");
    const auto quick_kind = rovivev::external::get("native/FrameTest/Quick");
    ASSERT_TRUE(slow_kind && quick_kind);
    const std::uint32_t slow_id =
        patch.add_module(slow_kind->spec(), rovivev::patch::Area::voice, 0, 0, "Slow");
    patch.add_module(quick_kind->spec(), rovivev::patch::Area::voice, 17, 0, "Quick");

    snapshot::Snapshot snap(800, 400, 1.0f);
    // Kept outside the frame, because textures made in one frame have to be found again in the
    // next.
    kelplugin::editor::patch::Pictures pictures;
    std::shared_ptr<const own_panels::OwnPanel> slow, quick;
    kelvane_ui::gui::Rect slow_rect, quick_rect;
    snapshot::Picture shown;
    // Lays the patch out afresh each time and keeps the panels it got, so the checks below see the
    // state of the latest frame and not that of the first.
    auto frame = [&] {
        shown = snap.run({}, [&](kelvane_ui::gui::Ui& ui) {
            const auto laid = kelplugin::editor::patch::layout(patch, rovivev::patch::Area::voice);
            const std::vector<PlacedPanel> panels = placed_panels(patch, laid, {0, 0}, 1.0f);
            AreaView view{patch, panels, {}, 1.0f, {{0, 0}, {800, 400}}, {}};
            view.pictures = &pictures;
            paint_panels(ui, view);
            for (const PlacedPanel& p : panels) {
                const bool is_slow = p.module->id == slow_id;
                (is_slow ? slow : quick) = p.ports.own;
                (is_slow ? slow_rect : quick_rect) = p.rect;
            }
        });
    };
    // The share of a panel's pixels in the art's red (in the theme's shade
    // of it), as the last frame drew it; a plain panel is grey.
    const auto red_share = [&](const kelvane_ui::gui::Rect& r) {
        // Counts only pixels inside the picture. The snapshot's scale is 1, so panel coordinates
        // are pixel coordinates; a rectangle wholly outside gives 0 instead of a division by zero.
        int red = 0, all = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
                if (x < 0 || y < 0 || x >= static_cast<int>(shown.width) ||
                    y >= static_cast<int>(shown.height))
                    continue;
                // Rows follow one another with three bytes a pixel: in a picture 800 wide, x 2 and
                // y 1 start at byte (800 + 2) × 3 = 2406.
                const std::uint8_t* px = &shown.rgb[(static_cast<std::size_t>(y) * shown.width +
                                                     static_cast<std::size_t>(x)) *
                                                    3];
                ++all;
                // Red must lead both green and blue by more than 24, which a grey never does. The
                // art's own fill leads by 0xc0 - 0x20 = 160, which leaves room for the theme's
                // shading.
                red += px[0] > px[1] + 24 && px[0] > px[2] + 24;
            }
        return all > 0 ? static_cast<double>(red) / all : 0.0;
    };
    // The first frame, on a thread of its own so that a wait would show.
    auto first = std::async(std::launch::async, frame);
    ASSERT_EQ(first.wait_for(kel_testing::wait_deadline), std::future_status::ready);
    // Joins the frame before this thread reads what it wrote, and rethrows anything it threw.
    first.get();
    ASSERT_TRUE(slow && quick);
    EXPECT_TRUE(slow->art_pending);
    EXPECT_EQ(slow->art, own_panels::Art::none);

    ASSERT_TRUE(kel_testing::wait_until(
        [&] {
            // Reading the art and making its texture are separate steps, so both are awaited, with
            // frames run meanwhile to move them on. The contains check comes first because at
            // throws for a missing key.
            return quick->art == own_panels::Art::svg && pictures.entries.contains(quick->key) &&
                   pictures.entries.at(quick->key).texture.valid();
        },
        frame));
    EXPECT_TRUE(slow->art_pending) << "the held art is still being read";
    // A panel whose art is pending gets no cache entry, so the one entry is the quick panel's.
    EXPECT_EQ(pictures.entries.size(), 1u);
    // What shows: the quick panel in its art, the slow one plain.
    frame();
    EXPECT_GT(red_share(quick_rect), 0.3);
    EXPECT_LT(red_share(slow_rect), 0.01);

    native_kinds::HeldArt::set_held(false);
    ASSERT_TRUE(kel_testing::wait_until(
        [&] {
            return !slow->art_pending && pictures.entries.contains(slow->key) &&
                   pictures.entries.at(slow->key).texture.valid();
        },
        frame));
    EXPECT_EQ(slow->art, own_panels::Art::svg);
    // One more frame, with the texture valid from its start, so the picture probed next is sure to
    // include the art.
    frame();
    EXPECT_GT(red_share(slow_rect), 0.3) << "the slow panel shows its art once read";
}
