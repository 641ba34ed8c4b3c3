#include "veridu/raster.hpp"
#include "veridu/stroke.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace veridu {
namespace {

// Coverage of each pixel: a white solid filled at full opacity, read as alpha.
std::vector<float> coverage(Cover& cover, bool even_odd = false, std::optional<Clip> clip = {}) {
    Canvas canvas(cover.width, cover.height);
    canvas.fill(cover, Solid{{1, 1, 1, 1}}, even_odd, clip, 1);
    std::vector<float> out;
    for (std::size_t i = 3; i < canvas.pixels.size(); i += 4)
        out.push_back(canvas.pixels[i]);
    return out;
}

std::vector<Point> square(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(Coverage, UnitSquareOnPixelCentres) {
    Cover cover(3, 3);
    cover.polygon(square(0.5f, 0.5f, 1.5f, 1.5f));
    auto c = coverage(cover);
    std::vector<float> want{0.25f, 0.25f, 0, 0.25f, 0.25f, 0, 0, 0, 0};
    for (std::size_t i = 0; i < c.size(); ++i)
        EXPECT_NEAR(c[i], want[i], 1e-6) << i;
    EXPECT_EQ(cover.first_row, 0u);
    EXPECT_EQ(cover.end_row, 2u);
}

TEST(Coverage, PolygonsOutsideTheCanvas) {
    Cover left(4, 2);
    left.polygon({{{-5, 0}, {2.5f, 0}, {2.5f, 2}, {-5, 2}}});
    auto c = coverage(left);
    EXPECT_EQ(c, (std::vector<float>{1, 1, 0.5f, 0, 1, 1, 0.5f, 0}));

    // Slanted edge crossing x = 0: the share left of the canvas lands in the
    // first cell, so the right-hand part is still exact.
    Cover slant(4, 1);
    slant.polygon({{{-2, 0}, {3, 0}, {3, 1}, {2, 1}}});
    auto s = coverage(slant);
    // Covered right of x = -2 + 4y: pixel x gets the integral of (x + 2) / 4.
    EXPECT_NEAR(s[0], 0.625f, 1e-6);
    EXPECT_NEAR(s[1], 0.875f, 1e-6);
    EXPECT_NEAR(s[2], 1, 1e-6);
    EXPECT_NEAR(s[3], 0, 1e-6);

    for (auto pts :
         {square(-10, 0, -2, 2), square(5, 0, 9, 2), square(0, -5, 4, -1), square(0, 3, 4, 9)}) {
        Cover away(4, 2);
        away.polygon(pts);
        auto a = coverage(away);
        EXPECT_EQ(std::accumulate(a.begin(), a.end(), 0.0f), 0.0f);
    }
}

TEST(Coverage, SpillCellKeepsRowsExact) {
    Cover cover(2, 1);
    cover.polygon({{{0.5f, 0}, {2.5f, 0}, {2.5f, 1}, {0.5f, 1}}});
    auto c = coverage(cover);
    EXPECT_NEAR(c[0], 0.5f, 1e-6);
    EXPECT_NEAR(c[1], 1, 1e-6);
    cover.clear();
    EXPECT_TRUE(
        std::all_of(cover.cells.begin(), cover.cells.end(), [](float v) { return v == 0; }));
    EXPECT_EQ(cover.first_row, 1u);
    EXPECT_EQ(cover.end_row, 0u);
}

TEST(Coverage, FillRules) {
    struct Case {
        bool reversed, even_odd;
        float inside;
    };
    for (Case c :
         {Case{false, false, 1}, Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 0}}) {
        Cover cover(4, 4);
        auto a = square(0, 0, 4, 4), b = a;
        if (c.reversed)
            std::reverse(b.begin(), b.end());
        cover.polygon(a);
        cover.polygon(b);
        EXPECT_NEAR(coverage(cover, c.even_odd)[5], c.inside, 1e-6);
    }
    // Three layers under even-odd: odd, so covered.
    Cover three(2, 2);
    for (int i = 0; i < 3; ++i)
        three.polygon(square(0, 0, 2, 2));
    EXPECT_NEAR(coverage(three, true)[0], 1, 1e-6);
}

TEST(Coverage, NotFinitePolygonsAreLeftOut) {
    Cover cover(4, 4);
    cover.polygon({{{0, 0}, {INFINITY, 0}, {4, 4}}});
    cover.polygon({{{0, 0}, {NAN, 1}, {4, 4}}});
    // Huge but finite: clamped to the canvas, no endless walk.
    cover.polygon({{{-3e38f, 0}, {3e38f, 0}, {3e38f, 1e-30f}, {-3e38f, 2}}});
    auto c = coverage(cover);
    for (float v : c)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(Fill, ClipCountsColumnsLeftOfIt) {
    Cover cover(6, 2);
    cover.polygon(square(0, 0, 6, 2));
    auto c = coverage(cover, false, Clip{3, 1, 5, 2});
    EXPECT_EQ(c, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}));
}

TEST(Fill, OpacityAndTransparentColoursChangeNothing) {
    Cover cover(2, 2);
    cover.polygon(square(0, 0, 2, 2));
    Canvas canvas(2, 2);
    canvas.fill(cover, Solid{{1, 0, 0, 1}}, false, {}, 0);
    canvas.fill(cover, Solid{{1, 0, 0, 0}}, false, {}, 1);
    EXPECT_TRUE(
        std::all_of(canvas.pixels.begin(), canvas.pixels.end(), [](float v) { return v == 0; }));
    canvas.fill(cover, Solid{{1, 0, 0, 0.5f}}, false, {}, 1);
    canvas.fill(cover, Solid{{0, 0, 1, 1}}, false, {}, 0.5f);
    EXPECT_NEAR(canvas.pixels[0], 0.25f, 1e-6);
    EXPECT_NEAR(canvas.pixels[2], 0.5f, 1e-6);
    EXPECT_NEAR(canvas.pixels[3], 0.75f, 1e-6);
}

Rgba shade(const Ink& ink, float x) {
    Cover cover(8, 1);
    cover.polygon(square(0, 0, 8, 1));
    Canvas canvas(8, 1);
    canvas.fill(cover, ink, false, {}, 1);
    auto i = static_cast<std::size_t>(x) * 4;
    float a = canvas.pixels[i + 3];
    return {canvas.pixels[i] / a, canvas.pixels[i + 1] / a, canvas.pixels[i + 2] / a, a};
}

TEST(Inks, Gradients) {
    std::vector<Stop> stops{{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}};
    Linear linear{{}, {0, 0}, {8, 0}, stops};
    EXPECT_NEAR(shade(linear, 0).r, 0.5f / 8, 1e-6);
    EXPECT_NEAR(shade(linear, 7).r, 7.5f / 8, 1e-6);
    Linear same{{}, {3, 0}, {3, 0}, stops};
    EXPECT_NEAR(shade(same, 0).r, 1, 1e-6);
    Radial radial{4, {}, {0, 0.5f}, stops};
    EXPECT_NEAR(shade(radial, 1).r, 1.5f / 4, 1e-6);
    EXPECT_NEAR(shade(radial, 6).r, 1, 1e-6);
    Radial zero{0, {}, {0, 0}, stops};
    EXPECT_NEAR(shade(zero, 0).r, 1, 1e-6);
    Linear empty{{}, {0, 0}, {8, 0}, {}};
    EXPECT_EQ(shade(empty, 0).a, 0);
}

TEST(Inks, StopLookup) {
    std::vector<Stop> stops{{0.2f, {1, 0, 0, 1}}, {0.2f, {0, 1, 0, 1}}, {0.6f, {0, 0, 1, 1}}};
    EXPECT_EQ(stop_color(stops, 0.1f), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(stop_color(stops, 0.2f), (Rgba{1, 0, 0, 1}));
    EXPECT_NEAR(stop_color(stops, 0.4f).g, 0.5f, 1e-6);
    EXPECT_EQ(stop_color(stops, 0.9f), (Rgba{0, 0, 1, 1}));
    EXPECT_EQ(stop_color({}, 0.5f), (Rgba{}));
}

TEST(Inks, Ramp) {
    // A box of half size 2 x 0.5 at x = 4: colour a inside, b outside, a hard
    // edge with the narrowest ramp.
    Ramp hard{0, 0.001f, {1, 0, 0, 1, -4, -0.5f}, 2, 0.5f, {1, 0, 0, 1}, {0, 0, 1, 1}};
    EXPECT_EQ(shade(hard, 3).r, 1);
    EXPECT_EQ(shade(hard, 5).r, 1);
    EXPECT_EQ(shade(hard, 6).b, 1);
    EXPECT_EQ(shade(hard, 1).b, 1);
    // A wide ramp follows the closed form: u = clamp((dist + w/2) / w, 0, 1).
    Ramp soft{0.25f, 4, {1, 0, 0, 1, -4, -0.5f}, 2, 0.5f, {0, 0, 0, 1}, {1, 1, 1, 1}};
    for (int x = 0; x < 8; ++x) {
        float gx = x + 0.5f - 4, gy = 0;
        float qx = std::fabs(gx) - (2 - 0.25f), qy = std::fabs(gy) - (0.5f - 0.25f);
        float dist = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                     std::min(std::max(qx, qy), 0.0f) - 0.25f;
        float u = std::clamp((dist + 2) / 4, 0.0f, 1.0f);
        EXPECT_NEAR(shade(soft, float(x)).r, u, 1e-5) << x;
    }
}

TEST(Picture, ReadOut) {
    struct Case {
        float r, g, b, a;
        std::array<std::uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {0.25f, 0, 0, 0.5f, {128, 0, 0, 128}}, {0.0005f, 0, 0.001f, 0.001f, {128, 0, 255, 0}},
        {0.3f, 0.3f, 0.3f, 0, {0, 0, 0, 0}},   {2, -1, 0.5f, 1.5f, {255, 0, 128, 255}},
        {NAN, 0, 0, 1, {0, 0, 0, 255}},        {0.5f, 0, 0, NAN, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Canvas canvas(1, 1);
        canvas.pixels = {c.r, c.g, c.b, c.a};
        Picture p = canvas.picture();
        EXPECT_EQ(p.width, 1u);
        EXPECT_EQ(p.bytes, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()))
            << c.r << " " << c.a;
    }
}

// Stroking: coverage summed over the canvas approximates the stroke's area.
float stroked_area(std::vector<Point> pts, bool closed, Style style, Affine t = {},
                   std::uint32_t size = 64) {
    Cover cover(size, size);
    stroke(cover, pts, closed, style, t);
    auto c = coverage(cover);
    return std::accumulate(c.begin(), c.end(), 0.0f);
}

Style with_stroke(float width, LineCap cap = LineCap::Butt, LineJoin join = LineJoin::Miter,
                  float miter = 4) {
    Style s;
    s.stroke_width = width;
    s.line_cap = cap;
    s.line_join = join;
    s.miter_limit = miter;
    return s;
}

TEST(Strokes, Dots) {
    constexpr float pi = 3.14159265f;
    EXPECT_EQ(stroked_area({{32, 32}}, false, with_stroke(10)), 0);
    EXPECT_NEAR(stroked_area({{32, 32}}, false, with_stroke(10, LineCap::Round)), 25 * pi, 1.5);
    EXPECT_NEAR(stroked_area({{32, 32}}, false, with_stroke(10, LineCap::Square)), 100, 1e-3);
    // A square dot stays axis-aligned in user units: rotated only by the transform.
    float c = std::cos(pi / 4), s = std::sin(pi / 4);
    EXPECT_NEAR(
        stroked_area({{0, 0}}, false, with_stroke(10, LineCap::Square), {c, s, -s, c, 32, 32}), 100,
        1e-2);
    EXPECT_EQ(stroked_area({{10, 10}, {50, 10}}, false, with_stroke(0)), 0);
    EXPECT_EQ(stroked_area({}, false, with_stroke(4)), 0);
}

TEST(Strokes, CapsAndScaling) {
    constexpr float pi = 3.14159265f;
    std::vector<Point> line{{12, 32}, {52, 32}};
    EXPECT_NEAR(stroked_area(line, false, with_stroke(4)), 160, 1e-3);
    EXPECT_NEAR(stroked_area(line, false, with_stroke(4, LineCap::Square)), 176, 1e-3);
    // Round pieces are chords of the circle, so a little under its area.
    EXPECT_NEAR(stroked_area(line, false, with_stroke(4, LineCap::Round)), 160 + 4 * pi, 0.3);
    // Scaling x by 2 widens a vertical line twice, a horizontal one not at all.
    EXPECT_NEAR(stroked_area({{10, 10}, {10, 30}}, false, with_stroke(2), {2, 0, 0, 1, 0, 0}), 80,
                1e-3);
    EXPECT_NEAR(stroked_area({{10, 10}, {20, 10}}, false, with_stroke(2), {2, 0, 0, 1, 0, 0}), 40,
                1e-3);
}

TEST(Strokes, JoinsAndMiterLimit) {
    // A right angle: bodies 2 x (20 x 2) less their 1 x 1 overlap inside; the
    // miter adds the outer 1 x 1 square, a bevel half of it, a round join a
    // quarter circle.
    std::vector<Point> corner{{10, 40}, {30, 40}, {30, 20}};
    float bevel = stroked_area(corner, false, with_stroke(2, LineCap::Butt, LineJoin::Bevel));
    float miter = stroked_area(corner, false, with_stroke(2, LineCap::Butt, LineJoin::Miter, 4));
    float over = stroked_area(corner, false, with_stroke(2, LineCap::Butt, LineJoin::Miter, 1.4f));
    float round = stroked_area(corner, false, with_stroke(2, LineCap::Butt, LineJoin::Round));
    EXPECT_NEAR(bevel, 79 + 0.5f, 1e-3);
    EXPECT_NEAR(miter, 79 + 1, 1e-3);
    EXPECT_NEAR(over, bevel, 1e-3);
    EXPECT_NEAR(round, 79 + 3.14159265f / 4, 0.05);

    // A 10 degree turn keeps its bevel under a limit of 4 (1/c is about 11.5).
    float a = 170 * 3.14159265f / 180;
    std::vector<Point> sharp{{10, 32}, {40, 32}, {40 + 30 * std::cos(a), 32 + 30 * std::sin(a)}};
    EXPECT_NEAR(stroked_area(sharp, false, with_stroke(2, LineCap::Butt, LineJoin::Miter, 4)),
                stroked_area(sharp, false, with_stroke(2, LineCap::Butt, LineJoin::Bevel)), 1e-3);
    EXPECT_GT(stroked_area(sharp, false, with_stroke(2, LineCap::Butt, LineJoin::Miter, 12)),
              stroked_area(sharp, false, with_stroke(2, LineCap::Butt, LineJoin::Bevel)) + 1);
}

TEST(Strokes, ClosedTwoPointsAndZigZags) {
    // Two points, closed: two bodies over each other, half circles at the ends
    // with round joins, and never a miter.
    std::vector<Point> two{{20, 32}, {40, 32}};
    EXPECT_NEAR(stroked_area(two, true, with_stroke(4)), 80, 1e-3);
    EXPECT_NEAR(stroked_area(two, true, with_stroke(4, LineCap::Butt, LineJoin::Round)),
                80 + 4 * 3.14159265f, 0.4);
    // A zig-zag with a piece shorter than the inside overlap draws without
    // holes: every pixel along its middle is covered.
    std::vector<Point> zig{{10, 40}, {30, 20}, {31, 21}, {50, 40}};
    Cover cover(64, 64);
    stroke(cover, zig, false, with_stroke(6), {});
    auto c = coverage(cover);
    for (int x = 12; x < 48; ++x) {
        float y = x < 30 ? 50 - x : x - 10;
        EXPECT_GT(c[std::size_t(y) * 64 + x], 0.99f) << x;
    }
}

TEST(Strokes, RoundPieces) {
    // Between 8 and 128 pieces per full turn, whatever the width and scale: a
    // round dot's area stays close to the circle's from tiny to huge.
    for (float scale : {0.001f, 0.1f, 1.0f, 100.0f}) {
        Cover cover(64, 64);
        Style s = with_stroke(20 / scale, LineCap::Round);
        stroke(cover, std::vector<Point>{{32 / scale, 32 / scale}}, false, s,
               {scale, 0, 0, scale, 0, 0});
        auto c = coverage(cover);
        float area = std::accumulate(c.begin(), c.end(), 0.0f);
        EXPECT_NEAR(area, 100 * 3.14159265f, 314 * 0.03) << scale;
    }
}

} // namespace
} // namespace veridu
