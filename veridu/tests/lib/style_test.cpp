/*
 * Checks how style text turns into drawable values, from single colours, paints and transforms up
 * to whole stylesheets. The stylesheet tests follow one path: `add_sheet` fills a `Rules` map,
 * `properties` picks the declarations that match an element's attributes, in the order they apply,
 * and `Style::with` folds that list over a parent style. `collect` and `settle` shorten the rules
 * before that path is taken, so their tests compare the resulting styles and also bound the list
 * sizes. Most tests are tables of input and wanted result, with the input as the trace of a
 * failure.
 */
#include "../../src/lib/named_colors.hpp"
#include "veridu/style.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veridu {
namespace {

// Whether there is a colour at all is compared first, since the channels may be read only when
// both sides hold one. Two empty values agree and end the check. A failed ASSERT leaves just this
// helper, so the caller's loop goes on to its next case.
void expect_rgba(std::optional<Rgba> got, std::optional<Rgba> want) {
    ASSERT_EQ(got.has_value(), want.has_value());
    if (!got)
        return;
    EXPECT_NEAR(got->r, want->r, 1e-6);
    EXPECT_NEAR(got->g, want->g, 1e-6);
    EXPECT_NEAR(got->b, want->b, 1e-6);
    EXPECT_NEAR(got->a, want->a, 1e-6);
}

TEST(Colors, Forms) {
    struct Case {
        const char* text;
        std::optional<Rgba> want;
    };
    // Short hex doubles each digit, so the 8 in "#f80" is 8 * 17 = 136. A sign among the digits
    // counts as 0, but a letter past f refuses the text, as does a length of four. Channels clamp
    // (300 gives 1, -5 gives 0), and an unreadable alpha means opaque. Commas, spaces and a slash
    // separate numbers while tabs don't. "transparent" and "currentcolor" are no colours at this
    // level: `paint` handles those words itself.
    const Case cases[] = {
        {"#f80", Rgba{1, 136 / 255.0f, 0, 1}},
        {" #FF8000 ", Rgba{1, 128 / 255.0f, 0, 1}},
        {"#ff000080", Rgba{1, 0, 0, 128 / 255.0f}},
        {"#+f8", Rgba{0, 1, 8 * 17 / 255.0f, 1}},
        {"#ff00", std::nullopt},
        {"#", std::nullopt},
        {"#ggg", std::nullopt},
        {"RGB(255, 0, 0)", Rgba{1, 0, 0, 1}},
        {"Red", Rgba{1, 0, 0, 1}},
        {"red", Rgba{1, 0, 0, 1}},
        {"rgb(100%, 50%, 0%)", Rgba{1, 0.5f, 0, 1}},
        {"rgba(0 0 255 / 50%)", Rgba{0, 0, 1, 0.5f}},
        {"rgba(0,0,0,0.3)", Rgba{0, 0, 0, 0.3f}},
        {"rgb(300, 0, 0)", Rgba{1, 0, 0, 1}},
        {"rgb(-5, 0, 0, 2)", Rgba{0, 0, 0, 1}},
        {"rgb(1, 2)", std::nullopt},
        {"rgb(1\t2\t3)", std::nullopt},
        {"rgb 0,0,0", std::nullopt},
        {"hsl(0, 100%, 50%)", std::nullopt},
        {"rgba(0,0,0,x)", Rgba{0, 0, 0, 1}},
        {"rgb(0, 0, 0)))", Rgba{0, 0, 0, 1}},
        {"RebeccaPurple", Rgba{0x66 / 255.0f, 0x33 / 255.0f, 0x99 / 255.0f, 1}},
        {"grey", Rgba{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
        {"transparent", std::nullopt},
        {"currentcolor", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_rgba(color(c.text), c.want);
    }
}

TEST(Colors, NamedTableIsCompleteAndSorted) {
    // The order is by plain string comparison, so an entry added to the table has to go in at its
    // alphabetical place, in lower case like its neighbours.
    EXPECT_TRUE(std::is_sorted(named_colors.begin(), named_colors.end(),
                               [](auto& a, auto& b) { return a.name < b.name; }));
    EXPECT_TRUE(std::none_of(named_colors.begin(), named_colors.end(),
                             [](auto& n) { return n.name.empty(); }));
    EXPECT_EQ(named_colors.front().name, "aliceblue");
    EXPECT_EQ(named_colors.back().name, "yellowgreen");
}

TEST(Paints, Forms) {
    // A reference is cut down to its bare id: quotes, padding and leading hashes go, a fallback
    // after the bracket is ignored, and a missing closing bracket is accepted.
    EXPECT_EQ(paint("url('#grad') red"), Paint(Reference{"grad"}));
    EXPECT_EQ(paint("url( \"##g\" )"), Paint(Reference{"g"}));
    EXPECT_EQ(paint("url(#open"), Paint(Reference{"open"}));
    // No value means "nothing to set here", which differs from `NoPaint`, a decision to leave the
    // shape unpainted. Keywords are matched by exact case, so "None" sets nothing, and
    // currentColor comes out as black.
    EXPECT_EQ(paint("inherit"), std::nullopt);
    EXPECT_EQ(paint("transparent"), Paint(NoPaint{}));
    EXPECT_EQ(paint(" none "), Paint(NoPaint{}));
    EXPECT_EQ(paint("None"), std::nullopt);
    EXPECT_EQ(paint("currentColor"), Paint(Rgba{0, 0, 0, 1}));
    EXPECT_EQ(paint("#00f"), Paint(Rgba{0, 0, 1, 1}));
}

TEST(Transforms, Lists) {
    struct Case {
        const char* text;
        Affine want;
    };
    // A list multiplies from left to right, so a later entry works inside the earlier ones:
    // "scale(2) translate(10,20)" doubles the shift to 20, 40, while the other order keeps 10, 20.
    // Rotation about a point leaves that point in place: (10, 10) under {0, 1, -1, 0, 20, 0} gives
    // x = -10 + 20 and y = 10. Unknown names, wrong case, too few numbers or an unclosed bracket
    // give the default `Affine`. A lone translate number leaves y at 0.
    const Case cases[] = {
        {"translate(10,20) scale(2)", {2, 0, 0, 2, 10, 20}},
        {"scale(2) translate(10,20)", {2, 0, 0, 2, 20, 40}},
        {"rotate(90, 10, 10)", {0, 1, -1, 0, 20, 0}},
        {"matrix(1 2 3)", {}},
        {"foo(3)", {}},
        {"translate(5", {}},
        {"translate(5)", {1, 0, 0, 1, 5, 0}},
        {"scale(2,3)", {2, 0, 0, 3, 0, 0}},
        {"scale()", {}},
        {"skewX(45)", {1, 0, 1, 1, 0, 0}},
        {"skewY(45)", {1, 1, 0, 1, 0, 0}},
        {"matrix(1,2,3,4,5,6)", {1, 2, 3, 4, 5, 6}},
        {"translate(1 1), , scale(2)", {2, 0, 0, 2, 1, 1}},
        {"Scale(2)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Affine got = transform(c.text);
        EXPECT_NEAR(got.a, c.want.a, 1e-6);
        EXPECT_NEAR(got.b, c.want.b, 1e-6);
        EXPECT_NEAR(got.c, c.want.c, 1e-6);
        EXPECT_NEAR(got.d, c.want.d, 1e-6);
        // Offsets run up to 40 here while the other four terms stay small, so they carry more
        // rounding and get the looser tolerance.
        EXPECT_NEAR(got.e, c.want.e, 1e-5);
        EXPECT_NEAR(got.f, c.want.f, 1e-5);
    }
}

// Takes the same two steps for each caller: match the attributes against the rules, then apply the
// list over the parent. The 100 is the length that percentages of stroke width refer to, so 10%
// comes out as 10.
Style styled(const Rules& rules, std::vector<Attribute> attributes, Style parent = {}) {
    return Style::with(parent, properties(attributes, rules), 100);
}

TEST(Styles, Precedence) {
    Rules rules;
    // The commented rule would turn ".a" green if comments were not skipped.
    add_sheet(".a{fill:red} #b{fill:blue} /* .a{fill:green} */", rules);
    auto fill = [&](std::vector<Attribute> a) { return styled(rules, std::move(a)).fill; };
    // From weakest to strongest: the element's own fill attribute, its class, its id, then its
    // style attribute. Each check adds or removes one source to show which of the rest wins.
    EXPECT_EQ(fill({{"class", "a"}, {"id", "b"}, {"fill", "green"}}), Paint(Rgba{0, 0, 1, 1}));
    EXPECT_EQ(fill({{"style", "fill:yellow"}, {"class", "a"}, {"id", "b"}, {"fill", "green"}}),
              Paint(Rgba{1, 1, 0, 1}));
    EXPECT_EQ(fill({{"class", "a"}, {"fill", "green"}}), Paint(Rgba{1, 0, 0, 1}));

    Rules two;
    add_sheet(".a{fill:red} .b{fill:blue}", two);
    // Between classes the order of the words in the attribute decides, not the order of the rules:
    // "b a" applies .b and then .a, so red wins although .b stands later in the sheet.
    EXPECT_EQ(styled(two, {{"class", "b a"}}).fill, Paint(Rgba{1, 0, 0, 1}));
    // A no-break space parts class words too. Were it part of a name, neither rule would match and
    // the fill would not be blue.
    EXPECT_EQ(styled(two, {{"class", "a\u00a0b"}}).fill, Paint(Rgba{0, 0, 1, 1}));
}

// Every class word, every selector that names it and every rule count, however
// the rules are spaced: opacities multiply once per match.
TEST(Styles, RepeatedClassesAndRulesCountEachTime) {
    // Opacity shows the number of matches because it multiplies: two give 0.25. In the case with
    // three selectors, "a b a" matches .a twice and .b once and the id adds one more, so 0.5 to
    // the fourth power is 0.0625. ".x .a, .a" counts twice since both selectors end in .a.
    const struct {
        const char* sheet;
        std::vector<Attribute> attributes;
        float opacity;
    } cases[] = {
        {".a{opacity:.5} .b{opacity:.5}", {{"class", "a b"}}, 0.25f},
        {".a{opacity:.5} .b{opacity: .5}", {{"class", "a b"}}, 0.25f},
        {".a{opacity:.5}\n.b { opacity : .5 ; }", {{"class", "a b"}}, 0.25f},
        {".a{opacity:.5} .a{opacity:.5}", {{"class", "a"}}, 0.25f},
        {".a, .a {opacity:.5}", {{"class", "a"}}, 0.25f},
        {".x .a, .a {opacity:.5}", {{"class", "a"}}, 0.25f},
        {".a{opacity:.5}", {{"class", "a a"}}, 0.25f},
        {".a, .b, #c {opacity:0.5}", {{"class", "a b a"}, {"id", "c"}}, 0.0625f},
        {".a{opacity:.5}", {{"class", "b"}}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        Rules rules;
        add_sheet(c.sheet, rules);
        EXPECT_FLOAT_EQ(styled(rules, c.attributes).opacity, c.opacity);
    }
}

// Where a rule comes again, its last place decides what it sets, as when
// every match is applied in turn.
TEST(Styles, TheLastPlaceOfARuleDecides) {
    Rules rules;
    add_sheet(".d{fill:red} .e{fill:blue} .d{fill:red} .f{x:1; stroke-width:2em} "
              ".g{font-size:50%} .h{x:2}",
              rules);
    // The red body is written on both sides of the blue one, yet the class words still settle the
    // winner, so merging equal bodies must not move them past the word order.
    EXPECT_EQ(styled(rules, {{"class", "d e"}}).fill, Paint(Rgba{0, 0, 1, 1}));
    EXPECT_EQ(styled(rules, {{"class", "e d"}}).fill, Paint(Rgba{1, 0, 0, 1}));
    EXPECT_EQ(styled(rules, {{"class", "d e d"}}).fill, Paint(Rgba{1, 0, 0, 1}));
    EXPECT_EQ(*declared(properties({{"class", "f h f"}}, rules), "x"), "1");
    EXPECT_EQ(*declared(properties({{"class", "h f h"}}, rules), "x"), "2");
    // The stroke width follows the font size where the rule comes last.
    const Style s = styled(rules, {{"class", "f g f g"}});
    // From the default size of 16, the words run f (width 32), g (size 8), f (width 2 * 8 = 16), g
    // (size 4). Dropping the first g would leave a width of 32 and a size of 8, so relative sizes
    // have to be applied each time.
    EXPECT_FLOAT_EQ(s.font_size, 4);
    EXPECT_FLOAT_EQ(s.stroke_width, 16);
}

// Art that names one class many times under many selectors is read in time
// and space of its own size: rules that settle count at their last place, and
// those that build on themselves at most `most_building` times.
TEST(Styles, ManyRepeatsStayBounded) {
    std::string selectors;
    // With 20,000 selectors and as many class words, taking each pairing by itself would mean 400
    // million matches.
    for (int i = 0; i < 20000; ++i)
        selectors += i == 0 ? ".a" : ",.a";
    std::string words;
    for (int i = 0; i < 20000; ++i)
        words += "a ";
    Rules rules;
    add_sheet(selectors + "{fill:red} .a{opacity:0.999} .b{fill:blue}", rules);
    const Declarations list = properties({{"class", words + "b"}}, rules);
    // The 2 stands for the two fills, red from .a and blue from .b, each kept once at its last
    // place. The opacity builds on itself and takes up the rest.
    EXPECT_LE(list.size(), most_building + 2);
    const Style s = Style::with({}, list, 100);
    EXPECT_EQ(s.fill, Paint(Rgba{0, 0, 1, 1}));
    EXPECT_NEAR(s.opacity, std::pow(0.999f, static_cast<float>(most_building)), 1e-3);

    // One rule written many times comes to each element once.
    std::string repeated;
    for (int i = 0; i < 20000; ++i)
        repeated += ".c{fill:red}";
    Rules written;
    add_sheet(repeated + ".d{fill:blue}", written);
    // One declaration for .c and one for .d, however often the first was written.
    EXPECT_EQ(properties({{"class", "d c"}}, written).size(), 2u);
    EXPECT_EQ(styled(written, {{"class", "d c"}}).fill, Paint(Rgba{1, 0, 0, 1}));

    // A long body that builds on itself, given as often as counts, is not
    // copied as often: an element takes a bounded number of declarations.
    std::string body;
    // A hundred uses of this body would make 400,000 declarations, which the bound on
    // `most_building` alone would not hold down, as it counts uses and not their length.
    for (int i = 0; i < 4000; ++i)
        body += "opacity:1;";
    Rules long_body;
    add_sheet(".e{" + body + "}", long_body);
    std::string e_words;
    for (int i = 0; i < 100; ++i)
        e_words += "e ";
    const Declarations taken = properties({{"class", e_words}}, long_body);
    EXPECT_LE(taken.size(), most_declarations);
    // Bodies of 4000 are to be taken until another would not fit, so the total ends less than one
    // body short of the bound. The subtraction is unsigned and needs `most_declarations` to be at
    // least 4000.
    EXPECT_GE(taken.size(), most_declarations - 4000);
}

// Settled rules style every element as the rules did before: only bodies that
// change nothing any more are dropped.
TEST(Styles, SettledRulesStyleAsBefore) {
    // The number on the end makes each body's text different, so none can be merged with another
    // and the count is held down by `most_building` alone.
    std::string many_opacities;
    for (std::size_t i = 0; i < 3 * most_building; ++i)
        many_opacities += ".a{opacity:0.99" + std::to_string(i) + "}";
    // A body goes when later ones overwrite all it sets. Display and visibility write the same
    // field, so either replaces the other. An unreadable stroke width still overwrites, but an
    // unreadable stop colour doesn't, so there the earlier red stays. Opacity, transform and
    // relative font size build on what came before and are kept. Two equal opacity bodies share
    // one entry yet still multiply twice. Names nothing reads, such as foo, are dropped.
    const struct {
        std::string sheet;
        std::size_t kept; // bodies left under "a"
    } cases[] = {
        {".a{fill:red} .a{fill:blue}", 1},
        {".a{fill:red} .a{fill:inherit}", 1},
        {".a{fill:red} .a{fill:url(#g)} .a{stroke:red}", 2},
        {".a{display:none} .a{display:block}", 1},
        {".a{display:none} .a{visibility:visible}", 1},
        {".a{visibility:hidden} .a{display:none}", 1},
        {".a{stroke-width:2em} .b{font-size:50%} .a{stroke-width:3}", 1},
        {".a{stroke-width:2em} .a{stroke-width:wide}", 1},
        {".a{stroke-width:1} .a{font-size:2em;stroke-width:1em} .a{stroke-width:3}", 2},
        {".a{x:1} .a{y:2} .a{x:3}", 2},
        {".a{stop-color:red} .a{stop-color:bogus}", 1},
        {".a{stop-color:red;offset:1} .a{offset:0.5}", 2},
        {".a{foo:1} .a{bar:2} .a{fill:red}", 1},
        {".a, .b{fill:red} .a{fill:blue} .b{stroke:green}", 1},
        {".a{opacity:0.5} .a{opacity:0.5} .a{fill:red} .a{fill:blue}", 2},
        {".a{transform:rotate(5)} .a{fill:red;d:M0 0} .a{d:M1 1}", 3},
        // No element reaches those before the last it can take.
        {many_opacities + ".a{fill:red}", most_building + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        Rules raw;
        add_sheet(c.sheet, raw);
        // `settle` works in place, so the rules as read are kept apart for the comparison.
        Rules settled = raw;
        settle(settled);
        ASSERT_TRUE(settled.contains("a"));
        EXPECT_EQ(settled.at("a").size(), c.kept);
        for (const char* classes : {"a", "b", "a b", "b a", "a b a"}) {
            SCOPED_TRACE(classes);
            const std::vector<Attribute> attributes{{"class", classes}};
            const Declarations before = properties(attributes, raw);
            const Declarations after = properties(attributes, settled);
            Style parent;
            parent.font_size = 10;
            const Style s = Style::with(parent, before, 100);
            const Style t = Style::with(parent, after, 100);
            // Exact equality is wanted even for floats: settling may leave out only steps without
            // effect, so the same arithmetic has to run in the same order.
            EXPECT_EQ(s.fill, t.fill);
            EXPECT_EQ(s.stroke, t.stroke);
            EXPECT_EQ(s.stroke_width, t.stroke_width);
            EXPECT_EQ(s.font_size, t.font_size);
            EXPECT_EQ(s.opacity, t.opacity);
            EXPECT_EQ(s.transform, t.transform);
            EXPECT_EQ(s.visible, t.visible);
            // These names are compared in the declarations themselves, not through `Style`. A
            // missing one shows as "-", so that a name lost on one side fails instead of reading a
            // null pointer.
            for (const char* name : {"x", "y", "d", "offset"}) {
                const std::string* v = declared(before, name);
                const std::string* w = declared(after, name);
                EXPECT_EQ(v ? *v : "-", w ? *w : "-") << name;
            }
            // Stops read their declarations in order, the last readable colour winning.
            auto stop_color = [](const Declarations& list) {
                std::optional<Rgba> out;
                for (const auto& [n, v] : list)
                    if (n == "stop-color" && color(v))
                        out = color(v);
                return out;
            };
            EXPECT_EQ(stop_color(before), stop_color(after));
        }
    }
}

// Thousands of rules for one class cost each element what the last one costs.
TEST(Styles, ManyRulesOfOneClassComeToOne) {
    std::string sheet;
    for (int i = 0; i < 5000; ++i)
        sheet += ".a{fill:rgb(" + std::to_string(i % 256) + ",0,0)}";
    Node style;
    style.name = "style";
    style.text = sheet;
    Node root;
    root.children.push_back(style);
    Rules rules;
    std::vector<const Node*> gradients;
    ASSERT_TRUE(collect(root, rules, gradients));
    // Plain `add_sheet` is not used here because it is `collect` that also settles the rules,
    // leaving one declaration out of 5000. The last rule has i = 4999, and 4999 % 256 is 135.
    EXPECT_EQ(properties({{"class", "a"}}, rules).size(), 1u);
    EXPECT_EQ(styled(rules, {{"class", "a"}}).fill, Paint(Rgba{4999 % 256 / 255.0f, 0, 0, 1}));
    // Past the bound of rules the collection says so.
    Rules few;
    // The bound is inclusive and counts rules as written, not as settled: 5000 rules for one class
    // break a bound of 4999 although they come to one.
    EXPECT_FALSE(collect(root, few, gradients, 4999));
    EXPECT_TRUE(collect(root, few, gradients, 5000));
}

TEST(Styles, Selectors) {
    Rules rules;
    // "/*/" is a whole comment, so ".gone" is read.
    add_sheet("rect{fill:red} *{fill:red} g > .dot, .x{stroke:red} .p .q, rect.r, .s.t{x:1}"
              "#i{y:2} .h:hover{z:3} /*/ .gone{} */ no-brace; .u{fill: url(a:b) ;;nocolon}",
              rules);
    std::vector<std::string> keys;
    for (auto& [k, v] : rules)
        keys.push_back(k);
    // Sorting frees the test from the order in which `Rules` yields its keys. The hash sorts
    // before the letters.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"#i", "dot", "gone", "h:hover", "q", "r", "t", "u", "x"}));
    // A declaration splits at its first colon, so the one inside url(a:b) belongs to the value.
    // Empty pieces and those without a colon are skipped.
    EXPECT_EQ(properties({{"class", "u"}}, rules), (Declarations{{"fill", "url(a:b)"}}));

    Rules open;
    add_sheet(".a{fill:red} /* .b{fill:blue}", open);
    // A comment that is never closed runs to the end of the sheet.
    EXPECT_EQ(open.count("b"), 0u);
}

TEST(Styles, Fields) {
    struct Case {
        Attribute declaration;
        std::function<bool(const Style&)> holds;
    };
    // Relative font sizes are taken from this parent: 50% gives 8 and 2em gives 32.
    Style big;
    big.font_size = 16;
    // Opacities clamp to 0 and 1 and a negative stroke width becomes 0, but a miter limit below 1
    // is kept as given. Unreadable values end at 1 for opacity and width and at 4 for the miter
    // limit. Numeric weights are bold from 600, not at 500. Keywords are trimmed but case counts,
    // so "End" leaves the anchor at 0.
    const Case cases[] = {
        {{"fill-opacity", "abc"}, [](auto& s) { return s.fill_opacity == 1; }},
        {{"fill-opacity", "50%"}, [](auto& s) { return s.fill_opacity == 0.5f; }},
        {{"fill-opacity", "1.5"}, [](auto& s) { return s.fill_opacity == 1; }},
        {{"stroke-opacity", "-1"}, [](auto& s) { return s.stroke_opacity == 0; }},
        {{"stroke-width", "-2"}, [](auto& s) { return s.stroke_width == 0; }},
        {{"stroke-width", "10%"}, [](auto& s) { return s.stroke_width == 10; }},
        {{"stroke-width", "x"}, [](auto& s) { return s.stroke_width == 1; }},
        {{"font-size", "50%"}, [](auto& s) { return s.font_size == 8; }},
        {{"font-size", "2em"}, [](auto& s) { return s.font_size == 32; }},
        {{"font-weight", "600"}, [](auto& s) { return s.bold; }},
        {{"font-weight", "bolder"}, [](auto& s) { return s.bold; }},
        {{"font-weight", "normal"}, [](auto& s) { return !s.bold; }},
        {{"font-weight", "500"}, [](auto& s) { return !s.bold; }},
        {{"stroke-miterlimit", "0.5"}, [](auto& s) { return s.miter_limit == 0.5f; }},
        {{"stroke-miterlimit", "a"}, [](auto& s) { return s.miter_limit == 4; }},
        {{"text-anchor", "middle"}, [](auto& s) { return s.anchor == 0.5f; }},
        {{"text-anchor", "end"}, [](auto& s) { return s.anchor == 1; }},
        {{"text-anchor", "End"}, [](auto& s) { return s.anchor == 0; }},
        {{"fill-rule", " evenodd "}, [](auto& s) { return s.even_odd; }},
        {{"display", "none"}, [](auto& s) { return !s.visible; }},
        {{"display", "inline"}, [](auto& s) { return s.visible; }},
        {{"visibility", "collapse"}, [](auto& s) { return !s.visible; }},
        {{"stroke-linejoin", "bevel"}, [](auto& s) { return s.line_join == LineJoin::Bevel; }},
        {{"stroke-linejoin", "arcs"}, [](auto& s) { return s.line_join == LineJoin::Miter; }},
        {{"stroke-linecap", "square"}, [](auto& s) { return s.line_cap == LineCap::Square; }},
        {{"stroke", "inherit"}, [](auto& s) { return s.stroke == Paint(NoPaint{}); }},
        {{"transform", "translate(3)"}, [](auto& s) { return s.transform.e == 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration.first + ": " + c.declaration.second);
        EXPECT_TRUE(c.holds(Style::with(big, {c.declaration}, 100)));
    }
}

TEST(Styles, OpacitiesMultiplyAndTransformsCompose) {
    Style group = Style::with({}, {{"opacity", "0.5"}, {"transform", "scale(2)"}}, 100);
    Style shape = Style::with(group, {{"opacity", "0.5"}, {"transform", "translate(1 1)"}}, 100);
    EXPECT_FLOAT_EQ(shape.opacity, 0.25f);
    // The child's transform works inside the parent's, so its shift of 1 is doubled to 2. The
    // other order would leave the offsets at 1.
    EXPECT_EQ(shape.transform, (Affine{2, 0, 0, 2, 2, 2}));
    // Within one element the attribute and the style both count: the stronger source multiplies in
    // and does not replace the weaker.
    Style twice =
        Style::with({}, properties({{"opacity", "0.5"}, {"style", "opacity:0.5"}}, {}), 100);
    EXPECT_FLOAT_EQ(twice.opacity, 0.25f);
}

TEST(Styles, CollectWalksEverythingInOrder) {
    auto svg = document("<svg><defs><style>.a{fill:red}</style><linearGradient id='1'/></defs>"
                        "<g><radialGradient id='2'/><style><![CDATA[.a{stroke:blue}]]></style></g>"
                        "</svg>");
    ASSERT_TRUE(svg.ok());
    Rules rules;
    // These point at nodes of the parsed document, so `svg` has to outlive them.
    std::vector<const Node*> gradients;
    collect(svg->root, rules, gradients);
    // Style elements are read wherever they stand, CDATA included, and their rules join in
    // document order.
    EXPECT_EQ(properties({{"class", "a"}}, rules),
              (Declarations{{"fill", "red"}, {"stroke", "blue"}}));
    ASSERT_EQ(gradients.size(), 2u);
    EXPECT_EQ(*gradients[0]->attribute("id"), "1");
    EXPECT_EQ(*gradients[1]->attribute("id"), "2");
}

} // namespace
} // namespace veridu
