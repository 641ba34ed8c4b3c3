// The themed button forms, list button, toggle and card placement, checked by
// the pixels the software rasteriser gives and by the state they keep.

#include "frame_fixture.hpp"
#include "kelvane_ui/snapshot/snapshot.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace kelvane_ui;
using gui::Rect;
using gui::Vec2;
using kelvane_ui::testing::FrameDriver;
using theme::Role;
using widgets::ButtonKind;

// Reads one pixel from rows of three bytes each, packed without padding; x and y must lie inside
// the picture. In a picture 200 wide, (70, 34) starts at (34 * 200 + 70) * 3 = 20610.
std::array<int, 3> pixel(const snapshot::Picture& p, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)) * 3;
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

// Alpha is dropped, so the comparison with a pixel holds for opaque colours.
std::array<int, 3> rgb_of(Color32 c) {
    return {c.r, c.g, c.b};
}

// Allows a difference of 2 per channel, as blending and rounding can move a colour slightly.
void expect_near(std::array<int, 3> got, std::array<int, 3> want, const char* what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(got[c] - want[c]), 2) << what << " channel " << c;
}

// A small picture at scale 1, where points and pixels coincide, so that widget coordinates can be
// used to read pixels. The theme is installed before the first run. Several runs on one Shot share
// its context, which lets a test spread a click over them.
struct Shot {
    snapshot::Snapshot snap{200, 80, 1};
    Shot() { theme::install(snap.context()); }
    snapshot::Picture run(std::vector<gui::Event> events, const std::function<void(gui::Ui&)>& f) {
        return snap.run(std::move(events), f);
    }
};

const Rect button_rect{{20, 20}, {120, 48}};

TEST(ThemedButton, ColoursByKindAndState) {
    const struct {
        ButtonKind kind;
        bool hover;
        bool press;
        Role fill;
        std::optional<Role> border; // none: half-strength accent
    } cases[] = {
        {ButtonKind::Plain, false, false, Role::button, Role::button_border},
        {ButtonKind::Bar, false, false, Role::button_bar, Role::button_border},
        {ButtonKind::Plain, true, false, Role::button_hover, Role::button_hover_border},
        {ButtonKind::Plain, true, true, Role::button_hover, Role::accent},
        {ButtonKind::Accent, false, false, Role::button, std::nullopt},
        {ButtonKind::Accent, true, false, Role::button_hover, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case keeps the hover or press of one from reaching the next.
        widgets::test::Installed in;
        auto draw = [&](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
            widgets::button(ui, button_rect, "", c.kind, false, "b");
        };
        const Vec2 at{70, 34};
        // The pointer arrives one frame before the press. Cases without hover put it at (300,
        // 300), clear of the button.
        in.driver.step({FrameDriver::move(c.hover ? at : Vec2{300, 300})}, draw);
        // Even with no events this second frame is needed: the meshes examined below are those of
        // the last step.
        in.driver.step(c.press ? std::vector<gui::Event>{FrameDriver::press(at)}
                               : std::vector<gui::Event>{},
                       draw);
        const auto& meshes = in.driver.meshes();
        // An empty border in the table stands for the half-transparent accent, which has no role.
        const auto border = c.border ? widgets::test::straight_of(*c.border)
                                     : theme::straight(theme::accent_alpha(128));
        EXPECT_FALSE(widgets::test::vertices_of(meshes, widgets::test::straight_of(c.fill)).empty())
            << static_cast<int>(c.kind) << c.hover << c.press;
        EXPECT_FALSE(widgets::test::vertices_of(meshes, border).empty())
            << static_cast<int>(c.kind) << c.hover << c.press;
    }
    // And in pixels: a plain button's middle has the fill colour.
    Shot shot;
    // With an empty label nothing covers the button's centre, (20 + 120) / 2 = 70 and (20 + 48) /
    // 2 = 34, so the pixel there shows the fill alone.
    const auto pic = shot.run({}, [](gui::Ui& ui) {
        widgets::button(ui, button_rect, "", ButtonKind::Plain, false, "b");
    });
    expect_near(pixel(pic, 70, 34), rgb_of(theme::color(Role::button)), "fill");
}

// A parameter that stays at 1 during the whole test, since the gestures below do not write back to
// it.
struct Param final : widgets::ToggleParam {
    double value = 1;
    std::uint32_t id() const override { return 4; }
    std::string_view name() const override { return "Run"; }
    double normalized() const override { return value; }
};
// Records the calls in order instead of carrying them out. Begin and end have no value and are
// stored with 0; the parameter's id is not kept.
struct Gestures final : widgets::ToggleGestures {
    std::vector<std::pair<char, double>> calls;
    void begin(std::uint32_t) override { calls.emplace_back('b', 0); }
    void set(std::uint32_t, double v) override { calls.emplace_back('s', v); }
    void end(std::uint32_t) override { calls.emplace_back('e', 0); }
};

TEST(Toggle, ClickTurnsItOffInOneGestureAndDrawsItOffAtOnce) {
    Shot shot;
    Param param;
    Gestures gestures;
    const Rect r{{20, 20}, {140, 44}};
    const Vec2 knob{34, 32};
    auto draw = [&](gui::Ui& ui) { widgets::toggle(ui, r, param, gestures, "Run"); };
    auto pic = shot.run({}, draw);
    expect_near(pixel(pic, 34, 32), rgb_of(theme::color(Role::accent)), "on knob");
    // Move, press and release come in runs of their own, at a point inside the rectangle but away
    // from the knob, so the click works on the label's side too.
    shot.run({FrameDriver::move({100, 32})}, draw);
    shot.run({FrameDriver::press({100, 32})}, draw);
    pic = shot.run({FrameDriver::release({100, 32})}, draw);
    // Comparing the whole list checks the order as well, and that nothing was set twice.
    EXPECT_EQ(gestures.calls,
              (std::vector<std::pair<char, double>>{{'b', 0}, {'s', 0.0}, {'e', 0}}));
    // The parameter still reports 1 here, so the knob can look off only because the toggle itself
    // shows the value it has just sent.
    expect_near(pixel(pic, static_cast<int>(knob.x), static_cast<int>(knob.y)),
                rgb_of(theme::color(Role::ring)), "off knob");
}

TEST(ListButton, LongLabelIsShortenedAndStaysInside) {
    widgets::test::Installed in;
    const Rect r{{10, 10}, {90, 38}};
    in.driver.step({}, [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        widgets::list_button(ui, r, "A label far too long for this little button", "list");
        // The width left for the label is 80 - 16 - 6.6 - 6 = 51.4; half a point is allowed on
        // top.
        EXPECT_LT(ctx.text_size(widgets::fit(ui, "A label far too long for this little button",
                                             gui::FontId::proportional(11), 80 - 16 - 6.6f - 6),
                                gui::FontId::proportional(11))
                      .x,
                  80 - 16 - 6.6f - 6 + 0.5f);
    });
    const auto text = widgets::test::vertices_of(
        in.driver.meshes(), widgets::test::straight_of(Role::text_button), true);
    const auto box = widgets::test::bounds(text);
    ASSERT_TRUE(box);
    EXPECT_GE(box->left(), r.left());
    EXPECT_LE(box->right(), r.right());
    // The shortened label is centred on the whole button, x = 50, to within 3 points.
    EXPECT_NEAR((box->left() + box->right()) / 2, r.center().x, 3);
}

TEST(CardRect, FittingCardIsCentredAndTallOneMovesFiftyEachWay) {
    widgets::test::Installed in;
    const Rect bounds{{0, 0}, {400, 300}};
    std::vector<Rect> got;
    auto place = [&](Vec2 size) {
        // The size is captured by value because the returned closure runs after place has ended,
        // when its parameter no longer exists. The fixture and the list outlive both and are held
        // by reference.
        return [&, size](gui::Context& ctx) {
            gui::Ui ui = ctx.layer_ui(gui::Layer::foreground);
            got.push_back(widgets::card_rect(ui, bounds, "card", size));
        };
    };
    in.driver.step({}, place({384, 284})); // exactly the bounds less 16
    EXPECT_EQ(got.back(), Rect::from_center_size(bounds.center(), {384, 284}));

    // This card is 100 taller than the 284 that fit, so it may move 50 either way from the middle.
    // Its top at 8 puts the centre at 8 + 192 = 200, which is 50 below the bounds' centre.
    in.driver.step({}, place({200, 384}));
    EXPECT_FLOAT_EQ(got.back().top(), 8); // starts with its top visible
    in.driver.step({FrameDriver::move({200, 150}), FrameDriver::press({200, 150})},
                   place({200, 384}));
    // The drag goes on far outside the bounds, 550 points up in all, to show that the movement
    // stops at its limit.
    in.driver.step({FrameDriver::move({200, -250})}, place({200, 384}));
    in.driver.step({FrameDriver::move({200, -400}), FrameDriver::release({200, -400})},
                   place({200, 384}));
    // The centre is now at 100, so the card's bottom is at 292, again 8 from the edge.
    EXPECT_FLOAT_EQ(got.back().center().y, bounds.center().y - 50);
    // The pointer returns over the card before the wheel turns; 1000 points are far more than the
    // 100 between the two limits.
    in.driver.step(
        {FrameDriver::move({200, 150}), FrameDriver::wheel({0, 1000}, gui::WheelUnit::point)},
        place({200, 384}));
    EXPECT_FLOAT_EQ(got.back().center().y, bounds.center().y + 50);

    // In true proportion the thumb for 300 of 100000 points would be under one point high on a
    // track of 300, too small to grab, so a least height is kept.
    in.driver.step({}, place({200, 100000}));
    const auto thumb =
        widgets::test::vertices_of(in.driver.meshes(), widgets::test::straight_of(Role::muted));
    const auto box = widgets::test::bounds(thumb);
    ASSERT_TRUE(box);
    EXPECT_GE(box->height(), 22.9f); // the solid part, inside the soft edge
}

TEST(SnapshotRun, PassesSeeTimeInSixtiethsAndFillThePicture) {
    snapshot::Snapshot snap(1280, 720, 1.25f);
    theme::install(snap.context());
    std::vector<double> times;
    snapshot::Picture pic;
    for (int n = 0; n < 3; ++n)
        pic = snap.run({}, [&](gui::Ui& ui) { times.push_back(ui.input().time); });
    EXPECT_EQ(times, (std::vector<double>{0.0, 1.0 / 60, 2.0 / 60}));
    // The picture is in pixels, the size in points times the scale: 1280 * 1.25 = 1600 and 720 *
    // 1.25 = 900. At three bytes each that makes 4,320,000.
    EXPECT_EQ(pic.width, 1600u);
    EXPECT_EQ(pic.height, 900u);
    EXPECT_EQ(pic.rgb.size(), 4'320'000u);
    // The answer concerns the latest run: the passes above asked for nothing, the next one does.
    EXPECT_FALSE(snap.wants_repaint());
    snap.run({}, [](gui::Ui& ui) { ui.ctx().request_repaint(); });
    EXPECT_TRUE(snap.wants_repaint());
    expect_near(pixel(pic, 800, 450), rgb_of(theme::color(Role::window)), "window fill");
    const auto png = snapshot::encode_png(pic);
    ASSERT_TRUE(png);
    // Byte 25 of a PNG follows the signature (8), the chunk's length and type (8), width and
    // height (8) and the bit depth (1).
    EXPECT_EQ((*png)[25], 2); // colour type RGB
}

TEST(SnapshotRun, TrianglesIndexingOutsideTheirMeshAreSkipped) {
    snapshot::Snapshot snap(4, 4, 1);
    // The output is put together by hand, without a frame, because it needs an index that ordinary
    // drawing would not produce.
    gui::FullOutput out;
    // A single white texel leaves the vertices' red unchanged when the two are multiplied.
    gui::ImageDelta white;
    white.image = gui::ColorImage(1, 1, {255, 255, 255, 255});
    out.textures.set.emplace_back(gui::TextureId{}, white);
    gui::ClippedMesh mesh;
    mesh.clip = Rect{{0, 0}, {4, 4}};
    const std::array<std::uint8_t, 4> red{255, 0, 0, 255};
    mesh.vertices = {{{0, 0}, {0, 0}, red}, {{4, 0}, {0, 0}, red}, {{0, 4}, {0, 0}, red}};
    // Only vertices 0 to 2 exist. With 2 in place of 7 the triangle would cover about half the
    // picture in red.
    mesh.indices = {0, 1, 7};
    out.meshes.push_back(mesh);
    const auto image = snap.paint(out);
    // An alpha of 0 everywhere shows that the triangle was left out whole and not drawn with some
    // substitute corner.
    for (const auto& p : image.pixels)
        EXPECT_EQ(p[3], 0);
}

} // namespace
