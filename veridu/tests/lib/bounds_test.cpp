// Panel art within its bounds: heavy art of the shapes that used to take
// minutes reads as it should, and the same shapes past the bounds are refused
// with a text that names the bound, before the work they stand for is done.

#include "../support/heavy_art.hpp"
#include "veridu/panel.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veridu {
namespace {

using namespace testing;

const std::string open_svg = heavy_open;

std::string many_elements(int elements) {
    std::string s = open_svg;
    for (int i = 0; i < elements; ++i)
        s += "<g/>";
    return s + "</svg>";
}

TEST(Bounds, HeavyArtReads) {
    for (const HeavyCase& c : heavy_art_that_reads()) {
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
    EXPECT_EQ(read->fields[0].color, color(hex_color(2999)));
}

TEST(Bounds, ArtPastTheBoundsIsRefused) {
    std::vector<HeavyCase> cases = heavy_art_past_the_bounds();
    const std::string long_art = many_elements(9 << 18);
    cases.push_back({"over nine million bytes", long_art,
                     "it has " + std::to_string(long_art.size()) + " bytes, more than 8388608"});
    for (const HeavyCase& c : cases) {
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
        layers += "<rect width='255' height='195' fill='" + hex_color(i) + "'/>";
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
