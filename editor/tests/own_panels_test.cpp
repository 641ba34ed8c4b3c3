// Own panels of compiled modules: the record made from a panel description,
// and the process-wide cache over the native host's kind records.

#include "kelplugin/editor/own_panels.hpp"
#include "kelplugin/editor/patch/browser_pages.hpp"
#include "kelplugin/editor/patch/layout.hpp"
#include "kelplugin/editor/patch/ports.hpp"
#include "kelplugin/editor/patch/sources.hpp"

#include "native_kinds.hpp"
#include "support/heavy_art.hpp"

#include <kel_testing/wait.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelplugin::editor;
using own_panels::ControlKind;
using rovivev::spec::ParamSpec;
using rovivev::spec::PortSpec;
using rovivev::spec::Scaling;
using rovivev::spec::Spec;

namespace {

// A knob with whole steps from 0 to `max`, so `max` decides between two positions and more: a
// button on stepped(1) latches, one on stepped(3) becomes a selector.
constexpr ParamSpec stepped(float max) {
    return {.name = "S", .min = 0.0f, .max = max, .scaling = Scaling::stepped};
}

// No scaling is given, so the default applies, which is not stepped; buttons and switches don't
// become selectors on it.
constexpr ParamSpec smooth() {
    return {.name = "K", .min = 0.0f, .max = 1.0f};
}

// Every entry sits at 100, 50, so an expected rectangle shows at a glance how far the control
// reaches from that point. Without a width and a height it has no size of its own.
native_host::PanelParam entry(std::size_t index, std::string kind, float w = 0.0f, float h = 0.0f,
                              bool momentary = false) {
    return {.index = index,
            .x = 100.0f,
            .y = 50.0f,
            .w = w,
            .h = h,
            .kind = std::move(kind),
            .momentary = momentary};
}

// A view of the text's own bytes, with no copy. The text must live as long as the span is used,
// which is why the tests keep their strings in named variables.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The first rectangle covers the whole 120 by 80, a small one lies on it and one text follows.
// That gives the background, the fields and the single label that the tests look for.
constexpr std::string_view svg_art =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80">)"
    R"(<rect x="0" y="0" width="120" height="80" fill="#203040"/>)"
    R"(<rect x="10" y="10" width="50" height="20" fill="#ff0000"/>)"
    R"(<text x="20" y="60" font-size="9" fill="#ffffff">Gain</text></svg>)";

// The kind's panel once its art has been read; none when it doesn't come
// within the deadline.
std::shared_ptr<const own_panels::OwnPanel> read_panel(std::string_view kind) {
    std::shared_ptr<const own_panels::OwnPanel> p;
    // Asks again and again, since the panel with its art replaces the plain one in the cache and
    // is not the same object. An unknown kind gives null each time and runs into the deadline.
    const bool read = kel_testing::wait_until([&] {
        p = patch::own_panel(kind);
        return p && !p->art_pending;
    });
    // After a timeout `p` may still hold the plain panel, so it isn't handed out as if its art had
    // been read.
    return read ? p : nullptr;
}

} // namespace

// The kind follows from the entry's text together with the knob's steps, and the rectangle from
// the entry's size or, without one, from the kind.
TEST(OwnPanelBuild, ControlKindsAndRectangles) {
    // Static, because the spec only points at the array.
    static constexpr ParamSpec params[] = {stepped(1), stepped(1), stepped(3), stepped(2),
                                           smooth(),   smooth(),   smooth(),   smooth(),
                                           stepped(1), smooth()};
    const Spec spec{.kind = "native/T/P", .params = params};
    native_host::Panel panel{.width = 120.0f, .height = 80.0f};
    // The entries come in the order of the parameters, so the index in the result is the parameter
    // as well. Each one shares the same point and differs in kind, size or knob.
    panel.params = {entry(0, "button"),         entry(1, "button", 0, 0, true),
                    entry(2, "button"),         entry(3, "switch"),
                    entry(4, "switch"),         entry(5, "slider"),
                    entry(6, "slider", 40, 20), entry(7, "dial"),
                    entry(8, "Button"),         entry(2, "slider")};
    // Parameter 9 has no entry; the second entry of parameter 2 is not read.
    struct Case {
        // Without a size the point is the centre: 18 by 18 for a button, 14 by 28 for a selector,
        // 30 by 30 for a knob, 14 by 60 for a slider. With a size it is the top-left corner, so 40
        // by 20 gives 100 to 140 and 50 to 70.
        ControlKind kind;
        own_panels::Rect rect;
    } cases[] = {
        {ControlKind::latching, {91, 41, 109, 59}}, {ControlKind::momentary, {91, 41, 109, 59}},
        {ControlKind::selector, {93, 36, 107, 64}}, {ControlKind::selector, {93, 36, 107, 64}},
        {ControlKind::knob, {85, 35, 115, 65}},    // a switch on a smooth knob
        {ControlKind::slider, {93, 20, 107, 80}},  // no size: upright
        {ControlKind::slider, {100, 50, 140, 70}}, // its own size
        {ControlKind::knob, {85, 35, 115, 65}},    // any other kind text
        {ControlKind::knob, {85, 35, 115, 65}},    // kind texts are whole and exact
    };
    own_panels::OwnPanel p = own_panels::build(panel, std::nullopt, spec);
    // Nine and not ten: neither the repeated entry nor the parameter without an entry adds a
    // control.
    ASSERT_EQ(p.knobs.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(p.knobs[i].param, i);
        EXPECT_EQ(p.knobs[i].kind, cases[i].kind) << i;
        EXPECT_EQ(p.knobs[i].rect, cases[i].rect) << i;
    }

    // The stock style turns buttons and switches on stepped knobs into its own.
    panel.style = "stock";
    own_panels::OwnPanel stock = own_panels::build(panel, std::nullopt, spec);
    for (std::size_t i : {0, 1, 2, 3})
        EXPECT_EQ(stock.knobs[i].kind, ControlKind::stock_selector) << i;
    // The stock selector is 30 wide and 12 high around the same centre, instead of the 18 by 18 of
    // a button.
    EXPECT_EQ(stock.knobs[0].rect, (own_panels::Rect{85, 44, 115, 56}));
    // A switch on a smooth knob stays a knob in this style too.
    EXPECT_EQ(stock.knobs[4].kind, ControlKind::knob);

    // Sliders wider than 1.5 times their height lie down when centred.
    static constexpr ParamSpec one[] = {smooth()};
    native_host::Panel flat{.width = 10, .height = 10};
    // A width without a height isn't a size of its own, so the slider is centred. The two still
    // decide its direction: 31 is more than 1.5 times 0, so it lies down as 60 by 14.
    flat.params = {entry(0, "slider", 31, 0)};
    EXPECT_EQ(own_panels::build(flat, std::nullopt, Spec{.kind = "native/T/F", .params = one})
                  .knobs[0]
                  .rect,
              (own_panels::Rect{70, 43, 130, 57}));
}

// Covers what a panel description may leave out or get wrong: missing and repeated ports, sizes
// that don't count, colours that don't read and text sizes that are no size.
TEST(OwnPanelBuild, JacksLightsTextsAndLines) {
    static constexpr PortSpec ins[] = {{.name = "A"}, {.name = "B"}, {.name = "C"}};
    static constexpr PortSpec outs[] = {{.name = "Out"}};
    const Spec spec{.kind = "native/T/J", .inputs = ins, .outputs = outs};
    native_host::Panel panel{.width = 200.0f, .height = 100.0f};
    // Jacks are kept as centres: 8 by 6 at 10, 20 gives 14, 23. An entry without a size is its own
    // centre, and the second entry for input 0 is passed over.
    panel.inputs = {{.index = 0, .x = 10, .y = 20, .w = 8, .h = 6},
                    {.index = 2, .x = 30, .y = 40},
                    {.index = 0, .x = 99, .y = 99}};
    // A width of 0.5 doesn't count as a size, so the jack stays at 150, 60 and isn't moved by half
    // of its extent.
    panel.outputs = {{.index = 0, .x = 150, .y = 60, .w = 0.5f, .h = 10}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    panel.lights = {
        {.first = 2, .x = 10, .y = 10, .colors = {"#ff8000", "ff8000", "#fff", "##00ff00"}},
        {.first = 0, .x = 5, .y = 6, .w = 4, .h = 2},
        {.first = 1, .x = 0, .y = 0, .colors = {"#gg0000", "#ff80001"}}};
    panel.texts = {{.text = "Gain", .anchor = "center", .x = 1, .y = 2, .size = -3},
                   {.text = "Mix", .anchor = "Center", .x = 3, .y = 4, .size = nan},
                   {.text = "Out", .anchor = "", .x = 5, .y = 6, .size = 9}};
    panel.lines = {{.x1 = 1, .y1 = 2, .x2 = 3, .y2 = 4}};

    own_panels::OwnPanel p = own_panels::build(panel, std::nullopt, spec);
    // The list has one place per port of the spec, not per entry. Input B has no entry and gets an
    // empty place, which keeps C at index 2.
    EXPECT_EQ(p.inputs, (std::vector<own_panels::Jack>{{true, 14, 23}, {}, {true, 30, 40}}));
    EXPECT_EQ(p.outputs, (std::vector<own_panels::Jack>{{true, 150, 60}}));

    using own_panels::pack;
    ASSERT_EQ(p.lights.size(), 3u);
    // The leading signs don't matter: none, one or two are all read when six digits follow. The
    // short form gives all_set.
    EXPECT_EQ(p.lights[0].colors,
              (std::vector<own_panels::Packed>{pack(255, 128, 0, 255), pack(255, 128, 0, 255),
                                               own_panels::all_set, pack(0, 255, 0, 255)}));
    EXPECT_EQ(p.lights[0].first, 2u);
    // Without a size a light is 6 by 6 around its point, so 10, 10 becomes 7 to 13; with one, the
    // point is the corner.
    EXPECT_EQ(p.lights[0].rect, (own_panels::Rect{7, 7, 13, 13}));
    EXPECT_EQ(p.lights[1].rect, (own_panels::Rect{5, 6, 9, 8}));
    // A light without colours still gets one, so there is something to draw.
    EXPECT_EQ(p.lights[1].colors, (std::vector<own_panels::Packed>{own_panels::all_set}));
    // A letter that is no hex digit and a seventh digit both fall back to all_set, and the light
    // keeps its number of colours.
    EXPECT_EQ(p.lights[2].colors,
              (std::vector<own_panels::Packed>{own_panels::all_set, own_panels::all_set}));
    // Packed as the bytes R, G, B, A in memory order.
    const own_panels::Packed orange = pack(255, 128, 0, 255);
    // Read through bytes and not by shifting, so the check holds for the order in memory whatever
    // the machine's byte order.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&orange)[1], 128);

    // "center" has to match exactly, so "Center" isn't centred. A negative size and one that isn't
    // a number both become 0, while 9 is kept.
    EXPECT_EQ(p.texts,
              (std::vector<own_panels::Text>{
                  {"Gain", 1, 2, 0, true}, {"Mix", 3, 4, 0, false}, {"Out", 5, 6, 9, false}}));
    EXPECT_EQ(p.lines, (std::vector<own_panels::Line>{{1, 2, 3, 4}}));
    EXPECT_EQ(p.width, 200.0f);
    EXPECT_EQ(p.height, 100.0f);
}

TEST(OwnPanelBuild, ArtForms) {
    const Spec spec{.kind = "native/T/A"};
    native_host::Panel panel{.width = 120.0f, .height = 80.0f};
    panel.screens = {{.x = 10, .y = 20, .w = 30, .h = 40}};

    // The same panel description is built twice, first in its own style and then in the stock one,
    // so the differences come from the style alone.
    own_panels::OwnPanel svg = own_panels::build(panel, bytes_of(svg_art), spec);
    EXPECT_EQ(svg.art, own_panels::Art::svg);
    EXPECT_TRUE(svg.background);
    EXPECT_FALSE(svg.fields.empty());
    ASSERT_EQ(svg.labels.size(), 1u);
    EXPECT_EQ(svg.labels[0].text, "Gain");
    // With art shown, the panel's screen isn't listed; the stock style below lists it.
    EXPECT_TRUE(svg.screens.empty());
    EXPECT_EQ(svg.art_bytes.size(), svg_art.size());

    // The stock style ignores the art; its screens become dark fields.
    panel.style = "stock";
    own_panels::OwnPanel stock = own_panels::build(panel, bytes_of(svg_art), spec);
    EXPECT_EQ(stock.art, own_panels::Art::none);
    EXPECT_TRUE(stock.labels.empty());
    EXPECT_FALSE(stock.background);
    // Stored as edges and not as a size: 10 + 30 and 20 + 40 give 40 and 60.
    EXPECT_EQ(stock.screens, (std::vector<own_panels::Rect>{{10, 20, 40, 60}}));
    ASSERT_EQ(stock.fields.size(), 1u);
    EXPECT_EQ(stock.fields[0].color, (std::array<float, 4>{0.11f, 0.12f, 0.13f, 1.0f}));
    EXPECT_TRUE(stock.stock);
    // The bytes are kept although this style doesn't show them.
    EXPECT_EQ(stock.art_bytes.size(), svg_art.size());
    // Back to the panel's own style, as the stock one would ignore the art of every case below.
    panel.style = "";

    // Nothing but the signature, which shows that the form is told from the first bytes and not
    // from a picture that can be read.
    const std::string png = "\x89PNG\r\n\x1a\n";
    const std::string head = png.substr(0, 3);
    // Begins like an SVG, so the encoding alone is what is refused: the bytes FF and FE don't
    // occur in UTF-8.
    const std::string broken = "<svg \xff\xfe";
    std::string rules = "<svg><style>";
    // Runs from 0 to 65536 inclusive, which makes 65537 rules, one more than the bound.
    for (int i = 0; i <= 65536; ++i)
        rules += ".a{fill:red}";
    rules += "</style></svg>";
    struct Case {
        const char* name;
        std::optional<std::span<const std::uint8_t>> art;
        own_panels::Art form;
        // A note is expected only for art that was taken for SVG and then failed. Bytes of no
        // known form and missing art end plain without one.
        std::optional<std::string> note;
    } cases[] = {
        {"PNG by its signature", bytes_of(png), own_panels::Art::png, {}},
        {"three bytes of a signature", bytes_of(head), own_panels::Art::none, {}},
        {"text that is not UTF-8", bytes_of(broken), own_panels::Art::none, {}},
        {"text without svg", bytes_of("<html/>"), own_panels::Art::none, {}},
        {"SVG that does not read", bytes_of("<svg"), own_panels::Art::none,
         "the tag <svg> isn't closed"},
        {"SVG past the bounds", bytes_of(rules), own_panels::Art::none,
         "it has more than 65536 style rules"},
        {"no art", std::nullopt, own_panels::Art::none, {}},
        {"empty art", bytes_of(""), own_panels::Art::none, {}},
    };
    for (const Case& c : cases) {
        own_panels::OwnPanel p = own_panels::build(panel, c.art, spec);
        EXPECT_EQ(p.art, c.form) << c.name;
        EXPECT_EQ(p.art_note, c.note) << c.name;
        // Art that can't be shown still counts as read, or whoever waits for it would wait for
        // good.
        EXPECT_FALSE(p.art_pending) << c.name;
        EXPECT_TRUE(p.fields.empty() && p.labels.empty() && !p.background) << c.name;
    }

    // Without its art the record is plain, the art still to be read; with
    // it, a new record.
    const own_panels::OwnPanel plain = own_panels::build(panel, spec);
    // This build gets no art argument at all, which means not read yet; passing nullopt above
    // meant that there is none.
    EXPECT_TRUE(plain.art_pending);
    EXPECT_EQ(plain.art, own_panels::Art::none);
    EXPECT_TRUE(plain.labels.empty());
    const own_panels::OwnPanel read = own_panels::with_art(plain, bytes_of(svg_art));
    EXPECT_FALSE(read.art_pending);
    EXPECT_EQ(read.art, own_panels::Art::svg);
    ASSERT_EQ(read.labels.size(), 1u);
    EXPECT_EQ(read.labels[0].text, "Gain");
    // The key changes with the art, so anything kept under the plain panel's key isn't mistaken
    // for the finished one.
    EXPECT_NE(read.key, plain.key);
    panel.style = "stock";
    EXPECT_FALSE(own_panels::build(panel, spec).art_pending) << "the stock style has no art";
}

// Art past the bounds of panel art leaves the panel plain, with the note that
// names the bound; heavy art within them is shown.
TEST(OwnPanelBuild, ArtPastTheBoundsEndsPlainWithItsNote) {
    const Spec spec{.kind = "native/T/H"};
    // One plain panel serves all the cases: with_art makes a new record from it and leaves it as
    // it was.
    const own_panels::OwnPanel plain =
        own_panels::build(native_host::Panel{.width = 255.0f, .height = 195.0f}, spec);
    for (const auto& c : veridu::testing::heavy_art_past_the_bounds()) {
        SCOPED_TRACE(c.name);
        const own_panels::OwnPanel p = own_panels::with_art(plain, bytes_of(c.art));
        EXPECT_EQ(p.art, own_panels::Art::none);
        // The note must be the very text that belongs to this bound, so art refused for some other
        // reason fails here.
        EXPECT_EQ(p.art_note, c.error);
        EXPECT_TRUE(p.fields.empty() && p.labels.empty() && !p.background);
        // The art is refused, not the panel, so the size from the description stays.
        EXPECT_EQ(p.width, 255.0f);
    }
    for (const auto& c : veridu::testing::heavy_art_that_reads()) {
        SCOPED_TRACE(c.name);
        const own_panels::OwnPanel p = own_panels::with_art(plain, bytes_of(c.art));
        EXPECT_EQ(p.art, own_panels::Art::svg);
        // Being heavy leaves no note as long as the art is within the bounds.
        EXPECT_FALSE(p.art_note);
    }
}

TEST(OwnPanelCache, OneBuildPerKindRecord) {
    using Svg = native_kinds::Kind<1>;
    using Png = native_kinds::Kind<2>;
    using Bare = native_kinds::Kind<3>;
    // The texts are static fields of each numbered kind, so they are set before its table is
    // registered, and other tests use other numbers to keep texts and call counts apart.
    Svg::spec_text = R"({"module": "native/GeoTest/Svg", "inputs": ["In"], "outputs": ["Out"],
        "params": [{"name": "Gain", "min": 0, "max": 1, "default": 0.5}]})";
    Svg::panel_text = R"({"width": 300, "height": 90,
        "params": [{"index": 0, "x": 40, "y": 40, "w": 0, "h": 0, "kind": "knob"}],
        "inputs": [{"index": 0, "x": 10, "y": 70, "w": 0, "h": 0}]})";
    Svg::art_bytes = svg_art;
    Png::spec_text = R"({"module": "native/GeoTest/Png", "params": []})";
    Png::panel_text = R"({"width": 120, "height": 60})";
    // After the first four bytes this doesn't match the full signature, and it still counts as
    // PNG.
    Png::art_bytes = "\x89PNG....";
    Bare::spec_text = R"({"module": "native/GeoTest/Bare", "params": []})";
    // The kind has a panel function, but it gives null, which means no panel of its own.
    Bare::panel_text = nullptr;

    // Takes the kinds out again at the end of the test, since the register they go into is shared
    // by the whole process.
    native_kinds::Registered reg;
    reg.add(Svg::table());
    reg.add(Png::table());
    reg.add(Bare::table());

    auto plain = patch::own_panel("native/GeoTest/Svg");
    ASSERT_TRUE(plain);
    // The size comes from the description, so it is right from the first answer, whether or not
    // the art is there yet.
    EXPECT_EQ(plain->width, 300.0f);
    auto svg = read_panel("native/GeoTest/Svg");
    ASSERT_TRUE(svg);
    EXPECT_EQ(svg->art, own_panels::Art::svg);
    EXPECT_EQ(svg->width, 300.0f);
    // Compares the pointers, so this is the same record and not an equal one built again.
    EXPECT_EQ(patch::own_panel("native/GeoTest/Svg"), svg);
    // Still one call after all the asking that read_panel did: the description is read once, and
    // adding the art doesn't read it again.
    EXPECT_EQ(Svg::panel_calls, 1);

    auto png = read_panel("native/GeoTest/Png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->art, own_panels::Art::png);

    EXPECT_FALSE(patch::own_panel("native/GeoTest/Bare"));
    // Having no panel is remembered as well, so the second question doesn't reach the module.
    EXPECT_FALSE(patch::own_panel("native/GeoTest/Bare"));
    EXPECT_EQ(Bare::panel_calls, 1);

    // The bare prefix, a kind that isn't native, one that was never registered and a name that
    // differs only in a capital letter.
    for (std::string_view kind :
         {"native", "kel/VCO", "native/GeoTest/Unknown", "Native/GeoTest/Svg"})
        EXPECT_FALSE(patch::own_panel(kind)) << kind;

    // The placed module's panel follows its own panel.
    rovivev::patch::Patch p;
    // The spec is taken from the panel's own kind record, so the placed module and the panel
    // belong together.
    const std::uint32_t id =
        p.add_module(svg->native->spec(), rovivev::patch::Area::voice, 0, 0, "Svg");
    patch::Ports ports = patch::ports(p, *p.find(id));
    EXPECT_EQ(ports.own, svg);
    EXPECT_FALSE(ports.plan);
    // The input's entry has no size, so its point is used as it is; the output has no entry and
    // gets an empty place.
    EXPECT_EQ(ports.input_places[0], (patch::Place{patch::Place::At{10, 70}}));
    EXPECT_EQ(ports.output_places[0], patch::Place{});
    ASSERT_EQ(ports.knobs.size(), 1u);
    // A knob without a size is 30 by 30 around its point, so 40, 40 gives 25 to 55 both ways.
    EXPECT_EQ(ports.knobs[0].rect, (patch::Rect{25, 25, 55, 55}));
    EXPECT_EQ(patch::height_of(p, *p.find(id)), 90.0f);
    EXPECT_EQ(patch::width_of("native/GeoTest/Svg"), 300.0f);

    // A new record of the kind builds a new panel; holders keep the old one.
    reg.add(Svg::table());
    auto again = read_panel("native/GeoTest/Svg");
    ASSERT_TRUE(again);
    // The name is the same but the kind's record is new, so the cache builds again and calls the
    // panel function a second time.
    EXPECT_NE(again, svg);
    EXPECT_EQ(Svg::panel_calls, 2);
    // Whoever still holds the old panel can go on reading it, since the shared pointer keeps it
    // alive.
    EXPECT_EQ(svg->width, 300.0f);
    EXPECT_EQ(patch::own_panel("native/GeoTest/Svg"), again);
    EXPECT_EQ(Svg::panel_calls, 2);

    // Once the engine no longer plays the kind, it has no own panel.
    rovivev::external::remove("native/GeoTest/Png");
    // The panel was in the cache a moment ago, so the cache has to look at the register and not
    // only at what it holds.
    EXPECT_FALSE(patch::own_panel("native/GeoTest/Png"));
}

// Panel art is read off the caller's thread: the first answer is the plain
// panel, whatever the art; one kind's art held up holds up no other kind's;
// art past the bounds ends plain, with the note why.
TEST(OwnPanelCache, ArtIsReadOffTheCallersThreadOneKindAtATime) {
    using Slow = native_kinds::Kind<11>;
    using Quick = native_kinds::Kind<12>;
    using Heavy = native_kinds::Kind<13>;
    // Many style rules: past the bound, refused before anything is drawn.
    static const std::string heavy = veridu::testing::rules_over_elements(70000, 2000);
    // Declared before `release`, so it is destroyed after it: the held art is let go first and the
    // kinds are removed then.
    native_kinds::Registered reg;
    // Kept in a variable on purpose, because the art is let go when this object ends. A failed
    // assertion leaves the test early and still frees the waiting thread.
    const auto release = native_kinds::HeldArt::hold(svg_art);
    // The table's own art function is swapped for the held one, which gives the bytes passed to
    // hold() once it is let go.
    reg.add(native_kinds::HeldArt::held_in(Slow::small("native/ArtTest/Slow")));
    reg.add(Quick::small("native/ArtTest/Quick", svg_art));
    reg.add(Heavy::small("native/ArtTest/Heavy", heavy));

    auto first = patch::own_panel("native/ArtTest/Slow");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->art_pending);
    EXPECT_EQ(first->art, own_panels::Art::none);
    EXPECT_TRUE(first->labels.empty());
    // From here on the art function has surely been entered and is waiting, so the checks that
    // follow run while one art is really held up.
    EXPECT_TRUE(native_kinds::HeldArt::wait_asked());
    // Asked again while its art is held: the plain panel, at once.
    EXPECT_EQ(patch::own_panel("native/ArtTest/Slow"), first);

    // Finishing this at all is the point: reading the kinds one after the other would leave it
    // stuck behind the held art.
    auto quick = read_panel("native/ArtTest/Quick");
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->art, own_panels::Art::svg);
    ASSERT_EQ(quick->labels.size(), 1u);
    EXPECT_EQ(quick->labels[0].text, "Gain");
    EXPECT_FALSE(quick->art_note);
    // Shows that the slow art was still held while the quick one was read, and didn't just finish
    // earlier.
    EXPECT_TRUE(patch::own_panel("native/ArtTest/Slow")->art_pending);

    auto refused = read_panel("native/ArtTest/Heavy");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->art, own_panels::Art::none);
    EXPECT_TRUE(refused->fields.empty() && refused->labels.empty() && !refused->background);
    // The note is for 70000 rules against the bound of 65536. The kind still has its plain panel.
    EXPECT_EQ(refused->art_note, "it has more than 65536 style rules");
    // The same note can be had by the kind's name alone, and a kind whose art is shown has none.
    EXPECT_EQ(own_panels::art_note("native/ArtTest/Heavy"), refused->art_note);
    EXPECT_FALSE(own_panels::art_note("native/ArtTest/Quick"));

    // The module lists say why.
    const std::vector<patch::NativeNote> notes = {
        {"ArtTest/heavy.so", "native/ArtTest/Heavy", patch::NativeNote::State::loaded, ""},
        {"ArtTest/quick.so", "native/ArtTest/Quick", patch::NativeNote::State::loaded, ""},
    };
    const auto lines = patch::native_note_lines(notes, false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].first, "native/ArtTest/heavy.so: native/ArtTest/Heavy, its panel art isn't "
                              "shown: it has more than 65536 style rules");
    EXPECT_EQ(lines[1].second, kelvane_ui::theme::Role::warning);
    // With the flag set a single line remains of the three.
    ASSERT_EQ(patch::native_note_lines(notes, true).size(), 1u);

    // Lets the art go now, within the test. `release` does the same once more at the end, which
    // changes nothing.
    native_kinds::HeldArt::set_held(false);
    auto slow_read = read_panel("native/ArtTest/Slow");
    ASSERT_TRUE(slow_read);
    EXPECT_EQ(slow_read->art, own_panels::Art::svg);
    // The key tells the finished panel from the plain one that was handed out first.
    EXPECT_NE(slow_read->key, first->key);
}

// Off the screen the art is waited for: the first answer has it.
TEST(OwnPanelCache, AtOnceWaitsForTheArt) {
    using Kind = native_kinds::Kind<14>;
    native_kinds::Registered reg;
    reg.add(Kind::small("native/ArtTest/Now", svg_art));
    std::shared_ptr<const own_panels::OwnPanel> p;
    {
        // Named, so it lasts until the end of the block; a temporary would be gone before the
        // panel is asked for.
        const own_panels::AtOnce now;
        p = patch::own_panel("native/ArtTest/Now");
    }
    ASSERT_TRUE(p);
    // Checked on the first answer without polling: while the object above lives, the call itself
    // waits.
    EXPECT_FALSE(p->art_pending);
    EXPECT_EQ(p->art, own_panels::Art::svg);
    // Outside the block the same record comes back, so the waiting call left its finished panel in
    // the shared cache.
    EXPECT_EQ(patch::own_panel("native/ArtTest/Now"), p);
}
