/*
 * Checks the object through which engines, patches, notes and dial moves are passed on, and the
 * texts and macro names worked out from a patch. Engines and patches come with a number as the
 * last argument; one with a lower number than what is already there is turned away, whatever the
 * order of arrival. The tests read the shared fields directly, on a single thread. The PatchInfo,
 * voice text and macro name tests need no shared object, only a Patch built on the spot.
 */
#include "kelplugin/shared.hpp"

#include "support/fake_engine.hpp"

#include <gtest/gtest.h>

namespace kelplugin {
namespace {

using rovivev::patch::Patch;
using testing::FakeEngine;

TEST(Shared, StartsWithTheDefaultPatchAndNoEngine) {
    Shared s;
    EXPECT_EQ(s.published.value.generation, 0u);
    ASSERT_TRUE(s.published.value.patch);
    EXPECT_EQ(s.published.value.patch->name, "Default Voice");
    EXPECT_EQ(s.published.value.patch->modules.size(), 11u);
    EXPECT_EQ(s.lights(), nullptr);
    EXPECT_FALSE(s.pending.value);
    EXPECT_EQ(s.variation.load(), 1u);
    EXPECT_EQ(s.tempo.load(), 120.0f);
    EXPECT_TRUE(s.want_96k.load());
}

TEST(Shared, ANewerHandOverDropsTheWaitingEngine) {
    Shared s;
    std::atomic<int> freed{0};
    auto a = std::make_unique<FakeEngine>(48000.0f);
    auto b = std::make_unique<FakeEngine>(48000.0f);
    a->freed = &freed;
    b->freed = &freed;
    // The unique_ptr is moved away below, so the raw pointer is kept to recognise the engine
    // later. It is only compared.
    FakeEngine* second = b.get();
    s.hand_over(std::move(a), false, 0);
    EXPECT_EQ(freed.load(), 0);
    s.hand_over(std::move(b), true, 1);
    // One engine is gone: the second hand-over destroyed the first, which nobody had picked up,
    // and took its place.
    EXPECT_EQ(freed.load(), 1);
    ASSERT_TRUE(s.pending.value);
    EXPECT_EQ(s.pending.value->engine.get(), second);
    EXPECT_TRUE(s.pending.value->carry_modules);

    // One built before the saved record that the waiting one was built for
    // came is dropped itself: the waiting one stays.
    auto stale = std::make_unique<FakeEngine>(48000.0f);
    stale->freed = &freed;
    // Its 0 is below the 1 of the waiting engine, so the newcomer is destroyed and the count goes
    // from 1 to 2.
    s.hand_over(std::move(stale), false, 0);
    EXPECT_EQ(freed.load(), 2);
    EXPECT_EQ(s.pending.value->engine.get(), second);
}

TEST(Shared, QueuesDropWhatDoesNotFitAndKeepOrder) {
    Shared s;
    // The queue holds 512 events: ids 0 to 511 go in and the push of id 512 returns false.
    // Draining then gives 0 to 511, so a refused event overwrites nothing.
    for (std::uint32_t i = 0; i < 513; ++i) {
        keyboards::Event e;
        e.id = i;
        EXPECT_EQ(s.notes.push(e), i < 512);
    }
    keyboards::Event e;
    for (std::uint32_t i = 0; i < 512; ++i) {
        ASSERT_TRUE(s.notes.pop(e));
        EXPECT_EQ(e.id, i);
    }
    EXPECT_FALSE(s.notes.pop(e));
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(s.dial_moves.push(DialMove{}));
    // The 65th move is refused, as 64 fill this queue.
    EXPECT_FALSE(s.dial_moves.push(DialMove{}));
}

TEST(Shared, PublishCountsGenerations) {
    Shared s;
    Patch a;
    a.name = "A";
    Patch b;
    b.name = "B";
    s.publish(PatchInfo("A", std::nullopt, a, {}), a, 0);
    EXPECT_EQ(s.published.value.generation, 1u);
    s.publish(PatchInfo("B", std::nullopt, b, {"w"}), b, 0);
    EXPECT_EQ(s.published.value.generation, 2u);
    EXPECT_EQ(s.published.value.patch->name, "B");
    EXPECT_EQ(s.info.value.name, "B");
    EXPECT_EQ(s.info.value.warnings, std::vector<std::string>{"w"});

    // A patch built before the saved record that B was built for came, and
    // published after B, is not the one that plays: B stays.
    s.publish(PatchInfo("B", std::nullopt, b, {}), b, 1);
    // The refusal changes nothing: the generation, the patch, the info and the count all stay as
    // the second publication of B left them, at 3.
    EXPECT_FALSE(s.publish(PatchInfo("A", std::nullopt, a, {}), a, 0));
    EXPECT_EQ(s.published.value.generation, 3u);
    EXPECT_EQ(s.published.value.patch->name, "B");
    EXPECT_EQ(s.info.value.name, "B");
    EXPECT_EQ(s.publish_count.load(), 3u);
}

TEST(PatchInfo, CountsVariationsAndUsedMacros) {
    Patch p;
    // A patch without variations still counts as having one.
    EXPECT_EQ(PatchInfo("x", std::nullopt, p, {}).variations, 1u);
    // Twelve variations are reported as 8, the upper limit.
    p.variations.resize(12);
    // Knobs count from 0, so 16 lies just past the 16 entries and must be ignored, not written out
    // of bounds.
    p.morphs.push_back({.knob = 16});
    p.morphs.push_back({.knob = 2});
    // Morphs of a variation count as well as those of the patch: 2 comes from the patch, 15 from
    // here.
    p.variations[5].morphs.push_back({.knob = 15});
    PatchInfo info("x", std::nullopt, p, {});
    EXPECT_EQ(info.variations, 8u);
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(info.used[k], k == 2 || k == 15) << k;
    EXPECT_FALSE(info.edited);
}

TEST(PatchInfo, VoiceText) {
    using rovivev::patch::VoiceMode;
    Patch p;
    EXPECT_EQ(voice_text(p), "Mono");
    p.voice_mode = VoiceMode::poly;
    EXPECT_EQ(voice_text(p), "Poly, 2 voices");
    // The number of voices shows only in poly mode; legato and mono below leave it out although it
    // stays 6.
    p.voices = 6;
    EXPECT_EQ(voice_text(p), "Poly, 6 voices");
    p.voice_mode = VoiceMode::legato;
    EXPECT_EQ(voice_text(p), "Legato");
    p.voice_mode = VoiceMode::mono;
    EXPECT_EQ(voice_text(p), "Mono");
}

TEST(MacroNames, FromMorphModesAndLabels) {
    using rovivev::patch::ParamRef;
    Patch p;
    auto names = macro_names(p);
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(names[k], "Macro " + std::to_string(k + 1));

    p.variations.resize(1);
    p.variations[0].settings.morph_modes[2] = 1;
    p.variations[0].settings.morph_modes[4] = 2;
    // The name for a mode depends on the knob: mode 2 gives "G.Wheel2" at index 4, but index 5
    // keeps its numbered name.
    p.variations[0].settings.morph_modes[5] = 2;
    // Labels of block 1 belong to the macros from index 8 on: 19 - 8 = 11 and 20 - 8 = 12, while 7
    // falls below the range. The text "Group 12" does not replace the numbered name, and of two
    // labels for one macro the later wins.
    p.labels.push_back({ParamRef::setting(1, 19), {"Group 12"}});
    p.labels.push_back({ParamRef::setting(1, 20), {"Tone"}});
    p.labels.push_back({ParamRef::setting(1, 20), {"Later"}});
    p.labels.push_back({ParamRef::setting(1, 7), {"Too low"}});
    p.labels.push_back({ParamRef::setting(2, 9), {"Other block"}});
    p.labels.push_back({ParamRef::setting(1, 9), {""}});
    names = macro_names(p);
    EXPECT_EQ(names[2], "Keyboard");
    EXPECT_EQ(names[4], "G.Wheel2");
    EXPECT_EQ(names[5], "Macro 6");
    EXPECT_EQ(names[11], "Macro 12");
    EXPECT_EQ(names[12], "Later");
    EXPECT_EQ(names[1], "Macro 2");

    p.active_variation = 3; // no such variation: default settings
    EXPECT_EQ(macro_names(p)[2], "Macro 3");
}

} // namespace
} // namespace kelplugin
