/*
 * Feeds small SVG strings to the panel functions and checks what they find or paint: a background
 * colour, text labels, colour fields, gradients and pixels. The markup goes either straight to a
 * function that takes the whole text, such as background, labels, fields or render_sized, or first
 * through document, whose tree then feeds drawn or collect. Results arrive in a wrapper that holds
 * either a value or an error string. Pixels are read from a row-major byte array with four bytes
 * per pixel, alpha last, so byte 3 tells whether the first pixel is painted.
 */
#include "veridu/panel.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace veridu {
namespace {

// #202020 as floats: hex 20 is 32. The tests compare it with EXPECT_EQ, so it has to come from the
// same division by 255 as the parsed colour; a rounded decimal could differ in the last bit.
const Rgba dark{32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1};

// Wraps the body in a 100 x 50 canvas, the size that the full-size rects of these tests match. A
// reading error also comes back as nullopt, but it fails the EXPECT first, so a case that wants
// nullopt can't pass because its markup was broken.
std::optional<Rgba> background_of(const std::string& body, const char* root = "") {
    auto found =
        background("<svg width='100' height='50' " + std::string(root) + ">" + body + "</svg>");
    EXPECT_TRUE(found.ok());
    return found.ok() ? *found : std::nullopt;
}

TEST(Background, ShapeSearch) {
    struct Case {
        std::string body;
        std::optional<Rgba> want;
    };
    // The shape that qualifies by itself. Cases put it after a shape that must be passed over, or
    // inside a container that must hide it or let it through.
    const std::string full = "<rect width='100' height='50' fill='#202020'/>";
    // The cases bracket two limits. A rect over 79 of the 100 columns is passed over, while one
    // reaching past every edge counts. An opacity of 0.4 is too faint, while the alpha of
    // #20202080, 128 / 255 or about 0.502, is enough and is kept in the result. Plain groups are
    // searched; defs, clipPath and undisplayed groups are not, and a gradient fill gives no
    // background.
    const Case cases[] = {
        {full, dark},
        {"<rect width='100' height='50' fill='#202020' fill-opacity='0.4'/>", std::nullopt},
        {"<rect width='79' height='50' fill='#fff'/>" + full, dark},
        {"<g display='none'>" + full + "</g>", std::nullopt},
        {"<defs>" + full + "</defs>", std::nullopt},
        {"<clipPath>" + full + "</clipPath>", std::nullopt},
        {"<linearGradient id='g'/><rect width='100' height='50' fill='url(#g)'/>", std::nullopt},
        {"<rect x='-50' y='-50' width='300' height='300' fill='#202020'/>", dark},
        {"<g><g>" + full + "</g></g>", dark},
        {"<rect width='100' height='50' fill='#20202080'/>",
         Rgba{dark.r, dark.g, dark.b, 128 / 255.0f}},
        {"<rect width='100' height='50' fill='#fff' visibility='hidden'/>" + full, dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(background_of(c.body), c.want);
    }
    // Markup that can't be read gives the reader's error, which differs from a readable picture
    // without a background: that one is ok and holds nullopt.
    EXPECT_EQ(background("<svg><rect").error(), "the tag <rect> isn't closed");
}

TEST(Background, NestingBeyondTheLimitIsIgnored) {
    // The groups are left open on purpose, since the reader accepts elements without end tags.
    // That keeps the markup to a repeated start tag.
    std::string deep;
    for (int i = 0; i < 64; ++i)
        deep += "<g>";
    std::string deeper = deep + "<g>";
    const std::string full = "<rect width='100' height='50' fill='#202020'/>";
    // The rect sits one level below its innermost group: depth 64 is searched.
    EXPECT_EQ(background_of(deep + full), dark);
    // One more group puts the same rect at a depth of 65 groups, where it is no longer found. The
    // result is still ok, not an error.
    EXPECT_EQ(background_of(deeper + full), std::nullopt);
}

TEST(Labels, Text) {
    // The svg has no size or viewBox, so one user unit is one pixel and the numbers come back as
    // written. The anchor is a fraction of the text's width, 0.5 for middle. Without a fill the
    // colour is opaque black, and with nothing drawn behind it there is no ground.
    auto l = labels("<svg><text x='10' y='20' font-size='12' text-anchor='middle'>A "
                    "<tspan>B</tspan></text></svg>");
    ASSERT_TRUE(l.ok());
    ASSERT_EQ(l->size(), 1u);
    const Label& a = (*l)[0];
    EXPECT_EQ(a.text, "A B");
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 20);
    EXPECT_EQ(a.size, 12);
    EXPECT_EQ(a.anchor, 0.5f);
    EXPECT_FALSE(a.bold);
    EXPECT_EQ(a.color, (Rgba{0, 0, 0, 1}));
    EXPECT_EQ(a.ground, std::nullopt);
}

TEST(Labels, WhatGivesNone) {
    // Text is dropped when its fill is none or a reference, when it sits in defs, or when only
    // whitespace is left, the ideographic space U+3000 included. A hidden group also hides a child
    // that declares itself visible, although CSS would show that child.
    for (const char* body : {"<text fill='none'>a</text>", "<text fill='url(#g)'>a</text>",
                             "<defs><text>a</text></defs>", "<text> \n\u3000 </text>",
                             "<g visibility='hidden'><text visibility='visible'>a</text></g>"}) {
        SCOPED_TRACE(body);
        auto l = labels(std::string("<svg>") + body + "</svg>");
        ASSERT_TRUE(l.ok());
        EXPECT_TRUE(l->empty());
    }
}

TEST(Labels, PlacesSizesAndGrounds) {
    // The viewBox doubles the scale (200 / 100) and the group doubles it again, so lengths inside
    // the group grow by 4. The second text is only under the viewBox's factor of 2.
    auto l = labels("<svg width='200' height='200' viewBox='0 0 100 100'>"
                    "<rect width='100' height='100' fill='#202020'/>"
                    "<g transform='scale(2)'><text x='10 20 30' y='5mm' font-weight='bold' "
                    "fill='#ff0000' fill-opacity='0.5' opacity='0.5'>a<tspan>b<tspan>c</tspan>"
                    "</tspan> d</text></g>"
                    "<text x='150' y='10'>outside</text></svg>");
    ASSERT_TRUE(l.ok());
    ASSERT_EQ(l->size(), 2u);
    const Label& a = (*l)[0];
    EXPECT_EQ(a.text, "a d b c"); // the element's own text first, then its children's
    // Of the list of x positions only the first places the label: 10 * 4 = 40.
    EXPECT_NEAR(a.x, 40, 1e-4);
    // 5mm is 5 * 75 / 25.4, about 14.76 user units at 75 units per inch, then times 4.
    EXPECT_NEAR(a.y, 4 * 5 * 75 / 25.4f, 1e-3);
    // No font size is given, so the default of 16 is scaled: 16 * 4 = 64.
    EXPECT_NEAR(a.size, 64, 1e-4);
    EXPECT_TRUE(a.bold);
    // Fill opacity and element opacity multiply: 0.5 * 0.5.
    EXPECT_NEAR(a.color.a, 0.25f, 1e-6);
    EXPECT_EQ(a.ground, dark);
    // The second text starts at x = 150 * 2 = 300 pixels, past the rect's right edge at 200, so
    // nothing lies under it.
    EXPECT_EQ((*l)[1].ground, std::nullopt);
}

TEST(Labels, NestingBeyondTheLimitIsIgnored) {
    std::string deep;
    for (int i = 0; i < 64; ++i)
        deep += "<g>";
    // The first run of groups is still open when the second starts, so b sits under 129 groups and
    // is dropped, while a under 64 is kept.
    auto found = labels("<svg>" + deep + "<text>a</text>" + deep + "<g><text>b</text></svg>");
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].text, "a");
    // Drawing stops at the same depth.
    auto drawn_deep =
        render_sized("<svg width='4' height='4'>" + deep + "<g><rect width='4' height='4'/></svg>",
                     4, 4, identity_color);
    // With 65 groups around it the rect leaves the first pixel transparent. The next picture has
    // one group fewer and is opaque there, which shows that the depth alone made the difference.
    EXPECT_EQ(drawn_deep->bytes[3], 0);
    auto drawn =
        render_sized("<svg width='4' height='4'>" + deep + "<rect width='4' height='4'/></svg>", 4,
                     4, identity_color);
    EXPECT_EQ(drawn->bytes[3], 255);
}

TEST(Labels, DeepTextNeedsNoRecursion) {
    // The limit of 64 on groups doesn't hold for spans inside a text: b lies 100000 spans down and
    // is still gathered. The empty spans between add no spaces, so a single one separates a and b.
    // A recursive walk of this depth could exhaust the stack.
    std::string text = "<svg><text>a";
    for (int i = 0; i < 100000; ++i)
        text += "<tspan>";
    auto l = labels(text + "b");
    ASSERT_TRUE(l.ok());
    ASSERT_EQ(l->size(), 1u);
    EXPECT_EQ((*l)[0].text, "a b");
}

TEST(Fields, Recording) {
    // Only the first and last rects become fields. The 10 x 1.6 one is too thin while 10 x 2 is
    // kept, the 2.5 x 2.5 one is dropped although both its sides exceed 2, and the opacity of 0.4
    // rules out another. Index 1 is therefore the red rect, which shows that dropped rects leave
    // no gap in the list.
    auto f = fields("<svg width='100.2' height='40'><rect width='100' height='40' fill='#202020'/>"
                    "<rect width='2.5' height='2.5' fill='#fff'/>"
                    "<rect x='10' width='10' height='10' fill='#fff' fill-opacity='0.4'/>"
                    "<rect x='30' width='10' height='1.6' fill='#fff'/>"
                    "<rect x='50' width='10' height='2' fill='#f00'/></svg>");
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f->size(), 2u);
    EXPECT_EQ((*f)[0].x1, 100);
    EXPECT_EQ((*f)[0].color, dark);
    EXPECT_EQ((*f)[1].color, (Rgba{1, 0, 0, 1}));

    // The size limit is applied to the document's own size here, even though it contains nothing
    // to draw.
    auto big = fields("<svg width='9000' height='10'/>");
    EXPECT_EQ(big.error(), "it would be 9000 \u00d7 10 pixels");
}

TEST(RenderSized, SizesAndErrors) {
    // A requested size of zero is raised to one pixel on each side, so there is a picture to
    // return.
    auto tiny = render_sized("<svg/>", 0, 0, identity_color);
    ASSERT_TRUE(tiny.ok());
    EXPECT_EQ(tiny->width, 1u);
    EXPECT_EQ(tiny->height, 1u);
    // This document would be 100 x 100 by default, so the error shows that the requested size is
    // what gets checked.
    auto wide = render_sized("<svg/>", 9000, 10, identity_color);
    EXPECT_EQ(wide.error(), "it would be 9000 \u00d7 10 pixels");
    EXPECT_EQ(render_sized("<g/>", 1, 1, identity_color).error(), "it has no <svg> element");

    // Art 100 x 50 at 200 x 200: a rect covering its left half covers the
    // picture's left half.
    auto stretched = render_sized("<svg width='100' height='50'><rect width='50' height='50' "
                                  "fill='#fff'/></svg>",
                                  200, 200, identity_color);
    // The axes scale separately, x by 2 and y by 4. Were the proportions kept, the art would be
    // 200 x 100 and the bottom row, sampled at (99, 199), would be empty. Column 100 is the first
    // one right of the rect.
    ASSERT_TRUE(stretched.ok());
    auto alpha = [&](int x, int y) { return stretched->bytes[(y * 200 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(99, 199), 255);
    EXPECT_EQ(alpha(100, 0), 0);
}

// Colours seen by the colour map, with their contexts.
struct Seen {
    std::vector<std::pair<Rgba, PaintContext>> calls;
    // The returned function holds a pointer to this object, so the object must outlive it and stay
    // in place. Everything maps to green with the alpha kept, a colour the test's markup doesn't
    // use, so mapped and declared colours can't be confused.
    ColorMap map() {
        return [this](Rgba c, const PaintContext& p) {
            calls.emplace_back(c, p);
            return Rgba{0, 1, 0, c.a};
        };
    }
};

TEST(Renderer, ColourMapAndContext) {
    Seen seen;
    auto svg = document("<svg width='100' height='100'>"
                        "<rect width='100' height='100' fill='#202020'/>"
                        "<rect x='40' y='40' width='20' height='20' fill='#fff' stroke='#f00'/>"
                        "</svg>");
    ASSERT_TRUE(svg.ok());
    auto d = drawn(*svg, 100, 100, seen.map(), 1, 1);
    ASSERT_TRUE(d.ok());
    // Calls follow paint order: the large rect's fill, the small rect's fill, then its stroke.
    ASSERT_EQ(seen.calls.size(), 3u);
    EXPECT_EQ(seen.calls[0].second.ground, std::nullopt);
    EXPECT_TRUE(seen.calls[0].second.recorded);
    // The ground is the large rect's declared colour, not the green painted for it. A map that
    // compares a colour with its ground thus sees both as the document wrote them.
    EXPECT_EQ(seen.calls[1].second.ground, dark);
    EXPECT_TRUE(seen.calls[1].second.recorded);
    EXPECT_EQ(seen.calls[2].first, (Rgba{1, 0, 0, 1}));
    // A stroke passes through the map but isn't recorded as a field, which is why there are three
    // calls and two fields.
    EXPECT_FALSE(seen.calls[2].second.recorded);
    // The mapped colour is what is painted; the fields keep the colour as declared.
    EXPECT_EQ(d->picture.bytes[1], 255);
    ASSERT_EQ(d->fields.size(), 2u);
    EXPECT_EQ(d->fields[1].color, (Rgba{1, 1, 1, 1}));
}

TEST(Renderer, WhatIsNotDrawn) {
    struct Case {
        const char* body;
        bool painted;
    };
    // 1e39 is beyond the float range and becomes infinity. In a transform or a stroke width that
    // stops the shape from being painted, but one such point in a path still leaves something
    // painted. A reference to a missing gradient paints nothing; it doesn't fall back to black.
    const Case cases[] = {
        {"<rect width='10' height='10'/>", true},
        {"<rect width='10' height='10'><rect width='10' height='10' fill='red'/></rect>", true},
        {"<g display='none'><rect width='10' height='10'/></g>", false},
        {"<g visibility='hidden'><rect width='10' height='10' visibility='visible'/></g>", false},
        {"<symbol><rect width='10' height='10'/></symbol>", false},
        {"<rect width='10'><rect width='10' height='10'/></rect>", true},
        {"<rect width='10' height='10' fill='url(#missing)'/>", false},
        {"<rect width='10' height='10' transform='scale(1e39)'/>", false},
        {"<path d='M0 0 L 1e39 0 L 10 10 L 0 10 Z'/>", true},
        {"<rect width='10' height='10' fill='none' stroke='#000' stroke-width='1e39'/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto p = render_sized(std::string("<svg width='10' height='10'>") + c.body + "</svg>", 10,
                              10, identity_color);
        ASSERT_TRUE(p.ok());
        bool any = false;
        // Scans alpha only, so it tells that something was painted but not which shape. The nested
        // rects need the colour check below for that.
        for (std::size_t i = 3; i < p->bytes.size(); i += 4)
            any = any || p->bytes[i] != 0;
        EXPECT_EQ(any, c.painted);
    }
    // The inner rect of a rect is never drawn: only black shows.
    auto nested = render_sized("<svg width='10' height='10'><rect width='10' height='10'><rect "
                               "width='10' height='10' fill='red'/></rect></svg>",
                               10, 10, identity_color);
    EXPECT_EQ(nested->bytes[0], 0);
    // A transform on the root has no effect.
    auto moved = render_sized("<svg width='10' height='10' transform='translate(5)'><rect "
                              "width='5' height='10'/></svg>",
                              10, 10, identity_color);
    EXPECT_EQ(moved->bytes[3], 255);
    // Had the translation by 5 applied, the rect would cover columns 5 to 9: pixel 0 would be
    // empty and pixel 6 filled.
    EXPECT_EQ(moved->bytes[4 * 6 + 3], 0);
}

TEST(Gradients, TableAndReferences) {
    auto svg = document(
        "<svg><style>.s{stop-color:#00f}</style>"
        "<linearGradient id='a' href='#b' x1='0.5'/>"
        "<radialGradient id='b' xlink:href='##c' gradientUnits='userSpaceOnUse' cx='3'>"
        "<stop offset='0.2' stop-color='red'/><stop offset='0.1' class='s' stop-opacity='50%'/>"
        "<stop offset='50%' stop-color='bad' stop-opacity='x'/></radialGradient>"
        "<linearGradient id='c' x2='7' gradientTransform='scale(2)'/>"
        "<linearGradient id='loop1' href='#loop2'/><linearGradient id='loop2' href='#loop1'/>"
        "</svg>");
    ASSERT_TRUE(svg.ok());
    Rules rules;
    std::vector<const Node*> list;
    // Must run before gradient_of, which needs the style rules to colour the stop of class s. The
    // list holds pointers into the tree, so svg has to stay alive while it is used.
    collect(svg->root, rules, list);
    Gradients table;
    for (const Node* g : list)
        table[*g->attribute("id")] = gradient_of(*g, rules);

    const Gradient& b = table["b"];
    ASSERT_EQ(b.stops.size(), 3u);
    // Offsets may not go down: the declared 0.1 is raised to the 0.2 before it.
    EXPECT_EQ(b.stops[1].offset, 0.2f);
    EXPECT_EQ(b.stops[1].color, (Rgba{0, 0, 1, 0.5f}));
    EXPECT_EQ(b.stops[2].offset, 0.5f);
    // An unreadable stop colour becomes black and an unreadable opacity becomes 1; the stop itself
    // is kept.
    EXPECT_EQ(b.stops[2].color, (Rgba{0, 0, 0, 1}));
    EXPECT_EQ(b.href, "c");

    // The chain runs from a to b to c. Each property comes from the nearest gradient that declares
    // it: stops and units from b, the transform from c.
    auto a = resolved("a", table);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->stops.size(), 3u);      // from b
    EXPECT_EQ(a->coordinates[0], "0.5"); // its own
    EXPECT_EQ(a->coordinates[2], "7");   // from c, both linear; b's cx is not taken
    EXPECT_EQ(a->units, Units::UserSpaceOnUse);
    EXPECT_EQ(a->gradient_transform, (Affine{2, 0, 0, 2, 0, 0}));
    // References in a circle end the walk and still give a gradient, only without stops. An
    // unknown id gives nullopt instead.
    EXPECT_FALSE(resolved("loop1", table)->stops.size());
    EXPECT_EQ(resolved("none", table), std::nullopt);
    // A plain average over the three stops, in which only the second has blue. Weighting by alpha
    // would give 0.5 / 2.5 = 0.2.
    EXPECT_NEAR(mean_color(b).b, 1 / 3.0f, 1e-6);
}

TEST(Gradients, Painting) {
    struct Case {
        const char* body;
        int x, y;
        std::array<int, 4> rgba; // within 2
    };
    // In the first case pixel 49 has its centre at 49.5 of 100, so the grey is about 0.495 * 255 =
    // 126, within the tolerance of 125. A single stop paints evenly, a transform that can't be
    // inverted paints nothing, and beyond the radius of 50 the last stop continues.
    const Case cases[] = {
        // Defined after use works; a zero-height box paints the last stop.
        {"<rect width='100' height='10' fill='url(#g)'/><linearGradient id='g'><stop "
         "stop-color='#000'/><stop offset='1' stop-color='#fff'/></linearGradient>",
         49,
         5,
         {125, 125, 125, 255}},
        {"<linearGradient id='g'><stop stop-color='#000'/><stop offset='1' stop-color='#0f0'/>"
         "</linearGradient><line x1='0' y1='5' x2='100' y2='5' stroke='url(#g)' stroke-width='4'/>",
         10,
         5,
         {0, 255, 0, 255}},
        {"<linearGradient id='g'><stop stop-color='#f00'/></linearGradient>"
         "<rect width='100' height='10' fill='url(#g)'/>",
         80,
         5,
         {255, 0, 0, 255}},
        {"<linearGradient id='g' gradientTransform='scale(0)'><stop stop-color='#000'/><stop "
         "offset='1' stop-color='#fff'/></linearGradient><rect width='100' height='10' "
         "fill='url(#g)'/>",
         80,
         5,
         {0, 0, 0, 0}},
        {"<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='0' cy='0' r='50'><stop "
         "stop-color='#fff'/><stop offset='1' stop-color='#000'/></radialGradient>"
         "<rect width='100' height='10' fill='url(#g)'/>",
         80,
         0,
         {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto p = render_sized(std::string("<svg width='100' height='10'>") + c.body + "</svg>", 100,
                              10, identity_color);
        ASSERT_TRUE(p.ok());
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p->bytes[(c.y * 100 + c.x) * 4 + k], c.rgba[k], 2) << k;
    }
}

} // namespace
} // namespace veridu
