/*
 * Checks the edits that add, place, rename, set and remove modules in a patch, and the queries for
 * jack sides, port counts and module format. The cases build small patches by hand, run an
 * operation and compare its return value and the fields it leaves behind. Setters return false
 * when they refuse an input, and some cases compare the whole patch with an earlier copy to show
 * that a refusal changed nothing. A knob value can live in the module and in the entries of
 * variations, and the longer cases pin down how the two work together.
 */
#include "fixtures.hpp"

#include "rovivev/g2types.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace rovivev::patch;

namespace {

// Keeps the fixture's specs alive for the whole test, as the expected defaults, selectors and knob
// counts depend on them. The tests make their own patches.
class ModuleEdit : public ::testing::Test {
protected:
    fixtures::Standard fixture;
    // The kind must be one the fixture holds, because the result of find is dereferenced directly.
    const rovivev::spec::Spec& spec(std::string_view kind) { return *fixture.specs.find(kind); }
};

} // namespace

// set_place turns a horizontal unit into a column of 17 units in pos[0] and keeps the exact unit
// in x only when it is not a multiple of 17. Unit 35 gives column 2 and x = 35, while 34 is
// exactly column 2 and needs no x. Units are capped at 2175, the last one of column 127, and rows
// at 127, so 2176 and 3000 end up at the same place.
TEST(ModuleInst, SetPlace) {
    struct Case {
        std::uint16_t unit;
        std::uint8_t row;
        std::array<std::uint8_t, 2> pos;
        std::optional<std::uint16_t> x;
    } cases[] = {
        {2176, 200, {127, 127}, 2175}, {34, 5, {2, 5}, std::nullopt},
        {35, 5, {2, 5}, 35},           {3000, 0, {127, 0}, 2175},
        {0, 0, {0, 0}, std::nullopt},  {2159, 127, {127, 127}, std::nullopt},
    };
    for (const Case& c : cases) {
        ModuleInst m;
        // An old x from before the call, so the cases that expect none also prove that set_place
        // clears it.
        m.x = 1;
        m.set_place(c.unit, c.row);
        EXPECT_EQ(m.pos, c.pos) << c.unit;
        EXPECT_EQ(m.x, c.x) << c.unit;
    }
}

// A side comes from a word of its own, in either case, or from a capital L or R after a lowercase
// letter, as in OutL. Capitals run together, as in LR, give none. The words left and right also
// count at the end of a longer word, but one letter in front is too few: xright gives none,
// xxright gives right.
TEST(Side, OfJackNames) {
    struct Case {
        const char* name;
        std::optional<Side> side;
    } cases[] = {
        {"L", Side::left},           {"In R", Side::right},     {"OutL", Side::left},
        {"left in", Side::left},     {"outleft", Side::left},   {"Out R", Side::right},
        {"SendL", Side::left},       {"Mid", std::nullopt},     {"xright", std::nullopt},
        {"xxright", Side::right},    {"Sync", std::nullopt},    {"LR", std::nullopt},
        {"In 1-r", Side::right},     {"\xc3\xa9L", Side::left}, // a non-ASCII lowercase letter
        {"\xc3\x89L", std::nullopt}, {"RIGHT", Side::right},    {"", std::nullopt},
        {"a\xffL", Side::left}, // an invalid byte separates words
    };
    // The two accented names differ only in the case of their first letter. The L starts a new
    // word after the lowercase one but not after the capital, so case must be judged on the
    // decoded letter and not on its bytes.
    for (const Case& c : cases)
        EXPECT_EQ(side(c.name), c.side) << c.name;
}

// Ids start at 1 in the voice area and at 257 in the fx area. The numbers in names run across both
// areas, so the first LFO in fx still becomes LFO2.
TEST_F(ModuleEdit, AddModuleIdsNamesAndDefaults) {
    Patch p;
    EXPECT_EQ(p.add_module(spec("kel/LFO"), Area::voice, 35, 2, "LFO"), 1u);
    EXPECT_EQ(p.add_module(spec("kel/LFO"), Area::fx, 0, 0, "LFO"), 257u);
    EXPECT_EQ(p.modules[0].name, "LFO1");
    EXPECT_EQ(p.modules[1].name, "LFO2");
    // Unit 35 is split as in set_place: column 35 / 17 = 2, with the exact unit kept in x.
    EXPECT_EQ(p.modules[0].pos, (std::array<std::uint8_t, 2>{2, 2}));
    EXPECT_EQ(p.modules[0].x, std::optional<std::uint16_t>(35));
    EXPECT_EQ(p.modules[1].area, Area::fx);

    // Ids 1, 2 and 4 leave a gap. A new module takes the lowest free id, so the first gets 3 and
    // the next gets 5, as 4 is in use.
    Patch q;
    for (std::uint32_t id : {1u, 2u, 4u})
        q.modules.push_back(ModuleInst{.kind = "kel/VCO", .id = id});
    std::uint32_t id = q.add_module(spec("kel/VCO"), Area::voice, 0, 0, "VCO");
    EXPECT_EQ(id, 3u);
    const ModuleInst& m = q.modules.back();
    // A new module holds a value for each of the six knobs from the start, so none of them has to
    // fall back to the spec when read.
    EXPECT_EQ(m.params, (std::vector<float>{0, 0, 1, 1, 0.5f, 0}));
    EXPECT_EQ(m.modes, std::vector<std::uint8_t>{1});
    EXPECT_FALSE(m.type_id);
    EXPECT_EQ(q.add_module(spec("OscB"), Area::voice, 0, 0, "OscB"), 5u);
    EXPECT_EQ(q.modules.back().type_id, std::optional<std::uint8_t>(7));
}

TEST_F(ModuleEdit, RenameFileTextMode) {
    Patch p;
    p.add_module(spec("kel/LFO"), Area::voice, 0, 0, "LFO");
    p.add_module(spec("kel/LFO"), Area::voice, 0, 0, "LFO");
    // A name of nothing but white space is not taken, and LFO1 stays.
    EXPECT_FALSE(p.rename_module(1, "  ", "LFO"));
    EXPECT_EQ(p.modules[0].name, "LFO1");
    EXPECT_TRUE(p.rename_module(1, " \t Bass\xe2\x80\x83", "LFO")); // em space
    EXPECT_EQ(p.modules[0].name, "Bass");
    EXPECT_TRUE(p.rename_module(1, "LFO2", "LFO")); // taken names are allowed
    EXPECT_FALSE(p.rename_module(9, "x", "LFO"));

    // Storing the same file again is no change and returns false. Clearing it with nullopt is a
    // change.
    EXPECT_TRUE(p.set_file(1, "a.wav"));
    EXPECT_FALSE(p.set_file(1, "a.wav"));
    EXPECT_TRUE(p.set_file(1, std::nullopt));
    // An empty text is accepted here; the next call fails because there is no module 9.
    EXPECT_TRUE(p.set_text(1, ""));
    EXPECT_FALSE(p.set_text(9, "x"));

    p.add_module(spec("kel/VCO"), Area::voice, 0, 0, "VCO");
    std::uint32_t vco = p.modules.back().id;
    // With the list emptied, set_mode has to grow it again before it can write selector 0. The
    // value 9 is clamped to 3, and selector 1 is refused because kel/VCO has just one.
    p.modules.back().modes.clear();
    EXPECT_TRUE(p.set_mode(vco, 0, 9));
    EXPECT_EQ(p.modules.back().modes, std::vector<std::uint8_t>{3});
    EXPECT_FALSE(p.set_mode(vco, 1, 0));
    EXPECT_FALSE(p.set_mode(1, 0, 0)); // no selectors
    // A kind without a spec has no known selectors, so there is nothing to set.
    p.modules.push_back(ModuleInst{.kind = "nothing/Known", .id = 50});
    EXPECT_FALSE(p.set_mode(50, 0, 0));
}

// The arguments are the variation, the module id and the knob number. A read falls back from the
// variation's entry to the module's value and then to the spec default.
TEST_F(ModuleEdit, ParamAndSetParam) {
    Patch p;
    p.modules = {ModuleInst{.kind = "kel/VCO", .id = 1, .params = {0, 0, 0.5f}}};
    EXPECT_EQ(p.param(0, 1, 2), 0.5f);
    EXPECT_EQ(p.param(0, 1, 4), 0.5f); // the spec default
    // kel/VCO has knobs 0 to 5, so 6 is one past the end.
    EXPECT_EQ(p.param(0, 1, 6), std::nullopt);
    EXPECT_EQ(p.param(0, 2, 0), std::nullopt);

    // Without variations the module value and its morphs move.
    p.morphs = {MorphSpec{0, 1, 4, 0.2f, 0.6f}};
    // The module holds three values, so knob 3 is filled with its default 1 before 0.7 goes to
    // knob 4. That knob played 0.5 until now and moves by 0.2, so both ends of its morph shift by
    // as much: 0.2 to 0.4 and 0.6 to 0.8.
    EXPECT_TRUE(p.set_param(0, 1, 4, 0.7f));
    EXPECT_EQ(p.modules[0].params, (std::vector<float>{0, 0, 0.5f, 1, 0.7f}));
    EXPECT_FLOAT_EQ(p.morphs[0].min, 0.4f);
    EXPECT_FLOAT_EQ(p.morphs[0].max, 0.8f);

    // Refused values and knobs.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(p.set_param(0, 1, 0, bad));
    EXPECT_FALSE(p.set_param(0, 1, 6, 1.0f));
    EXPECT_FALSE(p.set_param(0, 9, 0, 1.0f));

    // With variations: another variation takes only its entry.
    p.variations = {Variation{}, Variation{}};
    p.active_variation = 0;
    Patch before = p;
    // Variation 0 is active, so the module and the morphs must not follow this edit. Variation 0
    // has no entry for knob 4 and goes on reading the module's 0.7.
    EXPECT_TRUE(p.set_param(1, 1, 4, 0.1f));
    EXPECT_EQ(p.variations[1].params, (std::vector<ParamValue>{{1, 4, 0.1f}}));
    EXPECT_EQ(p.modules, before.modules);
    EXPECT_EQ(p.morphs, before.morphs);
    EXPECT_EQ(p.param(1, 1, 4), 0.1f);
    EXPECT_EQ(p.param(0, 1, 4), 0.7f);
    // The active one also moves the module and its morphs.
    EXPECT_TRUE(p.set_param(0, 1, 4, 0.5f));
    EXPECT_EQ(p.variations[0].params, (std::vector<ParamValue>{{1, 4, 0.5f}}));
    EXPECT_FLOAT_EQ(p.modules[0].params[4], 0.5f);
    // The knob went from 0.7 to 0.5, which takes the lower end of the morph from 0.4 back to 0.2.
    EXPECT_FLOAT_EQ(p.morphs[0].min, 0.2f);
    // A variation that does not exist takes nothing.
    before = p;
    EXPECT_FALSE(p.set_param(5, 1, 4, 0.9f));
    EXPECT_EQ(p, before);
    // A knob number far beyond the kind's, as a file may hold it, plays in
    // no variation and is refused in every one.
    p.variations[0].params.push_back({1, 1u << 30, 0.5f});
    p.variations[1].params.push_back({1, 1u << 30, 0.5f});
    before = p;
    // Setting a knob fills the module's list up to that knob, so accepting this number would mean
    // over a billion values. An entry that already carries the number does not make it valid.
    EXPECT_FALSE(p.set_param(0, 1, 1u << 30, 0.25f));
    EXPECT_FALSE(p.set_param(1, 1, 1u << 30, 0.25f));
    EXPECT_EQ(p, before);
}

// A variation's entry for a knob the module holds no value for is skipped in
// every variation, the active one too: the knob shows its kind's default, as
// it plays. Set in any variation, the knob becomes the module's own.
TEST_F(ModuleEdit, AnEntryForAKnobTheModuleHoldsNoValueForIsSkipped) {
    Patch p;
    // Only Pitch (0) is the module's own; Level (2) defaults to 1, FM (3) to
    // 1, Width (4) to 0.5.
    p.modules = {ModuleInst{.kind = "kel/VCO", .id = 1, .params = {-12}}};
    p.variations = {Variation{.params = {{1, 0, -12}, {1, 2, 0.25f}}},
                    Variation{.params = {{1, 0, 7}, {1, 2, 0.5f}, {1, 4, 0.9f}}}, Variation{}};
    p.active_variation = 0;
    struct Shown {
        std::uint64_t variation, knob;
        float value;
    };
    // Variation 2 has no entries and shows the module's -12 for Pitch. The Width entry of 0.9 in
    // variation 1 is skipped, so 0.5 shows there.
    const Shown before[] = {{0, 0, -12}, {1, 0, 7}, {2, 0, -12}, {0, 2, 1},
                            {1, 2, 1},   {2, 2, 1}, {1, 4, 0.5f}};
    for (const Shown& c : before)
        EXPECT_EQ(p.param(c.variation, 1, c.knob), c.value)
            << "variation " << c.variation << " knob " << c.knob;

    // FM set in variation 1: the module holds the knobs up to FM at the
    // defaults they played, the entries skipped for them are gone, and FM
    // moves in variation 1 only.
    EXPECT_TRUE(p.set_param(1, 1, 3, 0.3f));
    // Growing the list up to FM gives the module a Level of its own, which would bring the skipped
    // Level entries 0.25 and 0.5 to life. Dropping them keeps Level at 1. The Width entry stays,
    // since the list still ends before knob 4. FM is 1 in the module and not 0.3, as variation 1
    // is not the active one.
    EXPECT_EQ(p.modules[0].params, (std::vector<float>{-12, 0, 1, 1}));
    EXPECT_EQ(p.variations[0].params, (std::vector<ParamValue>{{1, 0, -12}}));
    EXPECT_EQ(p.variations[1].params,
              (std::vector<ParamValue>{{1, 0, 7}, {1, 4, 0.9f}, {1, 3, 0.3f}}));
    EXPECT_TRUE(p.variations[2].params.empty());
    const Shown after[] = {{0, 3, 1}, {1, 3, 0.3f}, {2, 3, 1}, {0, 2, 1}, {1, 2, 1}, {1, 4, 0.5f}};
    for (const Shown& c : after)
        EXPECT_EQ(p.param(c.variation, 1, c.knob), c.value)
            << "variation " << c.variation << " knob " << c.knob;
}

// A reference left behind would attach itself to a later module, because add_module hands out the
// lowest free id and would give 2 again.
TEST_F(ModuleEdit, RemoveModuleTakesEverythingThatReferredToIt) {
    Patch p;
    p.modules = {ModuleInst{.kind = "kel/VCO", .id = 1},
                 ModuleInst{.kind = "composite/Pad", .id = 2},
                 ModuleInst{.kind = "kel/VCO", .id = 3}};
    p.cables = {CableSpec{.from = 1, .to = 3}, CableSpec{.from = 3, .to = 2},
                CableSpec{.from = 3, .to = 1}};
    p.morphs = {MorphSpec{0, 2, 0, 0, 1}, MorphSpec{0, 3, 0, 0, 1}};
    Variation v;
    v.params = {{2, 0, 1}, {3, 0, 1}};
    v.morphs = {{0, 2, 0, 1}, {0, 3, 0, 1}};
    v.dials = {0.5f};
    p.variations = {v};
    p.knobs = {{1, ParamRef::module(2, 0)}, {2, ParamRef::module(3, 0)}};
    // Both targets carry the number 2, but the second names a settings block and not a module, so
    // only the first may go.
    p.controllers = {{1, ParamRef::module(2, 0)}, {2, ParamRef::setting(2, 0)}};
    p.labels = {{ParamRef::module(2, 1), {"x"}}, {ParamRef::setting(1, 8), {"m"}}};
    rovivev::composite::CompositeDef pad;
    pad.name = "Pad";
    rovivev::composite::CompositeDef unused;
    unused.name = "Unused";
    // Pad loses its last user with module 2 and Unused has none to begin with, so both definitions
    // go.
    p.composites = {pad, unused};

    EXPECT_TRUE(p.remove_module(2));
    EXPECT_EQ(p.modules.size(), 2u);
    EXPECT_EQ(p.cables, (std::vector<CableSpec>{CableSpec{.from = 1, .to = 3},
                                                CableSpec{.from = 3, .to = 1}}));
    EXPECT_EQ(p.morphs, std::vector<MorphSpec>{(MorphSpec{0, 3, 0, 0, 1})});
    EXPECT_EQ(p.variations[0].params, std::vector<ParamValue>{(ParamValue{3, 0, 1})});
    EXPECT_EQ(p.variations[0].morphs, std::vector<MorphRange>{(MorphRange{0, 3, 0, 1})});
    EXPECT_EQ(p.variations[0].dials, std::vector<float>{0.5f});
    EXPECT_EQ(p.knobs.size(), 1u);
    EXPECT_EQ(p.controllers, (std::vector<CtrlAssign>{{2, ParamRef::setting(2, 0)}}));
    EXPECT_EQ(p.labels.size(), 1u);
    EXPECT_TRUE(p.composites.empty());
    EXPECT_FALSE(p.remove_module(2));
}

// A module with a type id counts as legacy, one without as modern, and a patch with both as mixed.
// No modules at all reads as modern.
TEST_F(ModuleEdit, PortCountsAndModuleFormat) {
    static const rovivev::g2types::G2Type rows[] = {
        {"Keyboard", "Keyboard", 1, 0, 4, 0, 0},
        {"Other", "Other", 9, 2, 1, 3, 0},
        {"Name", "Name", 126, 0, 0, 0, 0},
    };
    // The table is not handed to the patch, so it has to stay in scope during the calls below. The
    // row for type 1 gives Keyboard its counts of 0 and 4.
    rovivev::g2types::ScopedTable table(rows);
    Patch p;
    ModuleInst osc{.kind = "OscB", .id = 1, .type_id = 7};
    ModuleInst keys{.kind = "Keyboard", .id = 2, .type_id = 1};
    ModuleInst odd{.kind = "Strange", .id = 3, .type_id = 200};
    ModuleInst name{.kind = "Name", .id = 4, .type_id = 126};
    ModuleInst vco{.kind = "kel/VCO", .id = 5};
    ModuleInst unknown{.kind = "x/y", .id = 6};
    EXPECT_EQ(p.port_counts(osc), (std::pair<std::uint64_t, std::uint64_t>{2, 1}));
    EXPECT_EQ(p.port_counts(keys), (std::pair<std::uint64_t, std::uint64_t>{0, 4}));
    // A type id without a row, like a kind without a spec further down, has zero ports and is no
    // error.
    EXPECT_EQ(p.port_counts(odd), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
    EXPECT_EQ(p.port_counts(vco), (std::pair<std::uint64_t, std::uint64_t>{4, 1}));
    EXPECT_EQ(p.port_counts(unknown), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));

    EXPECT_EQ(p.module_format(), Format::modern);
    p.modules = {name};
    // Name has a type id and yet the patch stays modern, so type 126 does not count toward the
    // format.
    EXPECT_EQ(p.module_format(), Format::modern);
    p.modules = {name, keys, ModuleInst{.kind = "composite/Old", .id = 7}};
    rovivev::composite::CompositeDef old;
    old.name = "Old";
    old.modules = {osc, name};
    p.composites = {old};
    EXPECT_EQ(p.module_format(), Format::legacy);
    // Modules inside a definition that is in use count like those of the patch, so this one turns
    // legacy into mixed.
    p.composites[0].modules.push_back(vco);
    EXPECT_EQ(p.module_format(), Format::mixed);
    p.modules = {odd};
    // The definition still holds vco, but no module uses it now, so it has no say. Type 200 counts
    // as legacy even without a row in the table.
    EXPECT_EQ(p.module_format(), Format::legacy);
    p.modules = {unknown, keys};
    EXPECT_EQ(p.module_format(), Format::mixed);

    // Definitions nested deeper than 15 levels add nothing.
    auto chain = [&](int depth) {
        // Starts with a definition that holds vco and wraps it depth times. As the levels share
        // the name D, a composite/D in a body must mean the definition nested in that body, not
        // the one around it. The patch adds keys as the legacy half, so the result is mixed only
        // if the search gets down to vco.
        rovivev::composite::CompositeDef d;
        d.name = "D";
        d.modules = {vco};
        for (int i = 0; i < depth; ++i) {
            rovivev::composite::CompositeDef outer;
            outer.name = "D";
            outer.modules = {ModuleInst{.kind = "composite/D", .id = 1}};
            outer.composites = {d};
            d = outer;
        }
        Patch q;
        q.modules = {ModuleInst{.kind = "composite/D", .id = 1}, keys};
        q.composites = {d};
        return q.module_format();
    };
    EXPECT_EQ(chain(15), Format::mixed);
    EXPECT_EQ(chain(16), Format::legacy);
}
