/*
 * Checks how a flat list of floats is read into drawing ops, how those ops are bounded, and how
 * they are rendered. Most tests build the floats with a small writer, pass them through
 * Drawing::read and look at the ops, the box or the pixels. Rendering is compared with an SVG of
 * the same shapes, with a formula, or with single pixels and the colours handed to the colour map.
 * The last test takes its floats from the module SDK instead, so that writer and reader are held
 * to one format.
 */
#include "support/pictures.hpp"
#include "veridu/drawing.hpp"

#include <kelvane_module/drawing.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>

namespace veridu {
namespace {

using drawing::Fill;
using drawing::Placed;
using drawing::Stroke;
using drawing::Text;

// Writes drawing lists as native modules do: kind, count, clip, payload.
struct List {
    std::vector<float> values;
    // The left edge 1 lies beyond the right edge 0, and such an empty box reads back as no clip at
    // all. A real clip is given as x0, y0, x1, y1 and stays in force for later records until it is
    // set again.
    std::vector<float> clip{1, 0, 0, 0};

    void record(float kind, std::vector<float> payload) {
        values.push_back(kind);
        // The count covers the four clip values and the payload, but not the kind and the count
        // itself. A text payload of 10 values is written with the count 14.
        values.push_back(float(payload.size() + 4));
        values.insert(values.end(), clip.begin(), clip.end());
        values.insert(values.end(), payload.begin(), payload.end());
    }
    // Builds the 19 values of a paint: 0 for no ramp, the same colour twice, an identity transform
    // of six values, then half width, half height, corner radius and ramp width. The ramp values
    // are unused by a solid paint but must be there, since the contours are found after them.
    static std::vector<float> solid(Rgba c) {
        return {0, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    }
    // Appends one contour as point count, flag and coordinates. The flag marks a hole when the
    // contour belongs to a fill and a closed line when it belongs to a stroke.
    static void contour(std::vector<float>& out, const std::vector<Point>& pts, bool flag) {
        out.push_back(float(pts.size()));
        out.push_back(flag ? 1 : 0);
        for (Point p : pts) {
            out.push_back(p.x);
            out.push_back(p.y);
        }
    }
    void fill(Rgba c, const std::vector<std::pair<std::vector<Point>, bool>>& contours) {
        auto payload = solid(c);
        for (auto& [pts, hole] : contours)
            contour(payload, pts, hole);
        record(1, payload);
    }
    void line(Rgba c, const std::vector<Point>& pts, float width, float cap, float join,
              float miter, bool closed) {
        auto payload = solid(c);
        // The four stroke values stand between the paint and the single contour, in this order.
        payload.insert(payload.end(), {width, cap, join, miter});
        contour(payload, pts, closed);
        record(2, payload);
    }
};

TEST(DrawingRead, Records) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<float> values;
        std::size_t ops;
    };
    // The shortest text record: four clip values, four of colour, then size, alignment, x, y and
    // two flags make 14, with no text bytes. Joined behind a broken record, it shows whether
    // reading went on.
    std::vector<float> text{3, 14, 1, 0, 0, 0, 1, 1, 1, 1, 12, 17, 5, 5, 0, 0};
    // The shortest fill: 4 clip values and 19 of paint make 23, and two more floats hold the kind
    // and the count.
    std::vector<float> fill23(25, 0);
    fill23[0] = 1;
    fill23[1] = 23;
    fill23[2] = 1;
    auto join = [](std::vector<std::vector<float>> parts) {
        std::vector<float> out;
        for (auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // A count that is negative or runs past the end stops the reading and keeps the ops already
    // read. A record with a usable count but an unknown kind, a NaN or too few values is skipped
    // by its count, so the text behind it is still found.
    const Case cases[] = {
        {"empty", {}, 0},
        {"one value", {3}, 0},
        {"negative count", join({{1, -1}, text}), 0},
        {"unknown kind skipped", join({{7, 3, 0, 0, 0}, text}), 1},
        {"NaN record skipped", join({{3, 14, 1, 0, 0, 0, 1, 1, 1, nan, 12, 17, 5, 5, 0, 0}, text}),
         1},
        {"count past the end", join({text, {3, 20, 0}}), 1},
        {"infinite count", join({text, {3, inf, 0}}), 1},
        {"huge count", join({text, {3, 1e30f, 0}}), 1},
        {"NaN count", join({text, {3, nan, 0}}), 1},
        {"huge kind", join({{1e30f, 0}, {-1e30f, 0}, {nan, 0}, text}), 1},
        {"too short for its kind", join({{1, 22}, std::vector<float>(22, 0), text}), 1},
        {"fill without contours", fill23, 1},
        {"negative picture index", {4, 13, 1, 0, 0, 0, -1, 1, 1, 1, 0, 0, 1, 0, 0}, 0},
        {"picture", {4, 13, 1, 0, 0, 0, 0.5f, 1, 1, 1, 0, 0, 1, 0, 0}, 1},
        {"kind 4.9 is 4", {4.9f, 13, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Drawing::read(c.values).ops.size(), c.ops);
    }
    // A count of 5.9 reads 5 values.
    auto d = Drawing::read(join({{7, 5.9f, 0, 0, 0, 0, 0}, text}));
    EXPECT_EQ(d.ops.size(), 1u);
}

TEST(DrawingRead, Fields) {
    List l;
    l.clip = {2, 3, 4, 5};
    l.line({1, 0, 0, 1}, {{0, 0}, {10, 0}}, -3, 2, 2, 7, true);
    l.clip = {1, 0, 0, 0};
    // A width of 2 and a cap of 300 with no contour after them: the cap is held at 255, and the
    // stroke is kept though it has nothing to draw.
    l.record(2, {1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 300, 3, 4});
    // The alignment 1e10 is held at the largest 32-bit value, and the flags 0.5 and 3 both count
    // as set. Of the text values, 300 becomes byte 255, which is not UTF-8 and turns into U+FFFD,
    // -5 becomes a zero byte, and the cut-off pair E2 82 turns into one U+FFFD.
    l.record(3, {0, 0, 0, 1, 10, 1e10f, 1, 2, 0.5f, 3, 104, 105, 300, -5, 0xE2, 0x82});
    // The first contour has 3 points and is whole. The second claims 9 points but has values for
    // one, so it is dropped while the fill and its first contour stay.
    l.record(1, {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0,
                 0, 0, 0, 0, 1, 3, 0, 0, 0, 1, 0, 1, 1, /* runs past the end */ 9,
                 0, 1, 1});
    auto d = Drawing::read(l.values);
    ASSERT_EQ(d.ops.size(), 4u);
    const Stroke& s = std::get<Stroke>(d.ops[0]);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.cap, 2);
    EXPECT_EQ(s.join, 2);
    EXPECT_EQ(s.miter_limit, 7);
    ASSERT_TRUE(s.clip);
    EXPECT_EQ(s.clip->x1, 4);
    ASSERT_EQ(s.contours.size(), 1u);
    EXPECT_TRUE(s.contours[0].flag);
    const Stroke& bytes = std::get<Stroke>(d.ops[1]);
    EXPECT_FALSE(bytes.clip);
    EXPECT_EQ(bytes.cap, 255);
    const Text& t = std::get<Text>(d.ops[2]);
    EXPECT_EQ(t.alignment, UINT32_MAX);
    EXPECT_TRUE(t.flag0);
    EXPECT_TRUE(t.flag1);
    EXPECT_EQ(t.text, std::string("hi\xEF\xBF\xBD") + '\0' + "\xEF\xBF\xBD");
    const Fill& f = std::get<Fill>(d.ops[3]);
    ASSERT_EQ(f.contours.size(), 1u);
    EXPECT_EQ(f.contours[0].points.size(), 3u);
}

TEST(DrawingRead, TextBytes) {
    List l;
    l.record(3, {0, 0, 0, 1, 10, 17, 0, 0, 0, 0});
    // C3 A9 is a whole character and is kept. F0 9F begins a character of four bytes that the
    // letter b interrupts, so the two bytes become one U+FFFD and the b survives.
    l.record(3, {0, 0, 0, 1, 10, 17, 0, 0, 0, 0, 300, -5, 'a', 0xC3, 0xA9, 0xF0, 0x9F, 'b'});
    auto d = Drawing::read(l.values);
    ASSERT_EQ(d.ops.size(), 2u);
    EXPECT_EQ(std::get<Text>(d.ops[0]).text, "");
    EXPECT_EQ(std::get<Text>(d.ops[1]).text,
              std::string("\xEF\xBF\xBD") + std::string(1, '\0') + "a\xC3\xA9\xEF\xBF\xBD" + "b");
}

TEST(DrawingBounds, Boxes) {
    List l;
    EXPECT_FALSE(Drawing::read(l.values).bounds());
    l.fill({0, 0, 0, 1}, {{{{10, 10}, {20, 10}, {20, 30}}, false}});
    l.line({0, 0, 0, 1}, {{0, 50}, {5, 50}}, 2, 0, 0, 4, false);
    l.record(3, {0, 0, 0, 1, 10, 17, -100, -100, 0, 0});
    auto b = Drawing::read(l.values).bounds();
    ASSERT_TRUE(b);
    // The line runs from x 0 at y 50, and its box reaches 2 further out, which gives -2 and 52.
    // The other two edges come from the fill. The text at -100, -100 does not widen the box.
    EXPECT_EQ(b->x0, -2);
    EXPECT_EQ(b->y0, 10);
    EXPECT_EQ(b->x1, 20);
    EXPECT_EQ(b->y1, 52);

    // A picture of width 10 turned by 90 degrees spans 10 units vertically;
    // a clip cuts the box.
    List p;
    // The values are picture index, width 10, height 4 and the transform, which takes (x, y) to
    // (50 - y, 50 + x). So x runs from 50 - 4 = 46 to 50 and y from 50 to 60.
    p.record(4, {0, 10, 4, 0, 1, -1, 0, 50, 50});
    auto turned = Drawing::read(p.values).bounds();
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->x0, 46);
    EXPECT_EQ(turned->x1, 50);
    EXPECT_EQ(turned->y0, 50);
    EXPECT_EQ(turned->y1, 60);
    p.clip = {0, 0, 48, 55};
    p.record(4, {0, 10, 4, 0, 1, -1, 0, 50, 50});
    // Removes the first, unclipped record: kind, count, 4 clip values and 9 of payload are 15
    // floats. Left in, it would stretch the box back to its full size.
    p.values.erase(p.values.begin(), p.values.begin() + 15);
    auto cut = Drawing::read(p.values).bounds();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->x1, 48);
    EXPECT_EQ(cut->y1, 55);
}

Rendering rendered(const List& l, std::uint32_t w, std::uint32_t h, float scale = 1,
                   std::span<const Svg> pictures = {}, const ColorMap& map = identity_color,
                   const std::vector<Field>& fields = {}, float ref = 100) {
    return Drawing::read(l.values).render(w, h, fields, ref, 0, 0, scale, pictures, map);
}

// Returns the path of the file it wrote, which the caller has to remove. The stream is a
// temporary, so it is closed and its content written out before the path is returned.
std::string write_twin(const std::string& name, const std::string& svg) {
    auto path = std::filesystem::temp_directory_path() / (name + "_twin.svg");
    std::ofstream(path) << svg;
    return path.string();
}

// A list and the SVG that draws the same: both pictures must agree, and so
// must rsvg-convert's picture of the SVG when it is installed.
void expect_twins(const std::string& name, const List& l, const std::string& body, std::uint32_t w,
                  std::uint32_t h) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(w) +
                      "' height='" + std::to_string(h) + "'>" + body + "</svg>";
    auto ours = rendered(l, w, h);
    auto twin = render_sized(svg, w, h, identity_color);
    // This leaves the function on failure, and it stands before the file is written, so no file
    // stays behind.
    ASSERT_TRUE(twin.ok());
    EXPECT_EQ(testing::differences(ours.picture, *twin, name), "");
    std::string file = write_twin(name, svg);
    auto theirs = testing::reference_render(file, w, h);
    std::filesystem::remove(file);
    if (theirs) {
        EXPECT_EQ(testing::differences(ours.picture, *theirs, name + "_rsvg"), "");
    }
}

TEST(DrawingRender, FillWithHolesMatchesItsSvgTwin) {
    // Holes cut out whatever order the points of either contour come in.
    for (bool reverse_solid : {false, true})
        for (bool reverse_hole : {false, true}) {
            std::vector<Point> solid{{5, 5}, {75, 5}, {75, 55}, {5, 55}};
            std::vector<Point> hole{{20, 20}, {40, 20}, {40, 40}, {20, 40}};
            std::vector<Point> hole2{{50, 15}, {65, 30}, {50, 45}};
            if (reverse_solid)
                std::reverse(solid.begin(), solid.end());
            if (reverse_hole) {
                std::reverse(hole.begin(), hole.end());
                std::reverse(hole2.begin(), hole2.end());
            }
            List l;
            l.fill({0.2f, 0.4f, 0.8f, 1}, {{solid, false}, {hole, true}, {hole2, true}});
            // The SVG stays the same in all four rounds. Its even-odd rule cuts holes by counting
            // crossings, so the direction of its contours has no part in the result either.
            expect_twins("fill_holes", l,
                         "<path fill='#3366cc' fill-rule='evenodd' d='M5 5 H75 V55 H5 Z "
                         "M20 20 H40 V40 H20 Z M50 15 L65 30 L50 45 Z'/>",
                         80, 60);
        }
}

TEST(DrawingRender, StrokesMatchTheirSvgTwins) {
    struct Case {
        const char* name;
        float cap, join;
        const char* svg_cap;
        const char* svg_join;
        bool closed;
    };
    // Caps 0, 1 and 2 are butt, round and square. Joins 0 and 2 are both drawn as miter, 1 as
    // round and 3 as bevel.
    const Case cases[] = {
        {"butt_miter", 0, 0, "butt", "miter", false},
        {"round_round", 1, 1, "round", "round", false},
        {"square_bevel", 2, 3, "square", "bevel", false},
        {"closed_miter", 0, 2, "butt", "miter", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List l;
        // Pieces of a stroke add up before the coverage is clamped, which
        // over-covers the rim of a very sharp bevel; the closed contour keeps
        // its corners moderate.
        std::vector<Point> pts = c.closed
                                     ? std::vector<Point>{{15, 12}, {85, 18}, {80, 52}, {20, 55}}
                                     : std::vector<Point>{{15, 50}, {35, 12}, {55, 50}, {85, 30}};
        l.line({0.5f, 0.2f, 0.1f, 1}, pts, 7, c.cap, c.join, 4, c.closed);
        std::string d = "M";
        for (Point p : pts)
            d += " " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y));
        // The colour is the list's in bytes: 0.5, 0.2 and 0.1 of 255 round to 128, 51 and 26,
        // which is 80, 33 and 1a in hex.
        std::string body = std::string("<path fill='none' stroke='#80331a' stroke-width='7' "
                                       "stroke-linecap='") +
                           c.svg_cap + "' stroke-linejoin='" + c.svg_join + "' d='" + d +
                           (c.closed ? " Z" : "") + "'/>";
        expect_twins(std::string("stroke_") + c.name, l, body, 100, 64);
    }
}

TEST(DrawingRender, RampFollowsItsClosedForm) {
    List l;
    // A rounded box of half size 30 x 15 centred at (40, 25); ramp 6 wide.
    std::vector<float> payload{1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, -40, -25, 30, 15, 8, 6};
    List::contour(payload, {{0, 0}, {80, 0}, {80, 50}, {0, 50}}, false);
    l.record(1, payload);
    auto r = rendered(l, 80, 50);
    for (int y = 0; y < 50; y += 3)
        for (int x = 0; x < 80; x += 3) {
            float gx = x + 0.5f - 40, gy = y + 0.5f - 25;
            // Distance to the edge of a rounded box, measured from the box shrunk by its radius 8:
            // 30 - 8 = 22 and 15 - 8 = 7. It is negative inside and positive outside.
            float qx = std::fabs(gx) - 22, qy = std::fabs(gy) - 7;
            float dist = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                         std::min(std::max(qx, qy), 0.0f) - 8;
            // The ramp of 6 is centred on the edge, from 3 inside to 3 outside. Pixel (9, 24) has
            // gx -30.5, so qx is 8.5, the distance 0.5 and u 3.5 / 6, which is a byte of about
            // 149.
            float u = std::clamp((dist + 3) / 6, 0.0f, 1.0f);
            EXPECT_NEAR(r.picture.bytes[(y * 80 + x) * 4], std::round(u * 255), 1)
                << x << ", " << y;
        }
}

TEST(DrawingRender, ClipAtScaleTwo) {
    List l;
    l.clip = {10, 10, 20, 20};
    l.fill({1, 1, 1, 1}, {{{{0, 0}, {50, 0}, {50, 50}, {0, 50}}, false}});
    auto r = rendered(l, 60, 60, 2);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            // The clip from 10 to 20 becomes 20 to 40 at scale 2, with the far edge excluded, so
            // pixels 20 to 39 are painted. Every other pixel must stay fully transparent, though
            // the fill covers the whole picture.
            bool inside = x >= 20 && x <= 39 && y >= 20 && y <= 39;
            ASSERT_EQ(r.picture.bytes[(y * 60 + x) * 4 + 3], inside ? 255 : 0) << x << ", " << y;
        }
}

TEST(DrawingRender, ScaleZeroAndSizes) {
    List l;
    l.fill({1, 1, 1, 1}, {{{{0, 0}, {50, 0}, {50, 50}}, false}});
    l.record(3, {0, 0, 0, 1, 10, 17, 0, 0, 0, 0, 'a'});
    // A height of 0 is raised to 1 so there is still a picture, and at scale 0 neither the fill
    // nor the text leaves anything in the result.
    auto r = rendered(l, 10, 0, 0);
    EXPECT_EQ(r.picture.width, 10u);
    EXPECT_EQ(r.picture.height, 1u);
    EXPECT_TRUE(r.texts.empty());
    EXPECT_TRUE(
        std::all_of(r.picture.bytes.begin(), r.picture.bytes.end(), [](auto b) { return b == 0; }));
    auto huge = rendered(List{}, 100000, 1);
    // A requested width of 100000 is cut down to 8192.
    EXPECT_EQ(huge.picture.width, 8192u);
}

TEST(DrawingRender, FieldsGroundsAndTexts) {
    std::vector<std::pair<Rgba, PaintContext>> seen;
    ColorMap map = [&](Rgba c, const PaintContext& p) {
        seen.emplace_back(c, p);
        return c;
    };
    List l;
    l.fill({0.1f, 0.1f, 0.1f, 1}, {{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, false}});
    l.record(3, {0.9f, 0.9f, 0.9f, 1, 10, 17, 50, 50, 0, 0, 'x'});
    l.line({1, 0, 0, 1}, {{10, 10}, {90, 10}}, 2, 0, 0, 4, false);
    auto r = rendered(l, 100, 100, 1, {}, map);
    // A solid paint holds its colour twice, yet the map is asked only once for each of the three
    // ops. The later checks index into this list, so the size has to hold first.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].second.recorded);
    EXPECT_EQ(seen[0].second.ground, std::nullopt);
    // The fill drawn before is the ground here, while the first colour had nothing under it.
    EXPECT_EQ(seen[1].second.ground, (Rgba{0.1f, 0.1f, 0.1f, 1}));
    EXPECT_FALSE(seen[2].second.recorded);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0].text, "x");
    EXPECT_EQ(r.texts[0].x, 50);
}

TEST(DrawingRender, PlacedPictures) {
    auto svg = document("<svg width='10' height='10'><rect width='10' height='10' "
                        "fill='#0f0'/></svg>");
    ASSERT_TRUE(svg.ok());
    std::vector<Svg> pictures{*svg};
    List l;
    l.record(4, {0, 10, 10, 2, 0, 0, 2, 5, 5}); // twice as large at (5, 5)
    l.record(4, {1, 10, 10, 1, 0, 0, 1, 0, 0}); // no such picture
    auto r = Drawing::read(l.values).render(40, 40, {}, 10, 0, 0, 1, pictures, identity_color);
    auto at = [&](int x, int y, int k) { return r.picture.bytes[(y * 40 + x) * 4 + k]; };
    // The picture of 10 units, doubled and moved to (5, 5), covers 5 to 25. Pixels 6 and 24 lie
    // just within it, 2 and 26 outside. Channel 1 is green and 3 is alpha.
    EXPECT_EQ(at(2, 2, 3), 0);
    EXPECT_EQ(at(6, 6, 1), 255);
    EXPECT_EQ(at(24, 24, 1), 255);
    EXPECT_EQ(at(26, 26, 3), 0);

    // The picture's field comes back in drawing units and grounds what follows.
    std::vector<std::pair<Rgba, PaintContext>> seen;
    ColorMap map = [&](Rgba c, const PaintContext& p) {
        seen.emplace_back(c, p);
        return c;
    };
    List after;
    after.record(4, {0, 10, 10, 2, 0, 0, 2, 5, 5});
    after.record(3, {1, 1, 1, 1, 10, 17, 20, 20, 0, 0, 'x'});
    Drawing::read(after.values).render(80, 80, {}, 10, 0, 0, 2, pictures, map);
    // The first colour is that of the picture's own rectangle, so the map reaches into placed
    // pictures too; the second is the text's. The text at (20, 20) lies on the picture, which
    // spans 5 to 25 in drawing units.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].second.ground, (Rgba{0, 1, 0, 1}));
}

// The pictures placed in a list take what one picture of the list's size may
// take, together: a list placing one picture without end stops drawing them.
TEST(DrawingRender, PlacedPicturesTakeABoundedWork) {
    std::vector<Svg> pictures;
    for (const char* color : {"#f00", "#00f"}) {
        auto svg = document(std::string("<svg width='40' height='40'><rect width='40' "
                                        "height='40' fill='") +
                            color + "'/></svg>");
        ASSERT_TRUE(svg.ok());
        pictures.push_back(*svg);
    }
    // Places the red picture the given number of times and then the blue one over the same spot,
    // and returns the red and blue bytes of the first pixel. Blue there means that the last record
    // was still drawn.
    const auto last_drawn = [&](int red_ones) {
        List l;
        for (int i = 0; i < red_ones; ++i)
            l.record(4, {0, 40, 40, 1, 0, 0, 1, 0, 0});
        l.record(4, {1, 40, 40, 1, 0, 0, 1, 0, 0});
        auto r = Drawing::read(l.values).render(40, 40, {}, 10, 0, 0, 1, pictures, identity_color);
        return std::array{r.picture.bytes[0], r.picture.bytes[2]};
    };
    EXPECT_EQ(last_drawn(10), (std::array<std::uint8_t, 2>{0, 255})) << "blue over red";
    EXPECT_EQ(last_drawn(40000), (std::array<std::uint8_t, 2>{255, 0}))
        << "the blue one past the bound";
}

} // namespace
} // namespace veridu

namespace veridu {
namespace {

namespace sdk = kelvane_module::panel;

// Lists written by the module SDK read back as the ops they describe.
TEST(DrawingRead, WhatTheModuleSdkWrites) {
    sdk::Drawing w;
    const std::vector<sdk::Point> triangle{{1, 2}, {9, 2}, {5, 8}};
    w.fill(triangle, {0.1f, 0.2f, 0.3f, 0.4f});
    // The clip is state of the writer: it goes into the records written from here until the reset
    // below, so only the rectangle carries it.
    w.clip = std::array<float, 4>{0, 0, 20, 10};
    w.rect({1, 1, 1, 1}, 2, 3, 4, 5);
    w.clip.reset();
    w.line(triangle, {1, 0, 0, 1}, -2);
    w.text("h\xC3\xA9", {0, 1, 0, 1}, sdk::Align::right, 3, 4, 12);
    w.fill_down(triangle, {0, 0, 0, 1}, {1, 1, 1, 1}, 2, 8);
    w.fill(std::vector<sdk::Point>{{0, 0}, {1, 1}}, {1, 1, 1, 1}); // too few: nothing

    auto d = Drawing::read(w.words());
    // Six calls were made, but a fill of two points writes no record. The assertion also guards
    // the indexing that follows.
    ASSERT_EQ(d.ops.size(), 5u);
    const Fill& f = std::get<Fill>(d.ops[0]);
    EXPECT_FALSE(f.clip);
    EXPECT_FALSE(f.paint.ramp);
    EXPECT_EQ(f.paint.a, (Rgba{0.1f, 0.2f, 0.3f, 0.4f}));
    ASSERT_EQ(f.contours.size(), 1u);
    EXPECT_FALSE(f.contours[0].flag);
    EXPECT_EQ(f.contours[0].points, (std::vector<Point>{{1, 2}, {9, 2}, {5, 8}}));
    const Fill& r = std::get<Fill>(d.ops[1]);
    ASSERT_TRUE(r.clip);
    EXPECT_EQ(r.clip->x1, 20);
    EXPECT_EQ(r.contours[0].points.size(), 4u);
    const Stroke& s = std::get<Stroke>(d.ops[2]);
    // The width of -2 reads as 0. Cap, join and miter limit were not passed to the SDK's line
    // call, so these are the values it writes by itself.
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.cap, 1);
    EXPECT_EQ(s.join, 1);
    EXPECT_EQ(s.miter_limit, 10);
    EXPECT_FALSE(s.contours[0].flag);
    const Text& t = std::get<Text>(d.ops[3]);
    EXPECT_EQ(t.text, "h\xC3\xA9");
    EXPECT_EQ(t.color, (Rgba{0, 1, 0, 1}));
    EXPECT_EQ(t.size, 12);
    EXPECT_EQ(t.x, 3);
    EXPECT_FALSE(t.flag0);
    EXPECT_TRUE(std::get<Fill>(d.ops[4]).paint.ramp);

    // The SDK's downward ramp renders black at its top edge and white below.
    sdk::Drawing ramp;
    ramp.fill_down(std::vector<sdk::Point>{{0, 0}, {10, 0}, {10, 20}, {0, 20}}, {0, 0, 0, 1},
                   {1, 1, 1, 1}, 0, 20);
    auto pic = Drawing::read(ramp.words()).render(10, 20, {}, 20, 0, 0, 1, {}, identity_color);
    // On an even ramp over 20 rows, row 1 has its centre at 1.5 / 20, a byte of about 19, and row
    // 19 at 19.5 / 20, about 249. The limits 40 and 215 leave room for rounding.
    EXPECT_LT(pic.picture.bytes[(1 * 10 + 5) * 4], 40);
    EXPECT_GT(pic.picture.bytes[(19 * 10 + 5) * 4], 215);
}

} // namespace
} // namespace veridu
