// Panel button pictograms: names, the drawing box and stroke widths, and the
// kinds drawn from shapes of their own.

#include "kelplugin/editor/icons.hpp"
#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/testing/frame_driver.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::icons;
namespace gui = kelvane_ui::gui;

namespace {

// Two kinds may carry the same name, so a name does not identify a kind: 35 and 42 both read
// "Positive", and 39 must match 41 whatever their text is.
TEST(Icons, SharedNamesAndOutOfRange) {
    EXPECT_EQ(Face::icon(0).name(), "On");
    EXPECT_EQ(Face::icon(35).name(), "Positive");
    EXPECT_EQ(Face::icon(42).name(), "Positive");
    EXPECT_EQ(Face::icon(39).name(), Face::icon(41).name());
    EXPECT_EQ(Face::icon(47).name(), "Bipolar, inverted");
    EXPECT_EQ(Face::text("Mono").name(), "Mono");
}

TEST(Icons, GeometryAndStrokes) {
    struct Case {
        float w, h;
        float inner_w, inner_h, main, guide;
    };
    // The expected numbers fit one set of proportions. The inner box is narrower than the button
    // by 0.3 of its height and keeps 0.64 of that height: 20 by 14 gives 20 - 4.2 = 15.8 and 8.96.
    // The main stroke is a tenth of the height, 1.4 there, but no less than 0.8 for the smallest
    // case and no more than 2.0 for the largest. The guide is 0.6 of the main stroke.
    const std::vector<Case> cases = {
        {20, 14, 15.8f, 8.96f, 1.4f, 0.84f},
        {6, 6, 4.2f, 3.84f, 0.8f, 0.48f},
        {40, 40, 28, 25.6f, 2.0f, 1.2f},
    };
    for (const Case& c : cases) {
        const Geometry g = geometry({{10, 10}, {10 + c.w, 10 + c.h}}, {255, 255, 255, 255});
        EXPECT_FLOAT_EQ(g.inner.width(), c.inner_w);
        EXPECT_FLOAT_EQ(g.inner.height(), c.inner_h);
        EXPECT_EQ(g.inner.center(), g.button.center());
        EXPECT_FLOAT_EQ(g.main.width, c.main);
        EXPECT_FLOAT_EQ(g.guide.width, c.guide);
        EXPECT_EQ(g.guide.color.r, 115); // 45 %
    }
}

TEST(Icons, LineKindsStayInTheirBox) {
    const gui::Rect button{{0, 0}, {20, 14}};
    const gui::Rect inner = geometry(button, {}).inner;
    for (int kind = 0; kind < 48; ++kind) {
        const std::vector<gui::Vec2> points = icon_points(button, static_cast<std::uint8_t>(kind));
        // Kinds 0 and 34 to 41 must give no points; the rest below 48 must give some. The box
        // check allows 0.001 for float rounding.
        const bool line_kind = (kind >= 1 && kind <= 33) || kind >= 42;
        EXPECT_EQ(!points.empty(), line_kind) << kind;
        for (const gui::Vec2 p : points) {
            EXPECT_GE(p.x, inner.left() - 1e-3f) << kind;
            EXPECT_LE(p.x, inner.right() + 1e-3f) << kind;
            EXPECT_GE(p.y, inner.top() - 1e-3f) << kind;
            EXPECT_LE(p.y, inner.bottom() + 1e-3f) << kind;
        }
    }
    // Sampled curves end at x = 1; the sine at its start level.
    const auto sine = icon_points(button, 1);
    ASSERT_EQ(sine.size(), 33u);
    EXPECT_NEAR(sine.back().x, inner.right(), 1e-4);
    EXPECT_NEAR(sine.back().y, inner.center().y, 1e-4);
    // Kind 42 rises, kind 35 is an arrow (no polyline).
    const auto rising = icon_points(button, 42);
    ASSERT_EQ(rising.size(), 2u);
    // y grows downwards, so a rising line ends at the smaller y.
    EXPECT_LT(rising[1].y, rising[0].y);
    EXPECT_TRUE(icon_points(button, 35).empty());
    EXPECT_EQ(icon_points(button, 8).size(), 41u);
    EXPECT_EQ(icon_points(button, 10).size(), 61u);
}

TEST(Icons, EveryKindPaintsAndKindsAboveDoNot) {
    kelvane_ui::testing::FrameDriver d;
    auto vertices = [&](int kind) {
        d.step({}, [&](gui::Context& ctx) {
            draw(ctx.layer_painter(gui::Layer::middle), {{100, 100}, {140, 128}},
                 static_cast<std::uint8_t>(kind), {255, 255, 255, 255});
        });
        std::size_t n = 0;
        for (const auto& m : d.meshes())
            n += m.vertices.size();
        return n;
    };
    // Kind 48, the first past the last icon, sets the baseline, so the frame's own vertices, if it
    // has some, do not count as an icon.
    const std::size_t empty = vertices(48);
    EXPECT_EQ(vertices(255), empty);
    for (int kind = 0; kind < 48; ++kind)
        EXPECT_GT(vertices(kind), empty) << kind;
}

} // namespace
