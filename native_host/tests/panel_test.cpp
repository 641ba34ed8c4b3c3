/*
 * Tests the two steps from a module's panel text to a usable Panel. read_panel handles form: a
 * wrong type, a missing required member or broken JSON loses the whole panel. validate_panel then
 * handles values against the module's own counts: a bad panel size loses the panel, but a bad
 * entry is dropped alone. The last test feeds the SDK's own output through both steps and compares
 * the places.
 */
#include "native_host/panel.hpp"

#include <kelvane_module/panel.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace native_host {
namespace {

// Indexes count from zero, so the first ones out of range are 3 for params, 2 for inputs and 1 for
// outputs.
const PanelCounts counts{.params = 3, .inputs = 2, .outputs = 1};

std::string repeat(const std::string& item, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += (i ? ", " : "") + item;
    return out;
}

// An empty result can come from either step, so tests that are about reading alone call read_panel
// directly.
std::optional<Panel> read_checked(const std::string& text) {
    auto p = read_panel(text);
    return p ? validate_panel(std::move(*p), counts) : std::nullopt;
}

TEST(PanelRead, SizeAloneGivesEmptyLists) {
    const auto p = read_checked(R"({"width": 255, "height": 250})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 255);
    EXPECT_EQ(p->height, 250);
    EXPECT_TRUE(p->params.empty() && p->inputs.empty() && p->outputs.empty() && p->lights.empty() &&
                p->svgs.empty() && p->texts.empty() && p->lines.empty() && p->screens.empty());
    EXPECT_EQ(p->style, "");
    EXPECT_EQ(p->art, "");
}

TEST(PanelRead, TextsThatDoNotReadGiveNoPanel) {
    // The surrounding object is one level too, so 126 brackets make 127 levels and 127 make 128.
    // The ASSERT shows that the same shape reads at 127, which leaves depth as the reason the last
    // case below fails.
    const std::string nested_127 = std::string(126, '[') + std::string(126, ']');
    const std::string nested_128 = std::string(127, '[') + std::string(127, ']');
    ASSERT_TRUE(read_panel(R"({"width": 1, "height": 1, "x": )" + nested_127 + "}"));
    const std::string cases[] = {
        "",
        "null",
        R"({"width": 1})",
        R"({"width": 1, "height": 1, "width": 2})",
        R"({"width": 1, "height": 1} x)",
        R"({"width": 1, "height": 1}})",
        R"({"width": "1", "height": 1})",
        R"({"width": 1, "height": 1, "params": [{"index": "2", "x": 1, "y": 1, "w": 1, "h": 1}]})",
        R"({"width": 1, "height": 1, "params": [{"index": -1, "x": 1, "y": 1, "w": 1, "h": 1}]})",
        R"({"width": 1, "height": 1, "params": [{"index": 1.5, "x": 1, "y": 1, "w": 1, "h": 1}]})",
        R"({"width": 1, "height": 1, "params": [{"index": 1e0, "x": 1, "y": 1, "w": 1, "h": 1}]})",
        R"({"width": 1, "height": 1, "params": [{"index": 1, "x": 1, "y": 1, "w": 1}]})",
        R"({"width": 1, "height": 1, "params": [{"index": 0, "x": 1, "y": 1, "w": 1, "h": 1, )"
        R"("kind": null}]})",
        R"({"width": 1, "height": 1, "params": [{"index": 0, "x": 1, "y": 1, "w": 1, "h": 1, )"
        R"("momentary": 1}]})",
        R"({"width": 1, "height": 1, "inputs": [{"index": 18446744073709551616, "x": 1, "y": 1, )"
        R"("w": 1, "h": 1}]})",
        R"({"width": 1, "height": 1, "screens": null})",
        R"({"width": 1, "height": 1, "texts": [{"x": 1, "y": 1}]})",
        R"({"width": 1, "height": 1, "lights": [{"first": 0, "x": 1, "y": 1, "w": 1, "h": 1, )"
        R"("colors": [1]}]})",
        R"({"width": 1, "height": 1, "style": null})",
        R"({"width": 1, "height": 1, "x": )" + nested_128 + "}",
    };
    // These concern form, not range. An index has to be written as a plain whole number, so 1e0
    // fails although it equals 1, and 18446744073709551616 is one more than 64 bits hold. A null
    // is refused even for members that may be left out, such as style and screens.
    for (const auto& c : cases)
        EXPECT_FALSE(read_panel(c)) << c;
}

TEST(PanelRead, TrailingBlanksAndUnknownMembersAreFine) {
    const auto p = read_panel(
        "{\"width\": 2, \"height\": 3, \"params\": [{\"index\": 2, \"x\": 1, \"y\": 1, \"w\": 20, "
        "\"h\": 20, \"color\": \"red\"}], \"extra\": {\"a\": [null]}} \t\r\n");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->params.size(), 1u);
    EXPECT_EQ(p->params[0].index, 2u);
    EXPECT_EQ(p->params[0].kind, "");
    EXPECT_FALSE(p->params[0].momentary);
}

TEST(PanelRead, ReadsEveryMember) {
    const auto p = read_panel(
        R"({"width": 255, "height": 250, "params": [{"index": 1, "x": 1, "y": 2, "w": 3, "h": 4, )"
        R"("kind": "button", "momentary": true}], "inputs": [{"index": 0, "x": 5, "y": 6, )"
        R"("w": 7, "h": 8}], "outputs": [{"index": 0, "x": 9, "y": 10, "w": 11, "h": 12}], )"
        R"("lights": [{"first": 4, "x": 1, "y": 1, "w": 2, "h": 2, "colors": ["#00ff00"]}], )"
        R"("art": "a.svg", "svgs": [{"path": "p.svg", "w": 10, "h": 20}], "style": "stock", )"
        R"("texts": [{"text": "T\u00e9", "anchor": "center", "x": 1, "y": 2, "size": 9}], )"
        R"("lines": [{"x1": 1, "y1": 2, "x2": 3, "y2": 4}], "screens": [{"x": 8, "y": 22, )"
        R"("w": 239, "h": 132, "from": [1, 2.5]}]})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->params[0].kind, "button");
    EXPECT_TRUE(p->params[0].momentary);
    EXPECT_EQ(p->params[0].h, 4);
    EXPECT_EQ(p->inputs[0].x, 5);
    EXPECT_EQ(p->outputs[0].h, 12);
    EXPECT_EQ(p->lights[0].first, 4u);
    EXPECT_EQ(p->lights[0].colors, (std::vector<std::string>{"#00ff00"}));
    EXPECT_EQ(p->art, "a.svg");
    EXPECT_EQ(p->svgs[0].path, "p.svg");
    EXPECT_EQ(p->svgs[0].h, 20);
    EXPECT_EQ(p->style, "stock");
    EXPECT_EQ(p->texts[0].text, "T\xC3\xA9");
    EXPECT_EQ(p->texts[0].anchor, "center");
    EXPECT_EQ(p->texts[0].size, 9);
    EXPECT_EQ(p->lines[0].y2, 4);
    EXPECT_EQ(p->screens[0].from, (std::vector<float>{1, 2.5f}));
}

TEST(PanelRead, RecordsMayBeArraysOfTheirValues) {
    // Position stands for the member name: width, height, params, inputs, outputs. Within the
    // param, 1 is the index, then come x 1, y 2, w 3, h 4 and the kind. Lists missing at the end
    // stay empty, but "[255]" lacks the required height.
    const auto p = read_panel(R"([255, 250, [[1, 1, 2, 3, 4, "knob"]], [], [[0, 5, 6, 7, 8]]])");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 255);
    ASSERT_EQ(p->params.size(), 1u);
    EXPECT_EQ(p->params[0].kind, "knob");
    EXPECT_EQ(p->params[0].w, 3);
    ASSERT_EQ(p->outputs.size(), 1u);
    EXPECT_EQ(p->outputs[0].y, 6);
    EXPECT_FALSE(read_panel("[255]"));
}

TEST(PanelRead, TakesTheTextUpToItsNulAndReplacesBrokenUtf8) {
    // The pieces are joined as std::string because a plain literal would be cut at the NUL. The
    // lone FF byte isn't valid UTF-8 and becomes U+FFFD, which is EF BF BD, instead of failing the
    // panel.
    const std::string text = std::string(R"({"width": 9, "height": 9, "art": "a)") + "\xFF" +
                             R"("})" + std::string(1, '\0') + "garbage";
    const auto p = read_panel(text);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->art, "a\xEF\xBF\xBD");
}

TEST(PanelRead, NumbersBeyondTheFloatRangeAreInfinite) {
    // Uses read_panel alone, since the check would refuse an infinite size. 1e40 is too large for
    // a float and 1e999 even for a double, yet both read as infinity. Numbers too small become
    // zero and keep their sign.
    const auto p = read_panel(R"({"width": 1e40, "height": -1e999, "lines": [{"x1": 1e-50, )"
                              R"("y1": -1e-50, "x2": 3.4028235e38, "y2": 0}]})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, INFINITY);
    EXPECT_EQ(p->height, -INFINITY);
    EXPECT_EQ(p->lines[0].x1, 0);
    EXPECT_TRUE(std::signbit(p->lines[0].y1));
    EXPECT_EQ(p->lines[0].x2, 3.4028235e38f);
}

TEST(PanelCheck, PanelSizeMustBeFiniteFromOneToBelowOneHundredThousand) {
    // The lower limit is included and the upper one isn't. 99999.99 is rounded when stored as a
    // float but still lies below 100000.
    const struct {
        const char* size;
        bool kept;
    } cases[] = {
        {R"("width": 0.5, "height": 10)", false},    {R"("width": 10, "height": 100000)", false},
        {R"("width": 1, "height": 99999.99)", true}, {R"("width": 1e40, "height": 10)", false},
        {R"("width": -5, "height": 10)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_checked(std::string("{") + c.size + "}").has_value(), c.kept) << c.size;
}

TEST(PanelCheck, EntriesOutOfRangeAreRemovedAlone) {
    // Two of the six params stay: the one at x -50 with width 0, and the one at y 99999.99.
    // Negative positions and zero sizes are fine there, negative sizes aren't. A screen is
    // stricter and goes at width 0. Lights may start at up to 1023, and 1e39 has become infinite
    // by the time the line is checked.
    const auto p = read_checked(
        R"({"width": 255, "height": 250, "params": [)"
        R"({"index": 3, "x": 1, "y": 1, "w": 1, "h": 1}, )"
        R"({"index": 0, "x": 1, "y": 1, "w": -1, "h": 1}, )"
        R"({"index": 1, "x": -50, "y": 1, "w": 0, "h": 1}, )"
        R"({"index": 2, "x": 1e40, "y": 1, "w": 1, "h": 1}, )"
        R"({"index": 2, "x": 1, "y": 99999.99, "w": 1, "h": 1}, )"
        R"({"index": 1, "x": 1, "y": -100000, "w": 1, "h": 1}], )"
        R"("inputs": [{"index": 2, "x": 1, "y": 1, "w": 1, "h": 1}, )"
        R"({"index": 1, "x": 1, "y": 1, "w": 1, "h": 1}], )"
        R"("outputs": [{"index": 0, "x": 1, "y": 1, "w": 1, "h": 1}, )"
        R"({"index": 1, "x": 1, "y": 1, "w": 1, "h": 1}], )"
        R"("lights": [{"first": 1023, "x": 1, "y": 1, "w": 1, "h": 1}, )"
        R"({"first": 1024, "x": 1, "y": 1, "w": 1, "h": 1}, )"
        R"({"first": 0, "x": 1, "y": 1, "w": 1, "h": -2}], )"
        R"("lines": [{"x1": 1, "y1": 1, "x2": 1, "y2": 1e39}, {"x1": 0, "y1": 0, "x2": 0, "y2": 0}], )"
        R"("screens": [{"x": 1, "y": 1, "w": 0, "h": 1}, {"x": 1, "y": 1, "w": 5, "h": 5}]})");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->params.size(), 2u);
    EXPECT_EQ(p->params[0].x, -50);
    EXPECT_EQ(p->params[1].y, 99999.99f);
    ASSERT_EQ(p->inputs.size(), 1u);
    EXPECT_EQ(p->inputs[0].index, 1u);
    ASSERT_EQ(p->outputs.size(), 1u);
    ASSERT_EQ(p->lights.size(), 1u);
    EXPECT_EQ(p->lights[0].first, 1023u);
    ASSERT_EQ(p->lines.size(), 1u);
    ASSERT_EQ(p->screens.size(), 1u);
    EXPECT_EQ(p->screens[0].w, 5);
}

TEST(PanelCheck, TextsAreShortAndTextsLinesAndScreensAreCapped) {
    std::string sixty_four, sixty_five;
    // The limit counts characters, not bytes: 64 of these take 128 bytes and pass. One more
    // character removes the text entirely; it isn't shortened.
    for (int i = 0; i < 64; ++i)
        sixty_four += "\xC3\xA9";
    sixty_five = sixty_four + "x";
    const auto p = read_checked(
        R"({"width": 255, "height": 250, "texts": [{"text": ")" + sixty_four +
        R"(", "x": 1, "y": 1}, {"text": ")" + sixty_five + R"(", "x": 1, "y": 1}, )" +
        R"({"text": "neg", "x": 1, "y": 1, "size": -3}, {"text": "big", "x": 1, "y": 1, )" +
        R"("size": 100000}]})");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->texts.size(), 2u);
    EXPECT_EQ(p->texts[0].text, sixty_four);
    // No size was given for this text, and that reads as 0. The -3 below is kept as it is, while
    // 100000 is out of range and takes its text with it.
    EXPECT_EQ(p->texts[0].size, 0);
    EXPECT_EQ(p->texts[1].size, -3);

    // Lists over the cap are cut to it and the panel is kept: 600 texts and 600 lines become 512,
    // 20 screens become 16.
    const auto many =
        read_checked(R"({"width": 255, "height": 250, "texts": [)" +
                     repeat(R"({"text": "t", "x": 1, "y": 1})", 600) + R"(], "lines": [)" +
                     repeat(R"({"x1": 1, "y1": 1, "x2": 2, "y2": 2})", 600) + R"(], "screens": [)" +
                     repeat(R"({"x": 1, "y": 1, "w": 2, "h": 2})", 20) + "]}");
    ASSERT_TRUE(many);
    EXPECT_EQ(many->texts.size(), 512u);
    EXPECT_EQ(many->lines.size(), 512u);
    EXPECT_EQ(many->screens.size(), 16u);
}

TEST(PanelRoundTrip, WhatTheSdkWritesReadsBackToTheSamePlaces) {
    for (bool stock : {false, true}) {
        kelvane_module::panel::Panel sdk(510, 300, stock);
        // The indexes stay within counts, so the check removes nothing and both sides can be
        // compared entry by entry. Quotes in a label and a tab in a text need escaping in the
        // JSON.
        sdk.knob(0, 32, 178, 22).label("Freq").selector(2, 178, 176, 40).label("Mode");
        sdk.input(0, 26, 230).label("In \"L\"").input(1, 46.3f, 230.7f).output(0, 480, 230);
        sdk.light(5, {"#6dd68e", "#ff0000"}, 100, 40, 6.5f).text("Tab\there", false, 3, 4, 9);
        sdk.line(0.1f, 0.2f, 509.9f, 0.2f).screen(8, 22, 239, 132);
        sdk.knob(1, 0, 0, NAN); // written as 0

        const auto p = read_checked(sdk.to_json());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, 510);
        EXPECT_EQ(p->height, 300);
        ASSERT_EQ(p->params.size(), sdk.params.size());
        // Floats are compared for exact equality, so the SDK has to write enough digits for a
        // value such as 46.3f to read back as the same float.
        for (std::size_t i = 0; i < sdk.params.size(); ++i) {
            const auto& a = sdk.params[i];
            const auto& b = p->params[i];
            EXPECT_EQ(b.index, a.index);
            EXPECT_EQ(b.kind, a.kind);
            // JSON has no NaN, and NaN doesn't equal even itself, so this knob is compared with 0
            // in all four places. Its zero width passes the check, which keeps the later indexes
            // in step.
            const bool written_as_zero = std::isnan(a.w);
            EXPECT_EQ(b.x, written_as_zero ? 0 : a.x);
            EXPECT_EQ(b.y, written_as_zero ? 0 : a.y);
            EXPECT_EQ(b.w, written_as_zero ? 0 : a.w);
            EXPECT_EQ(b.h, written_as_zero ? 0 : a.h);
        }
        // Pairs of pointers let inputs and outputs share one set of checks without copying the
        // lists; ours is the SDK's side, theirs is what the host read.
        for (auto [ours, theirs] :
             {std::pair{&sdk.inputs, &p->inputs}, std::pair{&sdk.outputs, &p->outputs}}) {
            ASSERT_EQ(theirs->size(), ours->size());
            for (std::size_t i = 0; i < ours->size(); ++i) {
                EXPECT_EQ((*theirs)[i].index, (*ours)[i].index);
                EXPECT_EQ((*theirs)[i].x, (*ours)[i].x);
                EXPECT_EQ((*theirs)[i].y, (*ours)[i].y);
                EXPECT_EQ((*theirs)[i].w, (*ours)[i].w);
                EXPECT_EQ((*theirs)[i].h, (*ours)[i].h);
            }
        }
        ASSERT_EQ(p->lights.size(), 1u);
        EXPECT_EQ(p->lights[0].first, 5u);
        EXPECT_EQ(p->lights[0].x, sdk.lights[0].x);
        EXPECT_EQ(p->lights[0].colors, sdk.lights[0].colors);
        // Without the stock look the texts, lines and screens added above aren't written, so
        // nothing is left to compare.
        if (!stock) {
            EXPECT_EQ(p->style, "");
            EXPECT_TRUE(p->texts.empty() && p->lines.empty() && p->screens.empty());
            continue;
        }
        EXPECT_EQ(p->style, "stock");
        ASSERT_EQ(p->texts.size(), sdk.texts.size());
        for (std::size_t i = 0; i < sdk.texts.size(); ++i) {
            EXPECT_EQ(p->texts[i].text, sdk.texts[i].text);
            // The SDK holds a flag where the host holds a word, and an uncentred text reads back
            // with an empty anchor.
            EXPECT_EQ(p->texts[i].anchor, sdk.texts[i].centred ? "center" : "");
            EXPECT_EQ(p->texts[i].x, sdk.texts[i].x);
            EXPECT_EQ(p->texts[i].y, sdk.texts[i].y);
            EXPECT_EQ(p->texts[i].size, sdk.texts[i].size);
        }
        ASSERT_EQ(p->lines.size(), 1u);
        EXPECT_EQ(p->lines[0].x1, 0.1f);
        EXPECT_EQ(p->lines[0].x2, 509.9f);
        ASSERT_EQ(p->screens.size(), 1u);
        EXPECT_EQ(p->screens[0].h, 132);
    }
}

} // namespace
} // namespace native_host
