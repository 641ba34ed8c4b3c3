// Panel art within its bounds: heavy art of the shapes that used to take
// minutes reads as it should, and the same shapes past the bounds are refused
// with a text that names the bound, before the work they stand for is done.

#include "veridu/panel.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veridu {
namespace {

const std::string open_svg = "<svg xmlns='http://www.w3.org/2000/svg' width='255' height='195'>";

std::string hex(int i) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (int shift = 20; shift >= 0; shift -= 4)
        out += digits[(static_cast<unsigned>(i) * 2654435761u >> shift) & 0xF];
    return out;
}

// Different rules for one class over elements of that class.
std::string rules_over_elements(int rules, int elements) {
    std::string s = open_svg + "<style>";
    for (int i = 0; i < rules; ++i)
        s += ".c{fill:" + hex(i) + "}";
    s += "</style>";
    for (int i = 0; i < elements; ++i)
        s += "<rect class='c' x='" + std::to_string(i % 200) + "' y='" + std::to_string(i % 150) +
             "' width='40' height='30'/>";
    return s + "</svg>";
}

// One class rule with an opacity, written again and again.
std::string repeated_rule(int times, int elements) {
    std::string s = open_svg + "<style>";
    for (int i = 0; i < times; ++i)
        s += ".a{opacity:0.99}";
    s += "</style>";
    for (int i = 0; i < elements; ++i)
        s += "<rect class='a' width='100' height='100'/>";
    return s + "</svg>";
}

// Different fills spread over a dozen classes, each element of them all; with
// `bare`, elements of two of them and no size, for many in few bytes.
std::string fills_over_elements(int fills, int elements, bool bare = false) {
    std::string s = open_svg + "<style>";
    for (int i = 0; i < fills; ++i)
        s += ".f" + std::to_string(i % 12) + "{fill:" + hex(i) + "}";
    s += "</style>";
    for (int i = 0; i < elements; ++i)
        s += bare ? "<rect class='f1 f9'/>"
                  : "<rect class='f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 f11' width='9' height='9'/>";
    return s + "</svg>";
}

// Path data of curves across the panel.
std::string path_data(int curves) {
    std::string s = open_svg + "<path stroke='#000' d='M0 0";
    for (int i = 0; i < curves; ++i)
        s += "C" + std::to_string(i % 250) + " 0 0 190 " + std::to_string(i * 7 % 250) + " 100";
    return s + "'/></svg>";
}

// One gradient of many stops used by many shapes.
std::string gradient(int stops, int shapes) {
    std::string s = open_svg + "<linearGradient id='g'>";
    for (int i = 0; i < stops; ++i)
        s += "<stop offset='" + std::to_string(static_cast<double>(i) / stops) + "' stop-color='" +
             hex(i) + "'/>";
    s += "</linearGradient>";
    for (int i = 0; i < shapes; ++i)
        s += "<rect x='" + std::to_string(i % 200) + "' y='" + std::to_string(i % 150) +
             "' width='50' height='40' fill='url(#g)'/>";
    return s + "</svg>";
}

std::string many_elements(int elements) {
    std::string s = open_svg;
    for (int i = 0; i < elements; ++i)
        s += "<g/>";
    return s + "</svg>";
}

const std::string steps_at_own_size = "drawing it at 255 \u00d7 195 pixels takes more than " +
                                      std::to_string(limits.steps(255, 195)) + " steps";

TEST(Bounds, HeavyArtReads) {
    struct Case {
        const char* name;
        std::string art;
    } cases[] = {
        {"3,000 different rules over 2,000 elements", rules_over_elements(3000, 2000)},
        {"a rule written 1,000 times, over 2,000 elements", repeated_rule(1000, 2000)},
        {"12,000 different fills over 5,000 elements", fills_over_elements(12000, 5000)},
        {"2,000 curves", path_data(2000)},
        {"a gradient of 100 stops used by 2,000 shapes", gradient(100, 2000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = reading(c.art);
        ASSERT_TRUE(read.ok()) << read.error();
        auto picture = render_sized(c.art, 255, 195, identity_color);
        ASSERT_TRUE(picture.ok()) << picture.error();
    }
    // The last rule of the class is the one that fills.
    auto read = reading(rules_over_elements(3000, 1));
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read->fields.size(), 1u);
    EXPECT_EQ(read->fields[0].color, color(hex(2999)));
}

TEST(Bounds, ArtPastTheBoundsIsRefused) {
    const std::string rules = "it has more than 65536 style rules";
    const std::string long_art = many_elements(9 << 18);
    struct Case {
        const char* name;
        std::string art;
        std::string error;
    } cases[] = {
        {"70,000 different rules over 2,000 elements", rules_over_elements(70000, 2000), rules},
        {"a rule written 100,000 times, over 2,000 elements", repeated_rule(100000, 2000), rules},
        {"12,000 fills over 270,000 elements", fills_over_elements(12000, 270000, true),
         "it has more than 262144 elements"},
        {"30,000 curves", path_data(30000), steps_at_own_size},
        {"a gradient of 20,000 stops used by 200 shapes", gradient(20000, 200), steps_at_own_size},
        {"over nine million bytes", long_art,
         "it has " + std::to_string(long_art.size()) + " bytes, more than 8388608"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = reading(c.art);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
        auto picture = render_sized(c.art, 255, 195, identity_color);
        ASSERT_FALSE(picture.ok());
        EXPECT_EQ(picture.error(), c.error);
    }
}

// The steps grow with the pixels drawn; the points of the outlines don't.
TEST(Bounds, StepsGrowWithThePicturePointsDoNot) {
    // Two hundred layers over the whole picture.
    std::string layers = open_svg;
    for (int i = 0; i < 200; ++i)
        layers += "<rect width='255' height='195' fill='" + hex(i) + "'/>";
    layers += "</svg>";
    EXPECT_TRUE(render_sized(layers, 255, 195, identity_color).ok());
    auto large = render_sized(layers, 1020, 780, identity_color);
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error(), "drawing it at 1020 \u00d7 780 pixels takes more than " +
                                 std::to_string(limits.steps(1020, 780)) + " steps");

    // Curves flattened into more points than any picture may take.
    Limits few = limits;
    few.points = 1000;
    auto curves = render_sized(path_data(100), 255, 195, identity_color, few);
    ASSERT_FALSE(curves.ok());
    EXPECT_EQ(curves.error(), "drawing it at 255 \u00d7 195 pixels takes more than 1000 points");

    // Pictures of more pixels than the bound are not drawn at all.
    auto wide = render_sized(layers, 8192, 4096, identity_color);
    ASSERT_FALSE(wide.ok());
    EXPECT_EQ(wide.error(), "it would be 8192 \u00d7 4096 pixels");
}

// One reading gives what the three entry points give.
TEST(Bounds, OneReadingAsTheEntryPoints) {
    const std::string art =
        open_svg +
        "<style>.k{fill:#303030}</style><rect width='255' height='195' fill='#e0e0e0'/>"
        "<rect class='k' x='20' y='20' width='100' height='80'/>"
        "<text x='30' y='50' font-size='9'>Cut</text><text x='200' y='150'>Res</text></svg>";
    auto read = reading(art);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->background, *background(art));
    const auto f = *fields(art);
    ASSERT_EQ(read->fields.size(), f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(read->fields[i].x0, f[i].x0);
        EXPECT_EQ(read->fields[i].y1, f[i].y1);
        EXPECT_EQ(read->fields[i].color, f[i].color);
    }
    const auto l = *labels(art);
    ASSERT_EQ(read->labels.size(), 2u);
    ASSERT_EQ(l.size(), 2u);
    for (std::size_t i = 0; i < l.size(); ++i) {
        EXPECT_EQ(read->labels[i].text, l[i].text);
        EXPECT_EQ(read->labels[i].ground, l[i].ground);
    }
    EXPECT_EQ(l[0].ground, color("#303030"));

    // Art too large to draw at its own size still reads, without fields.
    auto huge = reading("<svg width='9000' height='10'><text>A</text></svg>");
    ASSERT_TRUE(huge.ok());
    EXPECT_TRUE(huge->fields.empty());
    EXPECT_EQ(huge->labels.size(), 1u);
}

} // namespace
} // namespace veridu
