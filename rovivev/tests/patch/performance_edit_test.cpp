/*
 * Checks morphs, macro names, controller assignments and the selecting and copying of variations.
 * The module values and the patch morphs act as a view of the active variation, so an edit has to
 * keep both sides in step. A variation stores a morph as a range, while the patch stores min, the
 * knob's base value, and max, the base plus the range. Index arguments past the last variation are
 * tried as well, and the outcome differs by operation.
 */
#include "fixtures.hpp"

#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace rovivev::patch;

namespace {

class PerformanceEdit : public ::testing::Test {
protected:
    fixtures::Standard fixture;
    Patch p;
    // kel/VCO gets values for three of its six knobs, so the knobs from 3 on play their spec
    // defaults.
    void SetUp() override {
        p.modules = {ModuleInst{.kind = "kel/VCO", .id = 1, .params = {0, 0, 0.5f}},
                     ModuleInst{.kind = "kel/Mixer", .id = 2, .params = {0.25f, 0.75f}}};
    }
    // After every variation operation the modules and the patch morphs show
    // the active variation.
    void expect_mirrored() {
        if (p.active_variation >= p.variations.size())
            return;
        Patch copy = p;
        // Selecting the active variation once more must change nothing. A difference means an
        // earlier edit left the modules or morphs out of step.
        copy.select_variation(p.active_variation);
        EXPECT_EQ(copy.modules, p.modules);
        EXPECT_EQ(copy.morphs, p.morphs);
    }
};

} // namespace

TEST_F(PerformanceEdit, AddAndRemoveMorphs) {
    EXPECT_FALSE(p.add_morph(9, 0, 0, 0.5f));
    EXPECT_FALSE(p.add_morph(1, 6, 0, 0.5f)); // beyond stored values and the spec
    EXPECT_FALSE(p.add_morph(1, 0, 0, std::numeric_limits<float>::quiet_NaN()));
    p.variations = {Variation{}, Variation{}, Variation{}};
    // The entry for Width (4), which the module holds no value for, is
    // skipped: the knob plays its default.
    p.variations[2].params = {{1, 2, 0.9f}, {1, 4, 0.8f}};
    p.active_variation = 2;
    // Set by hand to match variation 2, which was made active without select_variation.
    p.modules[0].params[2] = 0.9f;

    // The arguments are module, param, morph knob and range. The third call replaces the first,
    // since it names the same param and morph knob, and its record moves to the end. A negative
    // range leaves max below min: 0.9 - 0.5 = 0.4.
    EXPECT_TRUE(p.add_morph(1, 2, 3, 0.1f));
    EXPECT_TRUE(p.add_morph(1, 4, 3, 0.2f)); // base from the spec default
    EXPECT_TRUE(p.add_morph(1, 2, 3, -0.5f));
    EXPECT_EQ(p.morphs,
              (std::vector<MorphSpec>{{3, 1, 4, 0.5f, 0.5f + 0.2f}, {3, 1, 2, 0.9f, 0.9f - 0.5f}}));
    // The inactive variations receive the same ranges, not only the active one.
    for (const Variation& v : p.variations)
        EXPECT_EQ(v.morphs, (std::vector<MorphRange>{{3, 1, 4, 0.2f}, {3, 1, 2, -0.5f}}));

    // The base is the active variation's value even where the module differs.
    p.modules[0].params[2] = 0.1f;
    EXPECT_TRUE(p.add_morph(1, 2, 4, 0.05f));
    EXPECT_FLOAT_EQ(p.morphs.back().min, 0.9f);

    EXPECT_TRUE(p.remove_morph(1, 2, 3));
    EXPECT_FALSE(p.remove_morph(1, 2, 3));
    // Param 4 on morph knob 3 and param 2 on morph knob 4 remain, so the removal reached an
    // inactive variation too.
    EXPECT_EQ(p.variations[0].morphs.size(), 2u);
}

TEST_F(PerformanceEdit, MorphRangesAndQueries) {
    EXPECT_TRUE(p.add_morph(2, 0, 1, 0.5f));
    // Without variations every index means the patch morphs.
    EXPECT_TRUE(p.set_morph_range(7, 2, 0, 1, 0.25f));
    EXPECT_FLOAT_EQ(p.morphs[0].max, 0.5f);
    EXPECT_FALSE(p.set_morph_range(0, 2, 0, 1, std::numeric_limits<float>::infinity()));

    p.variations = {Variation{}, Variation{}};
    p.variations[0].morphs = {{1, 2, 0, 0.25f}};
    p.variations[1].morphs = {{1, 2, 0, 0.25f}};
    // Variation 1 is not active, so the patch morph keeps its max of 0.5.
    EXPECT_TRUE(p.set_morph_range(1, 2, 0, 1, -0.2f));
    EXPECT_FLOAT_EQ(p.morphs[0].max, 0.5f);
    EXPECT_EQ(p.morphs_of(1, 2, 0), (std::vector<KnobSpan>{{1, -0.2f}}));
    EXPECT_EQ(p.morphs_of(0, 2, 0), (std::vector<KnobSpan>{{1, 0.25f}}));
    // Index 2 is past the end and gives the span of the patch morphs, 0.5 - 0.25 = 0.25.
    EXPECT_EQ(p.morphs_of(2, 2, 0), (std::vector<KnobSpan>{{1, 0.25f}}));
    EXPECT_EQ(p.macro_targets(1, 1), (std::vector<MacroTarget>{{2, 0, -0.2f}}));
    EXPECT_EQ(p.macro_targets(5, 1), (std::vector<MacroTarget>{{2, 0, 0.25f}}));
    EXPECT_TRUE(p.macro_targets(0, 2).empty());
    // Only an existing morph can get a new range, and none sits on morph knob 9.
    EXPECT_FALSE(p.set_morph_range(1, 2, 0, 9, 0.1f));
    expect_mirrored();
}

TEST_F(PerformanceEdit, MacroNames) {
    // The name of macro 3 is the label of setting block 1, param 8 + 3 = 11.
    EXPECT_TRUE(p.set_macro_name(3, "  Cutoff \t"));
    EXPECT_EQ(p.labels, (std::vector<ParamLabel>{{ParamRef::setting(1, 11), {"Cutoff"}}}));
    EXPECT_FALSE(p.set_macro_name(3, "Cutoff"));
    EXPECT_TRUE(p.set_macro_name(3, "Res"));
    EXPECT_TRUE(p.set_macro_name(3, "\xe2\x80\x83")); // only white space removes it
    EXPECT_TRUE(p.labels.empty());
    EXPECT_FALSE(p.set_macro_name(3, ""));
    // 8 + 248 = 256 does not fit the 8-bit param, so 247 is the last macro that can be named. With
    // the huge index below, adding 8 in 64 bits would wrap around to 4, so the limit must hold
    // before the sum is taken.
    EXPECT_FALSE(p.set_macro_name(248, "x"));
    EXPECT_FALSE(p.set_macro_name(std::numeric_limits<std::uint64_t>::max() - 3, "x"));
    EXPECT_TRUE(p.set_macro_name(247, "Last"));
    EXPECT_EQ(p.labels[0].target, ParamRef::setting(1, 255));
}

TEST_F(PerformanceEdit, LearnAndForget) {
    ParamRef a = ParamRef::module(1, 0);
    ParamRef b = ParamRef::module(2, 0);
    p.controllers = {{7, b}, {9, a}};
    // A controller has one target and a target one controller: 7 loses b, and a loses its former
    // controller 9.
    EXPECT_TRUE(p.learn(7, a));
    EXPECT_EQ(p.controllers, (std::vector<CtrlAssign>{{7, a}}));
    EXPECT_FALSE(p.learn(7, a));
    EXPECT_EQ(p.controller_of(a), std::optional<std::uint8_t>(7));
    EXPECT_EQ(p.controller_of(b), std::nullopt);
    EXPECT_FALSE(p.forget(b));
    EXPECT_TRUE(p.forget(a));
    EXPECT_TRUE(p.controllers.empty());
}

TEST_F(PerformanceEdit, SelectVariation) {
    Variation v;
    // Knob 9 and module 3 do not exist here, so their entries have to be passed over.
    v.params = {{1, 2, 0.1f}, {1, 9, 5.0f}, {3, 0, 1.0f}};
    v.morphs = {{0, 1, 2, 0.5f}, {1, 1, 9, 0.5f}, {2, 3, 0, 0.5f}};
    p.variations = {Variation{}, v};
    Patch before = p;
    p.select_variation(2);
    EXPECT_EQ(p, before);
    p.select_variation(1);
    EXPECT_EQ(p.active_variation, 1u);
    EXPECT_FLOAT_EQ(p.modules[0].params[2], 0.1f);
    // The entry for knob 9 does not lengthen the list. The morph is built on the value just
    // loaded, 0.1 + 0.5 = 0.6, so values must be applied before morphs. The variation keeps its
    // three morph records.
    EXPECT_EQ(p.modules[0].params.size(), 3u);
    EXPECT_EQ(p.morphs, (std::vector<MorphSpec>{{0, 1, 2, 0.1f, 0.6f}}));
    EXPECT_EQ(p.variations[1].morphs.size(), 3u);
}

TEST_F(PerformanceEdit, CopyVariation) {
    p.morphs = {{0, 2, 1, 0.75f, 1.0f}};
    Variation first;
    first.params = {{1, 0, -1.0f}};
    first.dials = {0.5f};
    first.settings.volume = 90;
    p.variations = {first};
    EXPECT_FALSE(p.copy_variation(2, 2));
    // Writing to index 3 of a list of one fills 1 and 2 with snapshots of the patch. Their first
    // value is the module's 0, not the -1 of variation 0, which was not selected. The morph range
    // is max less min, 1.0 - 0.75 = 0.25.
    EXPECT_TRUE(p.copy_variation(0, 3));
    ASSERT_EQ(p.variations.size(), 4u);
    for (std::size_t k : {1u, 2u}) {
        EXPECT_EQ(p.variations[k].params,
                  (std::vector<ParamValue>{
                      {1, 0, 0}, {1, 1, 0}, {1, 2, 0.5f}, {2, 0, 0.25f}, {2, 1, 0.75f}}));
        EXPECT_EQ(p.variations[k].morphs, (std::vector<MorphRange>{{0, 2, 1, 0.25f}}));
        EXPECT_EQ(p.variations[k].dials, std::vector<float>{0.5f});
        EXPECT_EQ(p.variations[k].settings.volume, 90);
    }
    EXPECT_EQ(p.variations[3], first);

    // Copying onto the active variation shows the copied values at once.
    p.active_variation = 1;
    EXPECT_TRUE(p.copy_variation(0, 1));
    EXPECT_FLOAT_EQ(p.modules[0].params[0], -1.0f);
    expect_mirrored();

    // Without any variation the snapshot takes default settings.
    Patch q;
    q.modules = p.modules;
    // With no variations at all, source index 1 is accepted and the patch itself is copied.
    EXPECT_TRUE(q.copy_variation(1, 0));
    EXPECT_EQ(q.variations[0].settings, PatchSettings{});
    EXPECT_TRUE(q.variations[0].dials.empty());
}
