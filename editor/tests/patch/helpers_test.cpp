// The module titles and the cable helpers of the patch view.

#include "kelplugin/editor/patch/cables.hpp"
#include "kelplugin/editor/patch/titles.hpp"
#include "view_fixture.hpp"

#include <gtest/gtest.h>

using namespace kelplugin::editor::patch;
using rovivev::patch::CableSpec;
using rovivev::patch::Destination;
using rovivev::patch::Patch;
using view_test::Fixture;

// Checks how a module's title, short name and automatic name follow from its kind, legacy type and
// name, and how the cable helpers read a patch's cable list. No state passes between the tests;
// where one needs a patch, it builds its own. Cables are known by their index, so the order of the
// list gives the expected numbers their meaning.
TEST(Titles, TypeTitleAndNamedByType) {
    Fixture f;
    Patch p = f.patch();
    p.group(p.define_named("Osc2", "custom", std::vector<std::uint32_t>{4}, {}, 0),
            std::vector<std::uint32_t>{4});
    rovivev::patch::ModuleInst sw{.kind = "sw81", .id = 40, .type_id = 15};
    rovivev::patch::ModuleInst unknown_legacy{.kind = "Old", .id = 41, .type_id = 250};
    const rovivev::patch::ModuleInst* composite = nullptr;
    for (const auto& m : p.modules)
        if (m.kind == "composite/Osc2")
            composite = &m;
    // `composite` and the references in the table point into p.modules, so no module may be added
    // to p until the loop over the titles is done.
    ASSERT_NE(composite, nullptr);

    struct Case {
        const rovivev::patch::ModuleInst& module;
        std::string title;
    } titles[] = {
        {*p.find(1), "VCO"},
        {sw, "Sw8-1"},
        {unknown_legacy, "Old"},
        {*composite, "Osc2-"},
    };
    // Type 250 has no title, so the kind stands in. The composite's name ends in a digit and gets
    // a dash, which keeps a number put after it apart: Osc2-3, not Osc23.
    for (const Case& c : titles)
        EXPECT_EQ(type_title(p, c.module), c.title) << c.module.kind;

    struct Named {
        std::string name;
        bool by_type;
    } names[] = {{"", true},       {"VCO1", true},  {"VCO12", true}, {"VCO", false},
                 {"VCO1a", false}, {"Lead", false}, {"vco1", false}, {"VCO 1", false}};
    // An empty name counts as named by type. Otherwise the name must be the title, case included,
    // then digits up to its end: VCO12 is VCO and 12.
    for (const Named& n : names) {
        rovivev::patch::ModuleInst m = *p.find(1);
        m.name = n.name;
        EXPECT_EQ(named_by_type(p, m), n.by_type) << n.name;
    }
    rovivev::patch::ModuleInst s = sw;
    // The title is Sw8-1, so the number here is 2, not 12.
    s.name = "Sw8-12";
    EXPECT_TRUE(named_by_type(p, s));
}

TEST(Titles, ShortNameOfKinds) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"kel/Vocoder", "Vocoder"},
        {"OscB", "OscB"},
        {"native/Acme/Delay", "Delay"},
        {"native/A/B/C", "A/B/C"}, // not a compiled module's kind: only the prefix goes
        {"faust/native/X", "X"},
        {"kel/faust/X", "faust/X"}, // prefixes come off only in their order
        {"composite/My Osc", "My Osc"},
        {"custom/Keyboard", "Keyboard"},
        {"", ""},
    };
    for (auto [kind, name] : cases)
        EXPECT_EQ(short_name(kind), name) << kind;
}

TEST(Cables, SharingAndAttenuator) {
    Fixture f;
    const Patch p = f.patch();
    // The answer includes the cable asked about, in index order; an index without a cable gives an
    // empty list.
    EXPECT_EQ(sharing(p.cables, 2), (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ(sharing(p.cables, 0), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(sharing(p.cables, 1), (std::vector<std::uint64_t>{1}));
    EXPECT_TRUE(sharing(p.cables, 5).empty());

    struct Case {
        const char* name;
        std::uint32_t module;
        Destination to;
        // When set, the cable at `moving` is left out: skipping cable 3 turns -0.5 into 0.25. When
        // clear, `moving` has no effect.
        bool with_others;
        std::uint64_t moving;
        std::optional<float> amount;
    } cases[] = {
        {"last of two", 2, Destination::to_knob(0), false, 0, -0.5f},
        {"last that is not moving", 2, Destination::to_knob(0), true, 3, 0.25f},
        {"only the moving one", 1, Destination::to_knob(0), true, 1, std::nullopt},
        {"only one, without the flag", 1, Destination::to_knob(0), false, 1, 0.5f},
        {"a jack, not the knob of that number", 2, Destination::to_input(0), false, 9, 1.0f},
        {"nothing there", 2, Destination::to_input(1), false, 9, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attenuator(p.cables, c.module, c.to, c.with_others, c.moving), c.amount)
            << c.name;
}

TEST(Cables, LiveAmount) {
    Fixture f;
    Patch p = f.patch();
    const std::uint32_t solo =
        *p.group(p.define_named("Solo", "custom", std::vector<std::uint32_t>{4}, {}, 0),
                 std::vector<std::uint32_t>{4});
    auto cable = [](std::uint32_t from, std::uint32_t to, bool knob, bool from_input = false) {
        CableSpec c = knob ? CableSpec::to_knob(from, 0, to, 1, 1.0f) : CableSpec{};
        c.from = from;
        c.to = to;
        c.from_input = from_input;
        return c;
    };
    p.cables = {cable(1, 2, false),       cable(3, 1, true),     cable(1, 99, false),
                cable(1, 2, false, true), cable(solo, 2, false), cable(1, solo, false),
                cable(1, solo, true)};
    struct Case {
        std::uint64_t index;
        bool live;
    } cases[] = {{0, true},  {1, true},  {2, false}, {3, false},
                 {4, false}, {5, false}, {6, true},  {7, false}};
    // Cable 2 ends at id 99, which the patch lacks, 3 starts at an input, 4 leaves a composite, 5
    // enters a composite's jack and 7 is past the end. Cable 6 is live because a composite's knob,
    // unlike its jack, takes an amount.
    for (const Case& c : cases)
        EXPECT_EQ(live_amount(p, c.index, 1.0f).has_value(), c.live) << c.index;

    auto knob = live_amount(p, 1, -7.0f);
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->kind, kelplugin::AmountEdit::knob);
    EXPECT_EQ(knob->to_port, 1u);
    EXPECT_EQ(knob->from, 3u);
    EXPECT_EQ(knob->to, 1u);
    // The amount is limited on the way: -7 becomes -4, while 0.5 below passes unchanged.
    EXPECT_EQ(knob->amount, -4.0f);
    auto jack = live_amount(p, 0, 0.5f);
    EXPECT_EQ(jack->kind, kelplugin::AmountEdit::input);
    EXPECT_EQ(jack->to_port, 0u);
    EXPECT_EQ(jack->amount, 0.5f);
}
