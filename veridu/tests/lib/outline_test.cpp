/*
 * Checks the way from SVG path data and shape attributes to outlines, and from outlines to plain
 * points. Path and shape tests mostly compare the end points of the segments, and look at control
 * points only where reflection or rounding decides them. The flattening tests build outlines by
 * hand and check how many points come out and which ones are dropped.
 */
#include "veridu/outline.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace veridu {
namespace {

// Gives the start and then the end point of each segment, leaving out control points. The closing
// edge of a closed outline is not a segment, so only the closed flag tells of it.
std::vector<Point> ends(const Outline& o) {
    std::vector<Point> out{o.start};
    for (const Segment& s : o.segments)
        out.push_back(std::visit([](const auto& v) { return v.to; }, s));
    return out;
}

void expect_points(const std::vector<Point>& got, const std::vector<Point>& want) {
    // Stops this helper before it indexes past the shorter list; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << i;
    }
}

TEST(Paths, Commands) {
    struct Case {
        const char* d;
        std::vector<std::vector<Point>> ends;
        std::vector<bool> closed;
    };
    // Numbers left over after a command are dropped, as are those after an unknown letter, and
    // nothing counts before the first command. Further pairs after M are lines. Drawing on after Z
    // opens a new outline at the start of the closed one, while a second Z adds none.
    const Case cases[] = {
        {"M 10 10 L 20 10 L 20 20 Z L 30 30",
         {{{10, 10}, {20, 10}, {20, 20}}, {{10, 10}, {30, 30}}},
         {true, false}},
        {"L 5 5", {{{0, 0}, {5, 5}}}, {false}},
        {"m 1 1 2 0 0 2 z", {{{1, 1}, {3, 1}, {3, 3}}}, {true}},
        {"M 1 2 3", {{{1, 2}}}, {false}},
        {"M1 1 H5 V6 h-1 v-1", {{{1, 1}, {5, 1}, {5, 6}, {4, 6}, {4, 5}}}, {false}},
        {"M0 0 L1 1 M5 5 L6 6", {{{0, 0}, {1, 1}}, {{5, 5}, {6, 6}}}, {false, false}},
        {"M0 0 L1 1 z z l 1 0", {{{0, 0}, {1, 1}}, {{0, 0}, {1, 0}}}, {true, false}},
        {"junk M0,0 1e1,0 X 5 5 L 0,1e1", {{{0, 0}, {10, 0}, {0, 10}}}, {false}},
        {"", {}, {}},
        {"10 20 30", {}, {}},
        {"M0 0 C 1 1", {{{0, 0}}}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        auto out = path_outlines(c.d);
        ASSERT_EQ(out.size(), c.ends.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            expect_points(ends(out[i]), c.ends[i]);
            EXPECT_EQ(out[i].closed, c.closed[i]);
        }
    }
}

TEST(Paths, CurvesAndReflections) {
    auto q_then_s = path_outlines("M0 0 Q 10 0 10 10 S 20 20 20 10");
    ASSERT_EQ(q_then_s.size(), 1u);
    const Cubic& s = std::get<Cubic>(q_then_s[0].segments[1]);
    EXPECT_EQ(s.c1, (Point{10, 10})); // no reflection across a quadratic

    auto t_t = path_outlines("M0 0 T 10 0 T 20 0 Q 25 5 30 0 T 40 0");
    const auto& segs = t_t[0].segments;
    ASSERT_EQ(segs.size(), 4u);
    // The first T has no quadratic before it: its control is the current point.
    EXPECT_EQ(std::get<Cubic>(segs[0]).c1, (Point{0, 0}));
    // After Q with control (25, 5) ending at (30, 0), T reflects to (35, -5).
    const Cubic& t = std::get<Cubic>(segs[3]);
    // A quadratic becomes a cubic whose first control lies two thirds of the way to the
    // quadratic's control: from (30, 0) towards (35, -5).
    EXPECT_NEAR(t.c1.x, 30 + 2.0f / 3 * 5, 1e-4);
    EXPECT_NEAR(t.c1.y, -2.0f / 3 * 5, 1e-4);

    auto c_s = path_outlines("M0 0 C 0 10 10 10 10 0 s 10 -10 10 0");
    const Cubic& reflected = std::get<Cubic>(c_s[0].segments[1]);
    // The control (10, 10) mirrored at the end point (10, 0) gives (10, -10). The numbers of the
    // small s are relative to that end point.
    EXPECT_EQ(reflected.c1, (Point{10, -10}));
    EXPECT_EQ(reflected.c2, (Point{20, -10}));
    EXPECT_EQ(reflected.to, (Point{20, 0}));

    auto l_s = path_outlines("M0 0 C 0 10 10 10 10 0 L 20 0 S 30 10 30 0");
    // The line in between breaks the reflection, so the control is the current point.
    EXPECT_EQ(std::get<Cubic>(l_s[0].segments[2]).c1, (Point{20, 0}));
}

TEST(Paths, Arcs) {
    // The flag digits "11" run together; the end point is relative.
    auto run_together = path_outlines("M0 0 a 1 1 0 1110 10");
    ASSERT_EQ(run_together.size(), 1u);
    expect_points({ends(run_together[0]).back()}, {{10, 10}});
    EXPECT_GT(run_together[0].segments.size(), 1u);

    // The first arc has a radius of zero and the second ends where it starts. Neither has a curve
    // to draw, and each becomes a line.
    auto flat = path_outlines("M0 0 A 0 5 0 0 1 10 0 A 5 5 0 0 1 10 0");
    ASSERT_EQ(flat[0].segments.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Line>(flat[0].segments[0]));
    EXPECT_TRUE(std::holds_alternative<Line>(flat[0].segments[1]));

    // Radii too small are scaled up until the arc is a half ellipse.
    auto half = path_outlines("M0 0 A 1 1 0 0 1 20 0");
    auto pts = flattened(half[0], {}, 0.01f);
    float lowest = 0;
    for (Point p : pts)
        lowest = std::min(lowest, p.y);
    // The ends are 20 apart, so the radius 1 grows to 10 and the arc reaches y -10.
    EXPECT_NEAR(lowest, -10, 0.02);
    expect_points({pts.back()}, {{20, 0}});

    // A bad flag ends the arc's numbers; what was read stays.
    auto bad = path_outlines("M0 0 A 5 5 0 1 1 10 0 5 5 0 2 1 20 0");
    ASSERT_EQ(bad[0].segments.size(), 2u);
}

// Keeps the order and any repeated names, which the test of the last declaration winning depends
// on.
Declarations decl(std::initializer_list<std::pair<const char*, const char*>> list) {
    Declarations out;
    for (auto& [k, v] : list)
        out.emplace_back(k, v);
    return out;
}

TEST(Shapes, WhatIsAShape) {
    struct Case {
        const char* name;
        Declarations list;
        int outlines; // -1: not a shape
    };
    // A missing or unreadable size makes it no shape, while a zero or negative one makes a shape
    // without outlines. Names are matched by case, and a line needs no attributes at all.
    const Case cases[] = {
        {"rect", decl({{"width", "10"}, {"height", "5"}}), 1},
        {"rect", decl({{"width", "10"}}), -1},
        {"rect", decl({{"width", "0"}, {"height", "5"}}), 0},
        {"rect", decl({{"width", "x"}, {"height", "5"}}), -1},
        {"circle", decl({{"r", "3"}}), 1},
        {"circle", decl({}), -1},
        {"circle", decl({{"r", "-1"}}), 0},
        {"ellipse", decl({{"rx", "3"}}), -1},
        {"ellipse", decl({{"rx", "3"}, {"ry", "0"}}), 0},
        {"line", decl({}), 1},
        {"polyline", decl({{"points", "1"}}), -1},
        {"polygon", decl({{"points", "1 2"}}), 1},
        {"path", decl({}), -1},
        {"path", decl({{"d", ""}}), 0},
        {"g", decl({{"width", "10"}, {"height", "5"}}), -1},
        {"Rect", decl({{"width", "10"}, {"height", "5"}}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = outlines(c.name, c.list, 100, 100, 16);
        EXPECT_EQ(o ? int(o->size()) : -1, c.outlines);
    }
}

TEST(Shapes, Geometry) {
    auto rect = outlines("rect", decl({{"x", "1"}, {"y", "2"}, {"width", "10"}, {"height", "6"}}),
                         100, 100, 16);
    expect_points(ends((*rect)[0]), {{1, 2}, {11, 2}, {11, 8}, {1, 8}});
    EXPECT_TRUE((*rect)[0].closed);

    // rx alone sets ry, and is clamped to half the width.
    auto rounded =
        outlines("rect", decl({{"width", "10"}, {"height", "30"}, {"rx", "8"}}), 100, 100, 16);
    const Outline& r = (*rounded)[0];
    // Four sides and four corners. The radius 8 is cut to 5 across but stays 8 down, so the top
    // side shrinks to nothing at (5, 0) and still counts as a segment.
    EXPECT_EQ(r.segments.size(), 8u);
    EXPECT_EQ(r.start, (Point{5, 0}));
    EXPECT_EQ(std::get<Cubic>(r.segments[1]).to, (Point{10, 8}));

    auto percent = outlines("circle", decl({{"r", "10%"}, {"cx", "50%"}}), 200, 100, 16);
    // A percentage radius refers to the root mean square of the two sizes, here about 158.1, so
    // 10% is 15.81. The centre takes 50% of the width alone, and the outline starts at the right,
    // near 115.81.
    float base = std::sqrt((200.0f * 200 + 100 * 100) / 2);
    EXPECT_NEAR((*percent)[0].start.x, 100 + base / 10, 1e-3);

    auto poly = outlines("polyline", decl({{"points", "0,0 10,0 10,10 5"}}), 100, 100, 16);
    expect_points(ends((*poly)[0]), {{0, 0}, {10, 0}, {10, 10}});
    EXPECT_FALSE((*poly)[0].closed);

    auto last_wins = outlines("line", decl({{"x2", "5"}, {"x2", "7mm"}}), 100, 100, 16);
    // The later x2 wins. An inch of 25.4 mm counts as 75 units, so 7mm is about 20.67.
    EXPECT_NEAR(ends((*last_wins)[0]).back().x, 7 * 75 / 25.4, 1e-4);
}

TEST(Flattening, Pieces) {
    Outline straight;
    straight.segments = {Cubic{{10, 0}, {20, 0}, {30, 0}}};
    // Control points on the straight line need no subdivision, so only the two ends remain.
    EXPECT_EQ(flattened(straight, {}, 0.025f).size(), 2u);

    Outline wild;
    wild.segments = {Cubic{{1e6, 1e6}, {-1e6, 1e6}, {1, 0}}};
    // A curve this wide is held to 400 pieces, which with the start makes 401 points.
    EXPECT_EQ(flattened(wild, {}, 0.025f).size(), 401u);

    // A closed outline ending on its start does not repeat it; near-equal
    // points are dropped.
    Outline square;
    square.closed = true;
    square.segments = {Line{{1, 0}}, Line{{1, 0.0000001f}}, Line{{1, 1}}, Line{{0, 1}},
                       Line{{0, 0}}};
    // The transform doubles and then adds 1, so (1, 0) becomes (3, 1). Of the start and five line
    // ends, the near copy of (1, 0) and the return to the start drop out.
    expect_points(flattened(square, {2, 0, 0, 2, 1, 1}, 0.025f), {{1, 1}, {3, 1}, {3, 3}, {1, 3}});

    // Points that are not finite are left out.
    Outline overflow;
    // 3e38 fits in a float, but ten times as much overflows to infinity once transformed. The
    // curve also begins at that point, yet its finite end must still arrive.
    overflow.segments = {Line{{3e38f, 0}}, Cubic{{1, 1}, {2, 2}, {3, 0}}};
    auto pts = flattened(overflow, {10, 0, 0, 10, 0, 0}, 0.025f);
    for (Point p : pts)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_EQ(pts.front(), (Point{0, 0}));
    EXPECT_EQ(pts.back(), (Point{30, 0}));
}

TEST(Flattening, EllipseStaysOnTheCircle) {
    auto pts = flattened(ellipse(5, 5, 10, 10), {}, 0.025f);
    EXPECT_GT(pts.size(), 16u);
    for (Point p : pts)
        EXPECT_NEAR(std::hypot(p.x - 5, p.y - 5), 10, 0.01);
}

} // namespace
} // namespace veridu
