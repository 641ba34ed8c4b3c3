// Re-toning own panel art into the look.

#include "kelplugin/editor/own_panels.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::own_panels;
using veridu::Rgba;

namespace {

void expect_near(Rgba a, Rgba b) {
    EXPECT_NEAR(a.r, b.r, 1e-5);
    EXPECT_NEAR(a.g, b.g, 1e-5);
    EXPECT_NEAR(a.b, b.b, 1e-5);
    EXPECT_NEAR(a.a, b.a, 1e-5);
}

// A dark look: panel lighter than the well, text lighter than the panel.
const Tones dark{{0.94f, 0.94f, 0.94f, 1},
                 {0.2f, 0.22f, 0.24f, 1},
                 {0.05f, 0.05f, 0.06f, 1},
                 {0.85f, 0.9f, 0.86f, 1}};

TEST(Tones, GroundBecomesThePanel) {
    expect_near(dark.of({0.94f, 0.94f, 0.94f, 0.5f}, {std::nullopt, true}),
                {0.2f, 0.22f, 0.24f, 0.5f});
}

TEST(Tones, BlackTextOnTheGroundTakesTheContrastColour) {
    // The panel re-tones dark, so the lighter of panel and text: the text.
    expect_near(dark.of({0, 0, 0, 1}, {}), dark.ink);
    // With a light look, the darker one.
    const Tones light{{0.94f, 0.94f, 0.94f, 1},
                      {0.9f, 0.9f, 0.92f, 1},
                      {0.7f, 0.7f, 0.7f, 1},
                      {0.1f, 0.1f, 0.1f, 1}};
    expect_near(light.of({0, 0, 0, 1}, {}), light.ink);
}

TEST(Tones, HueIsKeptGreyTakesTheTone) {
    const Rgba red = dark.of({0.9f, 0.1f, 0.1f, 1}, {});
    EXPECT_GT(red.r, red.g + 0.2f);
    EXPECT_NEAR(red.g, red.b, 1e-5);
    expect_near(hued({0.5f, 0.5f, 0.5f, 1}, {0.3f, 0.6f, 0.2f, 1}), {0.3f, 0.6f, 0.2f, 1});
    // A fully coloured source gives its hue at the target's lightness.
    const Rgba h = hued({1, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1});
    expect_near(h, {1, 0, 0, 1});
}

} // namespace

namespace {

TEST(Tones, DrawnArtKeepsStraightAlpha) {
    // The same colour opaque and at half opacity: textures take straight
    // alpha, so both keep the colour and only the alpha differs.
    const char* svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'>"
                      "<rect x='0' y='0' width='2' height='2' fill='#c03030'/>"
                      "<rect x='2' y='0' width='2' height='2' fill='#c03030' fill-opacity='0.5'/>"
                      "</svg>";
    const auto image = drawn(svg, 4, 2, dark);
    ASSERT_TRUE(image);
    const auto opaque = image->at(0, 0);
    const auto half = image->at(3, 1);
    EXPECT_EQ(opaque[3], 255);
    EXPECT_NEAR(half[3], 128, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(half[c], opaque[c], 1) << c;
}

} // namespace
