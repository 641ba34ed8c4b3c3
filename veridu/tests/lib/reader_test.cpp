/*
 * Checks how SVG text becomes a tree, and the text helpers for entities, numbers, lengths and
 * whitespace. The first tests pass markup to document and inspect the resulting size, transform
 * and nodes, or the error string. The later ones call the helpers directly, with edge cases that
 * are hard to isolate in a whole document. Most of the accepted markup is malformed by strict XML
 * rules, so these cases fix how lenient the reader is.
 */
#include "veridu/svg.hpp"
#include "veridu/text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace veridu {
namespace {

// The scales come from divisions, so exact equality would be too strict. The offsets e and f get a
// wider tolerance because they are larger numbers with a larger rounding error.
void expect_affine(const Affine& got, Affine want) {
    EXPECT_NEAR(got.a, want.a, 1e-5);
    EXPECT_NEAR(got.b, want.b, 1e-5);
    EXPECT_NEAR(got.c, want.c, 1e-5);
    EXPECT_NEAR(got.d, want.d, 1e-5);
    EXPECT_NEAR(got.e, want.e, 1e-4);
    EXPECT_NEAR(got.f, want.f, 1e-4);
}

TEST(Reader, SizesAndTransforms) {
    struct Case {
        const char* text;
        float width, height;
        Affine transform;
    };
    // A missing side follows the viewBox's proportions: width 200 with a box of 100 x 50 gives 200
    // * 50 / 100 = 100. Without a usable viewBox, or for a negative length, it is 100. Fitting a
    // 200 x 100 box into 100 x 100 takes the smaller scale, 0.5, and leaves 50 spare rows: the
    // default puts 25 above, yMax all 50. With slice the larger scale, 1, is used. For the box at
    // 10, 20 the y offset is -20 + 50 / 2 = 5.
    const Case cases[] = {
        {"<svg><rect/></svg>", 100, 100, {}},
        {"<svg width='200' viewBox='0 0 100 50'>", 200, 100, {2, 0, 0, 2, 0, 0}},
        {"<svg height='100' viewBox='0 0 100 50'>", 200, 100, {2, 0, 0, 2, 0, 0}},
        {"<svg width='100' height='100' viewBox='0 0 200 100'>", 100, 100, {0.5, 0, 0, 0.5, 0, 25}},
        {"<svg width='100' height='100' viewBox='0 0 200 100' preserveAspectRatio='xMinYMin "
         "slice'>",
         100,
         100,
         {1, 0, 0, 1, 0, 0}},
        {"<svg width='100' height='100' viewBox='0 0 200 100' preserveAspectRatio=' none '>",
         100,
         100,
         {0.5, 0, 0, 1, 0, 0}},
        {"<svg width='100' height='100' viewBox='0 0 200 100' preserveAspectRatio='xMaxYMax'>",
         100,
         100,
         {0.5, 0, 0, 0.5, 0, 50}},
        {"<svg width='100' height='100' viewBox='10 20 100 50' preserveAspectRatio='xMinYMid'>",
         100,
         100,
         {1, 0, 0, 1, -10, 5}},
        {"<svg viewBox='0 0 30 40'/>", 30, 40, {}},
        {"<svg viewBox='0 0 30'/>", 100, 100, {}},
        {"<svg viewBox='0 0 0 40' width='20'/>", 20, 100, {}},
        {"<svg width='2em' height='1in'/>", 32, 75, {}},
        {"<svg width='50%' height='-3'/>", 50, 100, {}},
        {"<svg width='10 mm' height='12pt'/>", 10 * 75 / 25.4f, 12.5f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto svg = document(c.text);
        ASSERT_TRUE(svg.ok()) << svg.error();
        EXPECT_FLOAT_EQ(svg->width, c.width);
        EXPECT_FLOAT_EQ(svg->height, c.height);
        expect_affine(svg->transform, c.transform);
    }
}

TEST(Reader, Errors) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Errors name the tag without its prefix, so x:svg is reported as svg. A tag that ends after
    // an equals sign counts as unquoted, one that ends inside a value as an unclosed attribute,
    // and one that ends elsewhere as an unclosed tag. An svg inside a g or inside an unclosed
    // comment isn't accepted as the root.
    const Case cases[] = {
        {"</g><svg/>", "an end tag without its start"},
        {"<svg a=b>", "an attribute of <svg> isn't quoted"},
        {"<svg a=", "an attribute of <svg> isn't quoted"},
        {"<svg a='b>", "an attribute of <svg> isn't closed"},
        {"<svg", "the tag <svg> isn't closed"},
        {"<x:svg b='1' ", "the tag <svg> isn't closed"},
        {"<svg></svg", "an end tag isn't closed"},
        {"<g/>", "it has no <svg> element"},
        {"<!-- <svg/>", "it has no <svg> element"},
        {"<g><svg/></g>", "it has no <svg> element"},
        {"", "it has no <svg> element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto svg = document(c.text);
        ASSERT_FALSE(svg.ok());
        EXPECT_EQ(svg.error(), c.error);
    }
}

TEST(Reader, Tree) {
    // The doctype holds a quoted > that must not end it early. The root's svg: prefix is dropped,
    // and g has no end tag, which is not an error.
    auto svg =
        document("<?xml version='1.0'?><!DOCTYPE svg [ <!ENTITY a '>'> ]><!-- c -->"
                 "<svg:svg><g id=\"a'b\" t='say \"hi\"' hidden x='1' /x='2'>A<![CDATA[<&amp;>]]>"
                 "&lt;B<rect/></svg> tail");
    ASSERT_TRUE(svg.ok()) << svg.error();
    ASSERT_EQ(svg->root.children.size(), 1u);
    const Node& g = svg->root.children[0];
    EXPECT_EQ(g.name, "g");
    ASSERT_EQ(g.attributes.size(), 4u);
    EXPECT_EQ(g.attributes[0], (Attribute{"id", "a'b"}));
    EXPECT_EQ(g.attributes[1], (Attribute{"t", "say \"hi\""}));
    // A word without a value isn't an attribute of its own: it joins the next name, space
    // included. In the following attribute the stray slash is skipped.
    EXPECT_EQ(g.attributes[2], (Attribute{"hidden x", "1"}));
    EXPECT_EQ(g.attributes[3], (Attribute{"x", "2"}));
    // CDATA is taken literally, so its &amp; stays, while the &lt; after it is decoded. The pieces
    // around the CDATA join into one text.
    EXPECT_EQ(g.text, "A<&amp;><B");
    ASSERT_EQ(g.children.size(), 1u);
    EXPECT_EQ(g.children[0].name, "rect");
}

TEST(Reader, SkippedMarkup) {
    struct Case {
        const char* text;
        const char* root_text;
        std::size_t children;
    };
    // The shortest forms, <!--> and <?>, are complete in themselves. An unclosed CDATA keeps its
    // text up to the end of the input, whereas an unclosed comment swallows the rest, here the
    // rect. Entities are decoded once, so &amp;amp; gives &amp; and not a bare ampersand.
    const Case cases[] = {
        {"<!--><svg>a</svg>", "a", 0},
        {"<?><svg>a<?x ?>b</svg>", "ab", 0},
        {"<!DOCTYPE svg [<!ENTITY x '<svg>'>]><svg><g/></svg>", "", 1},
        {"<svg>a<![CDATA[b", "ab", 0},
        {"<svg>a<![CDATA[", "a", 0},
        {"<svg><g></svg>", "", 1},
        {"<svg><g/><!-- <rect/>", "", 1},
        {"<svg/ ><svg><g/></svg>", "", 1}, // "/ " is no "/>": the second svg is inside
        {"<svg a = \n 'x' b=\"'\">&amp;amp;</svg>", "&amp;", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto svg = document(c.text);
        ASSERT_TRUE(svg.ok()) << svg.error();
        EXPECT_EQ(svg->root.text, c.root_text);
        EXPECT_EQ(svg->root.children.size(), c.children);
    }
    auto quoted = document("<svg a = \n 'x' b=\"'\"/>");
    EXPECT_EQ(quoted->root.attributes, (std::vector<Attribute>{{"a", "x"}, {"b", "'"}}));
    // Bare words before and after attributes, in one tag and the next.
    auto bare = document("<svg p q r='1' s><g t u='2' v/><g w/></svg>");
    ASSERT_TRUE(bare.ok()) << bare.error();
    // The words before r join its name, but the trailing s is dropped. It must not leak into the
    // next tag either, whose attribute is "t u" and not "s t u".
    EXPECT_EQ(bare->root.attributes, (std::vector<Attribute>{{"p q r", "1"}}));
    ASSERT_EQ(bare->root.children.size(), 2u);
    EXPECT_EQ(bare->root.children[0].attributes, (std::vector<Attribute>{{"t u", "2"}}));
    EXPECT_TRUE(bare->root.children[1].attributes.empty());
}

TEST(Reader, DeepNestingNeedsNoRecursion) {
    std::string text = "<svg>";
    for (int i = 0; i < 100000; ++i)
        text += "<g>";
    auto svg = document(text);
    ASSERT_TRUE(svg.ok());
    // Copying the tree and destroying both trees at the end of the test also pass through all
    // 100000 levels, so they are tested along with the reading.
    Node copy = svg->root;
    int depth = 0;
    // Walks in a loop for the same reason. It counts steps from the root to the innermost group,
    // one per g.
    for (const Node* n = &copy; !n->children.empty(); n = &n->children[0])
        ++depth;
    EXPECT_EQ(depth, 100000);
}

TEST(Text, Unescaped) {
    // What can't be decoded stays as written: unknown names, and surrogates such as D800, which
    // are not characters by themselves.
    EXPECT_EQ(unescaped("&lt;&#65;&#x42;&amp;&bogus;&#xD800;"), "<AB&&bogus;&#xD800;");
    EXPECT_EQ(unescaped("&copy;"), "&copy;");
    // A plus sign before the digits is accepted. 10FFFF is the last code point and takes four
    // UTF-8 bytes; the next value is left alone.
    EXPECT_EQ(unescaped("&#+66;&#X10FFFF;&#x110000;"), "B\xF4\x8F\xBF\xBF&#x110000;");
    EXPECT_EQ(unescaped("&#x0000041;"), "A"); // nine bytes between & and ;
    // Ten bytes between & and ; are one too many, although the value would again be 65.
    EXPECT_EQ(unescaped("&#x00000041;"), "&#x00000041;");
    EXPECT_EQ(unescaped("&#;&#x;&quot;&apos;&gt"), "&#;&#x;\"'&gt");
    EXPECT_EQ(unescaped(std::string_view("&#0;", 4)), std::string(1, '\0'));
}

TEST(Text, Numbers) {
    // Numbers need no separator: a sign or a second decimal point starts a new one, so "0.5.5"
    // gives 0.5 twice. Letters between numbers are skipped.
    EXPECT_EQ(numbers("M10,20L-3.5e2-4"), (std::vector<float>{10, 20, -350, -4}));
    EXPECT_EQ(numbers("1-2 0.5.5 10px"), (std::vector<float>{1, -2, 0.5, 0.5, 10}));
    EXPECT_EQ(number_end("1.", 0), 2u);
    // An exponent without digits isn't part of the number, so the end falls before the e. This
    // keeps a unit such as em intact after a number.
    EXPECT_EQ(number_end("1e", 0), 1u);
    EXPECT_EQ(number_end("1e+", 0), 1u);
    EXPECT_EQ(number_end("+.5e-3x", 0), 6u);
    EXPECT_EQ(number_end(".", 0), std::nullopt);
    EXPECT_EQ(number_end("-x", 0), std::nullopt);
    // Too large a value becomes infinity instead of being dropped, and too small a one becomes
    // zero, so later values keep their places in the list.
    EXPECT_TRUE(std::isinf(numbers("1e39")[0]));
    EXPECT_TRUE(std::isinf(numbers("-1e400")[0]));
    EXPECT_EQ(numbers("1e-400")[0], 0.0f);
    // Unlike numbers, this takes the whole text as one number: whitespace around it is fine,
    // trailing characters give nullopt.
    EXPECT_EQ(number(" 2.5 "), 2.5f);
    EXPECT_EQ(number("2.5x"), std::nullopt);
}

TEST(Text, Lengths) {
    struct Case {
        const char* text;
        std::optional<float> px;
    };
    // Percentages are taken of 50 and em of 12, the two values passed in below; ex is 0.52 em. An
    // inch is 75 pixels, so 72pt, 6pc and 25.4mm all give 75. An unknown unit is ignored and the
    // number kept. Units are case-sensitive, so 3IN is 3 and not 225.
    const Case cases[] = {
        {"10", 10},
        {"10px", 10},
        {"50%", 25},
        {"72pt", 75},
        {"6pc", 75},
        {"25.4mm", 75},
        {"2.54cm", 75},
        {"1in", 75},
        {"2em", 24},
        {"1ex", 12 * 0.52f},
        {"\u00a03 in\u3000", 225},
        {"7furlong", 7},
        {"in", std::nullopt},
        {"", std::nullopt},
        {"3IN", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto l = length(c.text, 50, 12);
        // Stops the test on a mismatch, so the comparison below never reads an expected value that
        // isn't there.
        ASSERT_EQ(l.has_value(), c.px.has_value());
        if (l) {
            EXPECT_NEAR(*l, *c.px, 1e-4);
        }
    }
}

TEST(Text, Whitespace) {
    // Unicode spaces are removed at both ends, but the space between the words stays.
    EXPECT_EQ(trimmed("\u2028 \t a b \u00a0\u205f"), "a b");
    EXPECT_EQ(trimmed("\u200b"), "\u200b"); // zero width space is not whitespace
    // U+3000 and the control character U+0085 separate words like a plain space, and the spaces at
    // the ends give no empty words.
    EXPECT_EQ(words_of(" a\u3000b\u0085c "), (std::vector<std::string_view>{"a", "b", "c"}));
}

} // namespace
} // namespace veridu
