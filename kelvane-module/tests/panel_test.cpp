/*
 * Checks the panel builder and the JSON text it produces. Builder calls take the centre of a
 * control, jack or light and store its top left corner and size. They return the panel, so calls
 * can be chained, and `label` depends on that order because it refers to the control or jack
 * placed just before it. The JSON tests compare complete texts, which fixes the order of members,
 * the spacing and the form of numbers.
 */
#include "kelvane_module/panel.hpp"

#include "kelvane_module/color.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kelvane_module::panel {
namespace {

// Floats are compared with a small tolerance. A failure is reported at a line in here, so the
// values have to tell which call it came from.
void expect_place(const ControlPlace& c, const char* kind, std::size_t index, float x, float y,
                  float w, float h) {
    EXPECT_EQ(c.kind, kind);
    EXPECT_EQ(c.index, index);
    EXPECT_FLOAT_EQ(c.x, x);
    EXPECT_FLOAT_EQ(c.y, y);
    EXPECT_FLOAT_EQ(c.w, w);
    EXPECT_FLOAT_EQ(c.h, h);
}

TEST(PanelBuilder, PlacesControlsAndJacksAroundTheirCentres) {
    Panel stock(255, 250, true);
    // Stock jacks are 13 wide: 26 - 6.5 = 19.5 and 230 - 6.5 = 223.5. The selector is given only a
    // width, 40, and gets a height of 12: 178 - 20 = 158 and 176 - 6 = 170.
    stock.input(0, 26, 230).output(1, 100, 230).knob(2, 32, 178, 22).selector(3, 178, 176, 40);
    expect_place(stock.inputs[0], "", 0, 19.5f, 223.5f, 13, 13);
    expect_place(stock.outputs[0], "", 1, 93.5f, 223.5f, 13, 13);
    expect_place(stock.params[0], "knob", 2, 21, 167, 22, 22);
    expect_place(stock.params[1], "button", 3, 158, 170, 40, 12);

    // Without the stock look a jack is 24 wide, so 50 - 12 = 38.
    Panel plain(100, 100);
    plain.input(0, 50, 50);
    expect_place(plain.inputs[0], "", 0, 38, 38, 24, 24);
}

TEST(PanelBuilder, LabelsGoAboveJacksAndBelowControls) {
    Panel p(255, 250, true);
    // Nothing has been placed that the label could refer to, so it is dropped.
    p.label("nothing yet");
    EXPECT_TRUE(p.texts.empty());

    // Labels sit 6 beyond the edge: the jack's top is 223.5, giving 217.5, and the knob's bottom
    // is 178 + 11 = 189, giving 195. A second label lands on the same spot, since a label does not
    // become the new reference.
    p.input(0, 26, 230).label("In").knob(0, 32, 178, 22).label("Freq").label("Again");
    p.selector(1, 178, 176, 40).label("Mode");
    ASSERT_EQ(p.texts.size(), 4u);
    const struct {
        const char* text;
        float x, y, size;
    } expected[] = {{"In", 26, 217.5f, 7.5f},
                    {"Freq", 32, 195, 8.5f},
                    {"Again", 32, 195, 8.5f},
                    {"Mode", 178, 188, 8.5f}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.texts[i].text, expected[i].text);
        EXPECT_FLOAT_EQ(p.texts[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(p.texts[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(p.texts[i].size, expected[i].size);
        EXPECT_TRUE(p.texts[i].centred);
    }
}

TEST(PanelBuilder, LightsAreSquaresAroundTheirCentres) {
    Panel p(255, 250);
    p.light(3, {"#6dd68e"}, 100, 50, 8);
    ASSERT_EQ(p.lights.size(), 1u);
    EXPECT_EQ(p.lights[0].first, 3u);
    EXPECT_FLOAT_EQ(p.lights[0].x, 96);
    EXPECT_FLOAT_EQ(p.lights[0].y, 46);
    EXPECT_FLOAT_EQ(p.lights[0].w, 8);
    EXPECT_EQ(p.lights[0].colors, (std::vector<std::string>{"#6dd68e"}));
}

TEST(PanelJson, StockExampleExactly) {
    Panel p(255, 250, true);
    // Each kind goes to its own list, so the order of knob and input does not show in the text.
    p.knob(0, 32, 178, 22).input(0, 26, 230).label("In");
    EXPECT_EQ(p.to_json(),
              R"({"width": 255, "height": 250, "params": [{"index": 0, "x": 21, "y": 167, )"
              R"("w": 22, "h": 22, "kind": "knob"}], "inputs": [{"index": 0, "x": 19.5, )"
              R"("y": 223.5, "w": 13, "h": 13}], "outputs": [], "lights": [], "style": )"
              R"("stock", "texts": [{"x": 26, "y": 217.5, "text": "In", "size": 7.5, )"
              R"("anchor": "center"}], "lines": [], "screens": []})");
}

TEST(PanelJson, EveryListAndNumberForm) {
    Panel p(510.5f, 300, true);
    p.output(4, 10, 10).light(2, {"#ff0000", "#00ff00"}, 50, 60, 6);
    // Text that is not centred has no "anchor" member. Negative zero keeps its sign, as "-0".
    p.text("Left \"q\"", false, 1, 2, 9).line(0, 0.0001f, 510, -0.0f).screen(8, 22, 239, 132);
    // JSON has no NaN. The size makes the corner NaN too, so x, y, w and h are all written as 0.
    p.knob(1, 0, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(p.to_json(),
              R"({"width": 510.5, "height": 300, "params": [{"index": 1, "x": 0, "y": 0, )"
              R"("w": 0, "h": 0, "kind": "knob"}], "inputs": [], "outputs": [{"index": 4, )"
              R"("x": 3.5, "y": 3.5, "w": 13, "h": 13}], "lights": [{"first": 2, "x": 47, )"
              R"("y": 57, "w": 6, "h": 6, "colors": ["#ff0000", "#00ff00"]}], "style": )"
              R"("stock", "texts": [{"x": 1, "y": 2, "text": "Left \"q\"", "size": 9}], )"
              R"("lines": [{"x1": 0, "y1": 0.0001, "x2": 510, "y2": -0}], "screens": )"
              R"([{"x": 8, "y": 22, "w": 239, "h": 132}]})");
}

TEST(PanelJson, WithoutTheStockLookTextsLinesAndScreensAreLeftOut) {
    Panel p(100, 80);
    // The calls are accepted, but without the stock look their lists and the "style" member are
    // not written.
    p.text("T", true, 1, 1, 8).line(0, 0, 1, 1).screen(0, 0, 10, 10);
    EXPECT_EQ(p.to_json(), R"({"width": 100, "height": 80, "params": [], "inputs": [], )"
                           R"("outputs": [], "lights": []})");
}

TEST(ColorAlpha, ClampsToZeroToOne) {
    const Color c{0.25f, 0.5f, 0.75f, 0.3f};
    const struct {
        float in, out;
    } cases[] = {{1.5f, 1}, {-0.2f, 0}, {0.4f, 0.4f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    // Alpha is replaced, not multiplied: 0.4 stays 0.4 although the colour had 0.3. NaN needs
    // care, as a clamp built on comparisons can let it through.
    for (const auto& k : cases) {
        const Color d = c.alpha(k.in);
        EXPECT_EQ(d.a, k.out);
        EXPECT_EQ(d.r, c.r);
        EXPECT_EQ(d.g, c.g);
        EXPECT_EQ(d.b, c.b);
    }
}

} // namespace
} // namespace kelvane_module::panel
