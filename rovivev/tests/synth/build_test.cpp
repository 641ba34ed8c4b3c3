#include "synth/patches.hpp"
#include "synth/recorder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovivev;
using namespace rovivev::testkit;
using patch::Area;

namespace {

struct Kinds {
    Kind src{FixtureSpec("test/BuildSrc", 1, 1, 5)};
    Kind lit{FixtureSpec("test/BuildLit", 0, 2, 1), {.n_lights = 3, .view = 77}};
};

} // namespace

TEST(SynthBuild, SeedsDependOnVoiceAndModule) {
    Kinds k;
    Synth s = build(PatchText().module(1, "test/BuildSrc").module(2, "test/BuildSrc").p, 2);
    ASSERT_EQ(k.src.made().size(), 4u); // voice 0's two modules, then voice 1's
    EXPECT_EQ(k.src[0].last_seed, 0x0a5f1419u);
    EXPECT_EQ(k.src[2].last_seed, 0x1e1145c3u);
    EXPECT_EQ(k.src[1].last_seed, static_cast<std::uint32_t>(graph::fmix64((1ull << 32) | 1)));
    EXPECT_EQ(k.src[3].last_seed, static_cast<std::uint32_t>(graph::fmix64((2ull << 32) | 1)));
    // The graph's own seed came first.
    EXPECT_EQ(k.src[1].first_seed, static_cast<std::uint32_t>(graph::fmix64(1)));
}

TEST(SynthBuild, RefusesRatesThatCannotPlay) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float rate : {nan, inf, -inf, 0.0f, -0.0f, -48000.0f}) {
        auto made = Synth::build(PatchText().p, 2, 64, rate);
        ASSERT_FALSE(made) << rate;
        EXPECT_NE(made.error().find("sample rate"), std::string::npos);
    }
    // A tiny rate is odd but playable: nothing to warm up.
    EXPECT_TRUE(Synth::build(PatchText().p, 2, 64, 1.0f));
}

TEST(SynthBuild, PoolZeroBuildsOneVoice) {
    Synth s = build(PatchText().p, 0);
    EXPECT_EQ(s.voices.size(), 1u);
    EXPECT_FALSE(s.fx);
}

TEST(SynthBuild, OnlyPlacedModulesGetSlotsLightsAndKnobs) {
    Kinds k;
    Synth s = build(PatchText()
                        .module(1, "test/BuildSrc", {0.1f, 0.2f, 0.3f})
                        .module(2, "test/Nowhere", {0.5f})
                        .module(3, "test/BuildLit", {0.0f}, Area::fx)
                        .p);
    ASSERT_TRUE(s.fx);
    ASSERT_TRUE(s.place(1));
    EXPECT_EQ(s.place(1)->area, Area::voice);
    EXPECT_EQ(s.place(3)->area, Area::fx);
    EXPECT_FALSE(s.place(2));

    // Every knob of a placed kind has a slot, the ones the patch leaves out
    // (3 and 4 of the first) too: an edit or a controller can reach them.
    for (std::uint64_t knob = 0; knob < 6; ++knob)
        EXPECT_EQ(s.slots.count(ParamKey{1, knob}), knob < 5 ? 1u : 0u) << knob;
    EXPECT_EQ(s.slots.count(ParamKey{2, 0}), 0u);
    EXPECT_EQ(s.slots.count(ParamKey{3, 0}), 1u);
    EXPECT_EQ(s.slot_targets.size(), 6u);

    const Lights& l = *s.lights_handle();
    EXPECT_FALSE(l.find(2, 0));
    EXPECT_FALSE(l.output(2, 0));
    EXPECT_TRUE(l.light_at.count(3));
    EXPECT_EQ(l.light_at.at(3).count, 3u);
    EXPECT_EQ(l.output_at.at(1).count, 1u);
    EXPECT_EQ(l.output_at.at(3).count, 2u);
    EXPECT_EQ(l.view_at.count(3), 1u);
}

TEST(SynthBuild, APatchWithoutVariationsPlaysTheDefaultSettings) {
    Synth s = build(PatchText().p);
    ASSERT_EQ(s.variations.size(), 1u);
    const patch::PatchSettings& st = s.settings;
    EXPECT_TRUE(st.active);
    EXPECT_TRUE(st.bend);
    EXPECT_TRUE(st.sustain);
    EXPECT_EQ(st.volume, 100);
    EXPECT_EQ(st.bend_range, 2);
    EXPECT_EQ(st.vibrato_cents, 50);
    EXPECT_EQ(st.vibrato_rate, 64);
    EXPECT_EQ(st.octave_shift, 0);
    EXPECT_TRUE(s.dials.empty()); // no morphs, no dials
    // Mono with two voices when the patch says nothing.
    EXPECT_EQ(s.voice_mode, mono);
    EXPECT_EQ(s.poly_voices, 2u);
}

TEST(SynthBuild, AnActiveVariationBeyondTheListPlaysTheStoredPatch) {
    Kinds k;
    PatchText t;
    t.module(1, "test/BuildSrc", {0.25f});
    for (int v = 0; v < 3; ++v) {
        patch::Variation var;
        var.params.push_back({1, 0, 0.5f + static_cast<float>(v) * 0.1f});
        var.settings.volume = static_cast<std::uint8_t>(10 + v);
        t.p.variations.push_back(var);
    }
    t.p.active_variation = 5;
    Synth s = build(t.p);
    ASSERT_EQ(s.variations.size(), 3u);
    EXPECT_EQ(s.variation, 0u);
    // Variation 0 is the patch as stored; the others come from selecting them.
    EXPECT_FLOAT_EQ(s.variations[0].values[0], 0.25f);
    EXPECT_FLOAT_EQ(s.variations[1].values[0], 0.6f);
    EXPECT_FLOAT_EQ(s.variations[2].values[0], 0.7f);
    EXPECT_EQ(s.settings.volume, 10);
    EXPECT_EQ(s.variations[2].settings.volume, 12);
}

// A variation's entry for a knob the module holds no value for is skipped in
// every variation: the knob plays its default in each, as the editor shows it.
// A variation's morph on such a knob moves it from there.
TEST(SynthBuild, AnEntryForAKnobTheModuleHoldsNoValueForPlaysInNoVariation) {
    Kinds k;
    PatchText t;
    t.module(1, "test/BuildSrc", {0.25f}); // knobs 1 to 4 at their default, 0
    patch::Variation a, b;
    a.params = {{1, 0, 0.25f}, {1, 1, 0.5f}};
    b.params = {{1, 0, 0.75f}, {1, 1, 0.6f}, {1, 3, 0.9f}};
    b.morphs = {{0, 1, 3, 0.4f}};
    b.dials = {1.0f};
    t.p.variations = {a, b};
    Synth s = build(t.p);
    auto slot = [&](std::uint64_t knob) { return s.slots.at(ParamKey{1, knob}); };
    ASSERT_EQ(s.variations.size(), 2u);
    for (std::size_t v = 0; v < 2; ++v) {
        EXPECT_EQ(s.variations[v].values[slot(0)], v == 0 ? 0.25f : 0.75f) << v;
        EXPECT_EQ(s.variations[v].values[slot(1)], 0.0f) << v;
        EXPECT_EQ(s.variations[v].values[slot(3)], 0.0f) << v;
    }

    Recorder& played = k.src[0];
    s.set_variation(1);
    EXPECT_FLOAT_EQ(played.params[0], 0.75f);
    EXPECT_FLOAT_EQ(played.params[1], 0.0f);
    EXPECT_FLOAT_EQ(played.params[3], 0.4f); // 0 + 0.4 x dial 1
    s.set_variation(0);
    EXPECT_FLOAT_EQ(played.params[0], 0.25f);
    EXPECT_FLOAT_EQ(played.params[1], 0.0f);
    EXPECT_FLOAT_EQ(played.params[3], 0.0f);
}

TEST(SynthBuild, MorphsOnOneKnobMakeOneTargetAndDialsCoverTheHighestDial) {
    Kinds k;
    PatchText t;
    t.module(1, "test/BuildSrc", {0.2f, 0.3f})
        .morph(0, 1, 1, 0.1f, 0.9f)
        .morph(3, 1, 1, 0.4f, 0.6f)
        .morph(40, 1, 0, 0.0f, 1.0f); // beyond the macro dials: not played
    patch::Variation a, b;
    a.dials = {0.5f, 2.0f};
    t.p.variations = {a, b};
    Synth s = build(t.p);
    ASSERT_EQ(s.morph_targets.size(), 1u);
    const MorphTarget& target = s.morph_targets[0];
    EXPECT_FLOAT_EQ(target.base, 0.1f);
    ASSERT_EQ(target.contributions.size(), 2u);
    EXPECT_EQ(target.contributions[0].dial, 0u);
    EXPECT_FLOAT_EQ(target.contributions[0].weight, 0.8f);
    EXPECT_EQ(target.contributions[1].dial, 3u);
    ASSERT_TRUE(target.slot);
    EXPECT_EQ(*target.slot, s.slots.at(ParamKey{1, 1}));
    for (const VariationState& v : s.variations)
        EXPECT_EQ(v.dials.size(), 4u);
    EXPECT_EQ(s.dials, (std::vector<float>{0.5f, 1.0f, 0.0f, 0.0f}));
    // The target is applied: 0.1 + 0.8 x 0.5 + 0.2 x 0.
    EXPECT_FLOAT_EQ(k.src[0].params[1], 0.5f);
}

TEST(SynthBuild, WarmUpRunsEveryVoiceFor50Milliseconds) {
    Kinds k;
    Synth s =
        build(PatchText().module(1, "test/BuildSrc").module(2, "test/BuildLit", {}, Area::fx).p, 3,
              512, 48000.0f);
    ASSERT_EQ(k.src.made().size(), 3u);
    for (Recorder* r : k.src.made())
        EXPECT_EQ(r->ticks, 2400u);
    EXPECT_EQ(k.lit[0].ticks, 0u); // the effects area is not warmed
    for (const Voice& v : s.voices)
        EXPECT_EQ(v.graph.ctx.sample_count, 2400u);
    for (const auto& c : s.mix.channels)
        EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](float x) { return x == 0.0f; }));
}

TEST(SynthBuild, CompositeInstancesWithoutADefinitionAreLeftOut) {
    Kinds k;
    Synth s = build(
        PatchText().module(1, "test/BuildSrc").module(5, "composite/Thing").cable(1, 0, 5, 0).p);
    ASSERT_FALSE(s.warnings.empty());
    EXPECT_EQ(s.warnings[0],
              "module 'composite/Thing' (id 5): its definition is missing — skipped");
    EXPECT_TRUE(s.place(1));
    EXPECT_FALSE(s.place(5));
}
