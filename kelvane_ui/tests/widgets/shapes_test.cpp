/*
 * Runs widgets through simulated frames and checks the geometry they leave in the draw list. A
 * test fills a closure with widget calls and passes it to the driver's step together with input
 * events; the meshes of that frame are then searched by colour. vertices_of picks the vertices
 * with a role's colour and bounds turns them into a rectangle, or into nothing when there are
 * none. Checks on meshes must therefore follow the step that drew them, since each step gives a
 * new frame. Pure calculations, such as the number of pieces in an arc, are called directly.
 */
#include "frame_fixture.hpp"

#include "kelvane_ui/widgets/widgets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kelvane_ui::widgets {
namespace {

using gui::Rect;
using gui::Vec2;
using test::bounds;
using test::Installed;
using test::straight_of;
using test::vertices_of;
using theme::Role;

// The assertion returns from this helper only, which keeps an empty optional from being
// dereferenced; the calling test fails but carries on.
void expect_rect(std::optional<Rect> got, Rect want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(got->min.x, want.min.x, 0.01);
    EXPECT_NEAR(got->min.y, want.min.y, 0.01);
    EXPECT_NEAR(got->max.x, want.max.x, 0.01);
    EXPECT_NEAR(got->max.y, want.max.y, 0.01);
}

TEST(ArcPieces, Cases) {
    // The circle is about 125.7 long, so 32 pieces are just under 4 each.
    EXPECT_EQ(arc_pieces(2 * std::numbers::pi_v<float>, 20, 1), 32u);
    // However short the sweep, two pieces remain.
    EXPECT_EQ(arc_pieces(0.001f, 20, 1), 2u);
    // A sweep in the other direction counts by its size, not its sign.
    EXPECT_EQ(arc_pieces(-2 * std::numbers::pi_v<float>, 20, 1), 32u);
    // The upper limit is 256, so a huge radius cannot ask for unbounded geometry.
    EXPECT_EQ(arc_pieces(6.28f, 1e9f, 1), 256u);
    // NaN falls to the lower limit and infinity to the upper one; converting either straight to an
    // unsigned integer would be undefined.
    EXPECT_EQ(arc_pieces(std::nanf(""), 20, 1), 2u);
    EXPECT_EQ(arc_pieces(INFINITY, 20, 1), 256u);
    EXPECT_GT(arc_pieces(3, 20, 2), arc_pieces(3, 20, 1));
}

TEST(Card, GeometryFromTheDrawList) {
    Installed f(false);
    Rect content;
    f.driver.step({}, [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        content = card(ui, {{0, 0}, {300, 200}}, "Patch");
    });
    // The content is inset by 24 at the sides, 46 at the top for the heading and 20 at the bottom:
    // 300 - 24 = 276 and 200 - 20 = 180.
    EXPECT_EQ(content, (Rect{{24, 46}, {276, 180}}));

    // The shadow: the rectangle moved 20 down, faded over 60 around it.
    auto shadow = straight_of(Role::shadow);
    // Moved down, the card is {0, 20} to {300, 220}. The fade straddles that edge: 30 inward gives
    // the solid part, 30 outward the outer limit, which is found only when the faded vertices are
    // counted too (third argument true).
    expect_rect(bounds(vertices_of(f.driver.meshes(), shadow)), {{30, 50}, {270, 190}});
    expect_rect(bounds(vertices_of(f.driver.meshes(), shadow, true)), {{-30, -10}, {330, 250}});
    // The heading's marker.
    expect_rect(bounds(vertices_of(f.driver.meshes(), straight_of(Role::accent))),
                {{24, 22}, {27, 32}});
    // The panel and its outline inside the edge.
    expect_rect(bounds(vertices_of(f.driver.meshes(), straight_of(Role::panel))),
                {{0, 0}, {300, 200}});
    auto outline = bounds(vertices_of(f.driver.meshes(), straight_of(Role::panel_border)));
    ASSERT_TRUE(outline);
    EXPECT_GE(outline->min.x, 0);
    EXPECT_LE(outline->max.x, 300);
    // The title in "secondary", starting right of the marker.
    auto title = bounds(vertices_of(f.driver.meshes(), straight_of(Role::secondary)));
    ASSERT_TRUE(title);
    // The marker ends at 27, so the title keeps a gap of at least 6; its middle lies level with
    // the marker's, (22 + 32) / 2 = 27.
    EXPECT_GE(title->min.x, 33);
    EXPECT_NEAR((title->min.y + title->max.y) / 2, 27, 3);
}

TEST(SheetAndSection, ReturnTheirInnerRectangles) {
    Installed f(false);
    f.driver.step({}, [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        // A sheet has the same margin of 12 on all sides, while a section gives up 30 at the top
        // for its title and 10 at the bottom.
        EXPECT_EQ(sheet(ui, {{10, 10}, {110, 60}}), (Rect{{22, 22}, {98, 48}}));
        EXPECT_EQ(section(ui, {{200, 0}, {400, 100}}, "Voice"), (Rect{{212, 30}, {388, 90}}));
    });
    auto shadow = bounds(vertices_of(f.driver.meshes(), straight_of(Role::shadow), true));
    // The sheet's rectangle moved 12 down and widened by 20 ends at x = 130. A shadow under the
    // section, which starts at x = 200, would stretch these bounds.
    expect_rect(shadow, Rect{{10, 22}, {110, 72}}.expand(20)); // only the sheet casts one
}

TEST(Arc, FullTurnIsThirtyTwoPieces) {
    Installed f(false);
    const Vec2 c{100, 100};
    f.driver.step({}, [&](gui::Context& ctx) {
        arc(ctx.layer_painter(gui::Layer::middle), theme::color(Role::accent), c, 20, 0,
            2 * std::numbers::pi_v<float>);
    });
    auto vs = vertices_of(f.driver.meshes(), straight_of(Role::accent));
    // Each piece is a quad whose first and last corners straddle its start.
    ASSERT_GE(vs.size(), 32u * 4);
    for (int i = 0; i < 32; ++i) {
        // Corners 0 and 3 of a quad lie on either side of the centre line, so their mean is a
        // point of the circle: for i = 8 the angle is a quarter turn and the point is (100, 120).
        Vec2 mid = (vs[4 * i].pos + vs[4 * i + 3].pos) / 2;
        float a = 2 * std::numbers::pi_v<float> * i / 32;
        EXPECT_NEAR(mid.x, c.x + 20 * std::cos(a), 1e-3) << i;
        EXPECT_NEAR(mid.y, c.y + 20 * std::sin(a), 1e-3) << i;
        // The distance between the two corners is the stroke's width.
        EXPECT_NEAR((vs[4 * i].pos - vs[4 * i + 3].pos).length(), 4, 1e-3);
    }
    // Round caps at both ends: the polyline's 128 corners, then two discs.
    EXPECT_GT(vs.size(), 32u * 4 + 6);
}

TEST(Arc, TransparentColourDrawsNothing) {
    Installed f(false);
    f.driver.step({}, [&](gui::Context& ctx) {
        arc(ctx.layer_painter(gui::Layer::middle), {0, 0, 0, 0}, {50, 50}, 20, 0, 3);
    });
    // Nothing else is drawn in this frame, so even an empty mesh left behind would fail here.
    EXPECT_TRUE(f.driver.meshes().empty());
}

TEST(Brand, HoverBackgroundOnlyWhileHovered) {
    Installed f(false);
    int clicks = 0;
    const Rect r{{20, 10}, {220, 40}};
    auto ui = [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        clicks += brand(ui, r, "RIVIRAV").clicked;
    };
    auto hover_fill = [&] {
        return bounds(vertices_of(f.driver.meshes(), straight_of(Role::brand_hover)));
    };
    f.driver.step({testing::FrameDriver::move({500, 500})}, ui);
    EXPECT_FALSE(hover_fill());
    EXPECT_TRUE(bounds(vertices_of(f.driver.meshes(), straight_of(Role::accent))));
    EXPECT_TRUE(bounds(vertices_of(f.driver.meshes(), straight_of(Role::brand_second))));
    f.driver.step({testing::FrameDriver::move({30, 20})}, ui);
    // The background reaches 6 beyond the rectangle at the left and right, but not above or below.
    expect_rect(hover_fill(), {{14, 10}, {226, 40}});
    f.driver.step(testing::FrameDriver::click({30, 20}), ui);
    // The count adds up over all frames, so a click reported twice would show as 2.
    EXPECT_EQ(clicks, 1);
}

TEST(Wheel, LinesAndPointsAddUp) {
    testing::FrameDriver d;
    Vec2 w;
    // Each turn reaches a frame of its own; over the frames they add up.
    const auto add = [&](gui::Context& ctx) { w += wheel(ctx.input()); };
    d.step({testing::FrameDriver::wheel({0, 1}, gui::WheelUnit::line),
            testing::FrameDriver::wheel({0, 15}, gui::WheelUnit::point)},
           add);
    // A line counts as 40 points: 40 + 15 = 55.
    EXPECT_EQ(w, (Vec2{0, 55}));
    d.screen = {800, 500};
    w = {};
    d.step({testing::FrameDriver::wheel({1, -1}, gui::WheelUnit::page)}, add);
    // A page is 500 points on both axes here, the height of the 800 by 500 screen, even for the
    // sideways turn.
    EXPECT_EQ(w, (Vec2{500, -500}));
    // This closure assigns instead of adding, so it shows that a frame without wheel events
    // reports zero.
    d.step({}, [&](gui::Context& ctx) { w = wheel(ctx.input()); });
    EXPECT_EQ(w, (Vec2{0, 0}));
}

TEST(Button, OutlineFollowsItsState) {
    Installed f(false);
    bool selected = false;
    int style = 0;
    int clicks = 0;
    const Rect r{{10, 10}, {90, 34}};
    // The closure holds selected and style by reference, so changing them between steps alters the
    // next frame.
    auto ui = [&](gui::Context& ctx) {
        gui::Ui ui = ctx.layer_ui(gui::Layer::middle);
        clicks += button(ui, r, "Save", style, selected, "save").clicked;
    };
    auto has = [&](Role role) {
        return !vertices_of(f.driver.meshes(), straight_of(role)).empty();
    };
    f.driver.step({}, ui);
    EXPECT_TRUE(has(Role::button));
    EXPECT_TRUE(has(Role::button_border));
    EXPECT_TRUE(has(Role::text_button));
    f.driver.step({testing::FrameDriver::move({20, 20})}, ui);
    EXPECT_TRUE(has(Role::button_hover));
    EXPECT_TRUE(has(Role::button_hover_border));
    f.driver.step({testing::FrameDriver::press({20, 20})}, ui);
    EXPECT_TRUE(has(Role::accent));
    f.driver.step({testing::FrameDriver::release({20, 20})}, ui);
    EXPECT_EQ(clicks, 1);
    // The pointer leaves first, so that the accent seen next can come only from the selection and
    // not from a press.
    f.driver.step({testing::FrameDriver::move({300, 300})}, ui);
    selected = true;
    f.driver.step({}, ui);
    EXPECT_TRUE(has(Role::accent));
    selected = false;
    style = 1;
    f.driver.step({}, ui);
    EXPECT_TRUE(has(Role::button_bar));
    style = 2;
    f.driver.step({}, ui);
    EXPECT_TRUE(has(Role::accent_soft));
    // Style 2 has an outline of half-transparent accent, which is no role of its own and so cannot
    // go through has().
    EXPECT_FALSE(vertices_of(f.driver.meshes(), theme::straight(theme::accent_alpha(128))).empty());
}

} // namespace
} // namespace kelvane_ui::widgets
