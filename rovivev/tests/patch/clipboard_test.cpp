/*
 * Checks copy and paste between patches. extract takes a list of module ids and returns a smaller
 * Patch holding those modules and what belongs to them; paste adds such a patch to another one
 * under new ids at a given place and returns those ids. Everything that refers to a module by id,
 * such as cables, morphs, variation entries and labels, has to be renumbered with it or left out.
 * Most of the tests cover what happens where the two patches disagree: in variations, composite
 * definitions, or values that can't be kept.
 */
#include "fixtures.hpp"

#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

using namespace rovivev::patch;

namespace {

class Clipboard : public ::testing::Test {
protected:
    fixtures::Standard fixture;
};

// Units are finer than the columns in pos: 17 units make one column, so unit 34 is column 2.
ModuleInst placed(std::string kind, std::uint32_t id, std::uint16_t unit, std::uint8_t row,
                  std::vector<float> params = {}) {
    ModuleInst m{.kind = std::move(kind), .id = id, .params = std::move(params)};
    m.set_place(unit, row);
    return m;
}

// The name is always "Pad" while the level varies, which gives definitions that clash by name but
// differ in content.
rovivev::composite::CompositeDef pad(float level) {
    rovivev::composite::CompositeDef d;
    d.name = "Pad";
    d.modules = {ModuleInst{.kind = "kel/Mixer", .id = 1, .params = {level}}};
    return d;
}

} // namespace

TEST_F(Clipboard, ExtractTakesWhatBelongsToTheChosenModules) {
    Patch p;
    p.name = "whole";
    p.modules = {placed("kel/VCO", 1, 0, 0), placed("kel/Mixer", 2, 17, 0),
                 placed("composite/Pad", 3, 34, 0), placed("kel/Mixer", 4, 51, 0)};
    p.cables = {CableSpec{.from = 1, .to = 2}, CableSpec::to_knob(1, 0, 2, 1, 0.5f),
                CableSpec::to_knob(1, 0, 4, 1, 0.5f),
                CableSpec{.from = 3, .to = 1, .from_input = true}};
    p.morphs = {{0, 1, 0, 0, 1}, {0, 4, 0, 0, 1}};
    // Each list holds one entry for module 1, which is chosen below, and one for module 4, which
    // is not.
    Variation v;
    v.params = {{1, 0, 1}, {4, 0, 1}};
    v.morphs = {{0, 1, 0, 1}, {0, 4, 0, 1}};
    v.dials = {1.0f};
    v.settings.volume = 1;
    p.variations = {v, v};
    p.active_variation = 1;
    p.knobs = {{1, ParamRef::module(1, 0)}};
    p.controllers = {{1, ParamRef::module(1, 0)}};
    p.labels = {{ParamRef::module(1, 0), {"a"}},
                {ParamRef::module(4, 0), {"b"}},
                {ParamRef::setting(1, 8), {"m"}}};
    p.voices = 4;
    p.format = Format::modern;
    rovivev::composite::CompositeDef other = pad(1);
    other.name = "Other";
    p.composites = {other, pad(0.5f)};

    // The ids are out of order, one is unknown and one comes twice. The result must still hold
    // each module once, in the order of the patch.
    const std::uint32_t ids[] = {3, 1, 2, 99, 1};
    Patch sub = p.extract(ids);
    EXPECT_TRUE(sub.name.empty());
    EXPECT_EQ(sub.modules, (std::vector<ModuleInst>{p.modules[0], p.modules[1], p.modules[2]}));
    // A cable is taken only if both its ends are chosen, so the one from 1 to 4 is dropped.
    EXPECT_EQ(sub.cables, (std::vector<CableSpec>{p.cables[0], p.cables[1], p.cables[3]}));
    EXPECT_EQ(sub.morphs, std::vector<MorphSpec>{p.morphs[0]});
    ASSERT_EQ(sub.variations.size(), 2u);
    EXPECT_EQ(sub.variations[0].params, std::vector<ParamValue>{v.params[0]});
    EXPECT_EQ(sub.variations[0].morphs, std::vector<MorphRange>{v.morphs[0]});
    // Dials and settings belong to the whole patch and not to a module, so they return to their
    // defaults while the number of variations and the active one are kept.
    EXPECT_TRUE(sub.variations[0].dials.empty());
    EXPECT_EQ(sub.variations[0].settings, PatchSettings{});
    EXPECT_EQ(sub.active_variation, 1u);
    EXPECT_TRUE(sub.knobs.empty() && sub.controllers.empty());
    // The label of module 4 goes with its module, and a label on a setting has no module to
    // follow.
    EXPECT_EQ(sub.labels, std::vector<ParamLabel>{p.labels[0]});
    EXPECT_FALSE(sub.voices || sub.format);
    // Only the definition that a chosen module uses comes along; "Other" stays behind.
    EXPECT_EQ(sub.composites, std::vector<rovivev::composite::CompositeDef>{pad(0.5f)});

    const std::uint32_t missing[] = {99};
    Patch empty = p.extract(missing);
    EXPECT_TRUE(empty.modules.empty() && empty.cables.empty() && empty.composites.empty());
    // Even with no module found, the two variations remain, emptied.
    EXPECT_EQ(empty.variations, (std::vector<Variation>{Variation{}, Variation{}}));
}

TEST_F(Clipboard, PastedIdsAndPlaces) {
    Patch sub;
    // The lowest unit and row among the placed modules, 34 and 2, land on the paste point (100,
    // 10). The second module keeps its distance: 51 - 34 + 100 = 117 and 3 - 2 + 10 = 11. The
    // module without a place must not count here; taken as unit 0, it would push the first one to
    // 134.
    sub.modules = {placed("kel/VCO", 5, 34, 2), placed("kel/Mixer", 6, 51, 3),
                   ModuleInst{.kind = "kel/Mixer", .id = 7}};
    // The second cable leads to id 8, which the sub-patch doesn't have, so paste leaves it out.
    sub.cables = {CableSpec{.from = 5, .to = 6}, CableSpec{.from = 5, .to = 8}};

    Patch empty;
    EXPECT_EQ(empty.paste(sub, Area::voice, 100, 10), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(empty.modules[0].pos, (std::array<std::uint8_t, 2>{5, 10}));
    EXPECT_EQ(empty.modules[0].x, std::optional<std::uint16_t>(100));
    EXPECT_EQ(empty.modules[1].pos, (std::array<std::uint8_t, 2>{6, 11}));
    EXPECT_EQ(empty.modules[1].x, std::optional<std::uint16_t>(117));
    EXPECT_EQ(empty.modules[2].pos, (std::array<std::uint8_t, 2>{5, 10})); // no place: (u, r)
    EXPECT_EQ(empty.cables, std::vector<CableSpec>{(CableSpec{.from = 1, .to = 2})});
    EXPECT_EQ(empty.paste(sub, Area::voice, 0, 0), (std::vector<std::uint32_t>{4, 5, 6}));

    Patch fx;
    // Ids for the FX area start at 257. The second module would come to 2170 + 17 = 2187 and is
    // held at 2175, the last unit of column 127.
    EXPECT_EQ(fx.paste(sub, Area::fx, 2170, 126), (std::vector<std::uint32_t>{257, 258, 259}));
    EXPECT_EQ(fx.modules[1].pos, (std::array<std::uint8_t, 2>{127, 127}));
    EXPECT_EQ(fx.modules[1].x, std::optional<std::uint16_t>(2175));
    EXPECT_EQ(fx.modules[1].area, Area::fx);

    Patch used;
    for (std::uint32_t id : {1u, 2u, 257u, 258u})
        used.modules.push_back(ModuleInst{.kind = "kel/Mixer", .id = id});
    // The two areas number independently: FX goes on after 258 and voice after 2, even though
    // higher ids are in use.
    EXPECT_EQ(used.paste(sub, Area::fx, 0, 0).front(), 259u);
    EXPECT_EQ(used.paste(sub, Area::voice, 0, 0).front(), 3u);
}

TEST_F(Clipboard, PastedDefinitions) {
    Patch p;
    p.modules = {ModuleInst{.kind = "composite/Pad", .id = 1}};
    p.composites = {pad(0.5f)};

    Patch same;
    same.modules = {ModuleInst{.kind = "composite/Pad", .id = 1}};
    same.composites = {pad(0.5f)};
    p.paste(same, Area::voice, 0, 0);
    // The same name with the same content is reused, so repeated pasting doesn't pile up copies.
    EXPECT_EQ(p.composites.size(), 1u);
    EXPECT_EQ(p.modules.back().kind, "composite/Pad");

    Patch different = same;
    different.composites = {pad(0.25f)};
    p.paste(different, Area::voice, 0, 0);
    ASSERT_EQ(p.composites.size(), 2u);
    // The same name with other content gets a new name, and the pasted module's kind has to follow
    // it, or it would play the older definition.
    EXPECT_EQ(p.composites[1].name, "Pad 2");
    EXPECT_EQ(p.modules.back().kind, "composite/Pad 2");
    p.paste(different, Area::voice, 0, 0);
    // The third paste finds its content already stored as "Pad 2" and uses that, so the comparison
    // can't rest on the name alone.
    EXPECT_EQ(p.composites.size(), 2u);
    EXPECT_EQ(p.modules.back().kind, "composite/Pad 2");
}

TEST_F(Clipboard, PastedValuesFollowTheVariations) {
    Patch sub;
    sub.modules = {ModuleInst{.kind = "kel/Mixer", .id = 1, .params = {0.1f, 0.2f}}};
    // Morph 0 moves knob 0 of module 1 from 0.1 to 0.4, a range of 0.3. Variation a below has its
    // own range of 0.2 for it.
    sub.morphs = {{0, 1, 0, 0.1f, 0.4f}};
    Variation a;
    a.params = {{1, 0, 0.5f}};
    a.morphs = {{0, 1, 0, 0.2f}};
    Variation b;
    b.params = {{1, 0, 0.6f}};
    sub.variations = {a, b};
    sub.active_variation = 1;
    sub.labels = {{ParamRef::module(1, 0), {"x"}}, {ParamRef::setting(2, 0), {"v"}}};
    sub.controllers = {{1, ParamRef::module(1, 0)}};

    // Three variations: 0 and 1 take the sub-patch's, 2 its active one.
    Patch p;
    p.modules = {ModuleInst{.kind = "kel/VCO", .id = 1}};
    p.variations = {Variation{}, Variation{}, Variation{}};
    p.active_variation = 0;
    auto ids = p.paste(sub, Area::voice, 0, 0);
    ASSERT_EQ(ids, std::vector<std::uint32_t>{2});
    EXPECT_EQ(p.variations[0].params, std::vector<ParamValue>{(ParamValue{2, 0, 0.5f})});
    EXPECT_EQ(p.variations[1].params, std::vector<ParamValue>{(ParamValue{2, 0, 0.6f})});
    // The sub-patch has no third variation, so its active one, index 1, supplies the 0.6.
    EXPECT_EQ(p.variations[2].params, std::vector<ParamValue>{(ParamValue{2, 0, 0.6f})});
    EXPECT_EQ(p.variations[0].morphs, std::vector<MorphRange>{(MorphRange{0, 2, 0, 0.2f})});
    EXPECT_FLOAT_EQ(p.modules[1].params[0], 0.5f);
    // Variation 0 is active in p, so its values show in the module: the morph starts at 0.5 and
    // ends at 0.5 + 0.2 = 0.7, not at the 0.1 to 0.4 stored in the sub-patch.
    EXPECT_EQ(p.morphs, std::vector<MorphSpec>{(MorphSpec{0, 2, 0, 0.5f, 0.7f})});
    EXPECT_EQ(p.labels, (std::vector<ParamLabel>{{ParamRef::module(2, 0), {"x"}}}));
    EXPECT_TRUE(p.controllers.empty());
    Patch mirror = p;
    // Selecting the variation that is already active must change nothing, which holds only if
    // paste left modules and morphs in step with it.
    mirror.select_variation(0);
    EXPECT_EQ(mirror.modules, p.modules);
    EXPECT_EQ(mirror.morphs, p.morphs);

    // A sub-patch without variations: every variation gets the module values
    // and the morph ranges.
    Patch plain = sub;
    plain.variations.clear();
    Patch q;
    q.variations = {Variation{}, Variation{}};
    q.paste(plain, Area::voice, 0, 0);
    for (const Variation& v : q.variations) {
        EXPECT_EQ(v.params, (std::vector<ParamValue>{{1, 0, 0.1f}, {1, 1, 0.2f}}));
        EXPECT_EQ(v.morphs.size(), 1u);
        // The range is the morph's max less its min, 0.4 - 0.1, compared loosely because of float
        // rounding.
        EXPECT_FLOAT_EQ(v.morphs[0].range, 0.3f);
    }
    ASSERT_EQ(q.morphs.size(), 1u);
    EXPECT_FLOAT_EQ(q.morphs[0].min, 0.1f);
    EXPECT_FLOAT_EQ(q.morphs[0].max, 0.1f + 0.3f);

    // An entry for a knob the pasted module holds no value for is skipped:
    // the knob stays at its default, as it played.
    Patch short_sub;
    short_sub.modules = {ModuleInst{.kind = "kel/Mixer", .id = 1, .params = {0.1f}}};
    short_sub.variations = {Variation{.params = {{1, 0, 0.1f}, {1, 1, 0.9f}}}};
    Patch s;
    s.variations = {Variation{}};
    ASSERT_EQ(s.paste(short_sub, Area::voice, 0, 0), std::vector<std::uint32_t>{1});
    EXPECT_EQ(s.modules[0].params, std::vector<float>{0.1f});
    // The answer is the knob's default of 1, not the 0.9 from the skipped entry.
    EXPECT_EQ(s.param(0, 1, 1), std::optional<float>(1.0f));

    // A patch without variations keeps the pasted values and morphs as they are.
    Patch r;
    r.paste(sub, Area::voice, 0, 0);
    // Without variations in the target, the module's own 0.1 is kept, and the 0.6 of the
    // sub-patch's active variation is not applied.
    EXPECT_EQ(r.modules[0].params, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(r.morphs, std::vector<MorphSpec>{(MorphSpec{0, 1, 0, 0.1f, 0.4f})});
}

TEST_F(Clipboard, ExtractThenPasteGivesFreshIds) {
    Patch p;
    p.modules = {placed("kel/VCO", 1, 0, 0, {0, 0, 1}), placed("kel/Mixer", 2, 17, 1, {1, 1})};
    p.cables = {CableSpec{.from = 1, .to = 2, .amount = 0.5f}};
    const std::uint32_t ids[] = {1, 2};
    Patch sub = p.extract(ids);
    auto fresh = p.paste(sub, Area::voice, 34, 0);
    EXPECT_EQ(fresh, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(p.cables.back(), (CableSpec{.from = 3, .to = 4, .amount = 0.5f}));
    EXPECT_EQ(p.modules[2].params, p.modules[0].params);
    // The second module sat 17 units right and one row below the first, so it comes to unit 34 +
    // 17 = 51, which is column 3, row 1.
    EXPECT_EQ(p.modules[3].pos, (std::array<std::uint8_t, 2>{3, 1}));

    // What does not survive a round through the text is not pasted.
    Patch odd = sub;
    // A bad knob value and a bad cable amount are handled differently: the knob falls back to its
    // default and the module stays, while the cable is dropped as a whole.
    odd.modules[0].params[2] = std::numeric_limits<float>::quiet_NaN();
    odd.cables[0].amount = std::numeric_limits<float>::infinity();
    Patch q;
    q.paste(odd, Area::voice, 0, 0);
    EXPECT_EQ(q.modules[0].params[2], 1.0f); // the knob's default
    EXPECT_TRUE(q.cables.empty());
}
