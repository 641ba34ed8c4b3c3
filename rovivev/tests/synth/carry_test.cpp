/*
 * Hands a playing engine over to a freshly built one with carry_from and checks what moves, what
 * stays behind and what is sent on the MIDI output. The tests build and play one engine, build the
 * next, carry, then mostly render the next and compare. Module instances are followed by their
 * address, so a carried module is the same object and one that stayed behind is not. The order
 * matters: addresses and counts of the old engine are read before the carry, which takes state out
 * of it.
 */
#include "synth/default_voice.hpp"
#include "synth/patches.hpp"
#include "synth/recorder.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace rovivev;
using namespace rovivev::testkit;
using patch::Area;
using patch::VoiceMode;

namespace {

// Sets the voices the patch asks for, not the voices the engine builds; that pool is a separate
// argument of build.
patch::Patch poly_voice(std::uint8_t voices = 4) {
    patch::Patch p = default_voice();
    p.voice_mode = VoiceMode::poly;
    p.voices = voices;
    return p;
}

// Two held notes of different velocity. In a poly patch the first goes to voice 0 and the second
// to voice 1, which the tests below index directly.
void play(Synth& s) {
    s.start(57, std::nullopt, 0, 0.9f);
    s.start(64, std::nullopt, 0, 0.7f);
}

// Compares bits rather than values, so even 0.0 against -0.0 counts as a difference. The sizes are
// compared first, which keeps memcmp within both buffers.
bool same_samples(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The id must belong to a module of the voice area, as the result of index_of is dereferenced
// unchecked. The engine keeps ownership of the module.
module::Module* module_of(Synth& s, std::size_t voice, std::uint32_t id) {
    return s.voices[voice].graph.modules[*s.voices[voice].graph.index_of(id)].get();
}

} // namespace

// The reference engine gets the same notes and blocks but is never handed over, so any break at
// the carry shows as a differing sample.
TEST(SynthCarry, RunningModulesPlayOnWithoutABreak) {
    Synth playing = build(poly_voice());
    Synth reference = build(poly_voice());
    play(playing);
    play(reference);
    Outputs a(256), b(256);
    for (int i = 0; i < 10; ++i) {
        a.render(playing, 256);
        b.render(reference, 256);
    }
    // Must be read before the carry, after which the old engine no longer holds this instance.
    module::Module* osc = module_of(playing, 1, 2);

    Synth next = build(poly_voice());
    EXPECT_NO_HEAP(next.carry_from(playing, true));
    EXPECT_EQ(module_of(next, 1, 2), osc);
    EXPECT_NE(module_of(playing, 1, 2), osc);
    // The held notes move rather than being copied: the old engine is left with none and the new
    // one has both.
    EXPECT_TRUE(playing.held.empty());
    EXPECT_EQ(next.held.size(), 2u);
    EXPECT_EQ(next.note_count, 2u);
    // The frame count goes on from the old engine: 10 blocks of 256 are 2560.
    EXPECT_EQ(next.frames, 2560u);
    EXPECT_EQ(next.voices[1].key, 64);

    for (int i = 0; i < 4; ++i) {
        a.render(next, 256);
        b.render(reference, 256);
        EXPECT_TRUE(same_samples(a.channels[0], b.channels[0])) << "block " << i;
    }
    // The notes end in the new engine as they would have in the old.
    next.release(NoteRef::by_key(57), std::nullopt, 0.0f);
    reference.release(NoteRef::by_key(57), std::nullopt, 0.0f);
    a.render(next, 256);
    b.render(reference, 256);
    EXPECT_TRUE(same_samples(a.channels[1], b.channels[1]));
}

TEST(SynthCarry, OnlyThePlayingStateMovesWithoutModulesOrAtAnotherRate) {
    struct Case {
        // Either condition alone leaves the modules behind: the first case declines them at an
        // equal rate, the second asks for them but doubles the rate.
        bool carry_modules;
        float rate;
    } cases[] = {{false, 48000.0f}, {true, 96000.0f}};
    for (const Case& c : cases) {
        Synth playing = build(poly_voice());
        play(playing);
        playing.set_controller(Controller::wheel, 0.5f);
        playing.set_master_clock(true, true, 100.0, 8.0);
        Outputs o(480);
        o.render(playing, 480);
        module::Module* osc = module_of(playing, 0, 2);
        // The warm-up of a build counts too, so this is read from the engine instead of being
        // taken as the 480 frames rendered.
        const std::uint64_t count = playing.voices[0].graph.ctx.sample_count;

        Synth next = build(poly_voice(), 4, 512, c.rate);
        next.carry_from(playing, c.carry_modules);
        EXPECT_NE(module_of(next, 0, 2), osc);
        const double ratio = c.rate / 48000.0;
        // Counts are rescaled to cover the same time at the new rate: 480 frames stay 480 at 48000
        // and become 960 at 96000.
        EXPECT_EQ(next.frames, static_cast<std::uint64_t>(480 * ratio));
        EXPECT_EQ(next.voices[0].graph.ctx.sample_count,
                  static_cast<std::uint64_t>(static_cast<double>(count) * ratio));
        EXPECT_EQ(next.voices[0].graph.ctx.rate, c.rate);
        EXPECT_EQ(next.voices[0].graph.ctx.note, 57.0f);
        EXPECT_EQ(next.voices[1].graph.ctx.gate, 1.0f);
        EXPECT_TRUE(next.voices[1].active);
        EXPECT_EQ(next.wheel, 0.5f);
        EXPECT_EQ(next.voices[0].graph.ctx.wheel, 0.5f);
        EXPECT_EQ(next.tempo, 100.0);
        EXPECT_EQ(next.held.size(), 2u);
    }
}

TEST(SynthCarry, VoicesBeyondTheNewCountStop) {
    // Keys 60 to 63 occupy all four voices. The next patch asks for two, yet its pool still has
    // voices 2 and 3, which must come out inactive.
    Synth playing = build(poly_voice(4));
    for (std::uint8_t k = 60; k < 64; ++k)
        playing.start(k, std::nullopt, 0, 1.0f);
    Synth next = build(poly_voice(2));
    next.carry_from(playing, true);
    EXPECT_TRUE(next.voices[1].active);
    EXPECT_FALSE(next.voices[2].active);
    EXPECT_FALSE(next.voices[3].active);
    EXPECT_EQ(next.voices[0].graph.ctx.voices, 2);
}

TEST(SynthCarry, EditedValuesModesAndFollowedTexts) {
    FixtureSpec spec("test/CarryRec", 0, 1, 1);
    spec.modes.push_back({.name = "m", .count = 4, .default_ = 0});
    Kind rec(spec);
    // Value, mode and text vary separately from the module's id and kind, which stay the same in
    // the builds below.
    auto patch_with = [](float value, std::uint8_t mode, const char* text) {
        PatchText t;
        t.module(1, "test/CarryRec", {value}, Area::voice, {mode});
        t.p.modules[0].text = text;
        return t.p;
    };
    Synth playing = build(patch_with(0.25f, 1, "a"), 1);
    Recorder* old = rec.made().back();

    // A different text keeps the old instance from being carried, so it is still in the playing
    // engine for the second attempt below.
    Synth changed_text = build(patch_with(0.75f, 3, "b"), 1);
    changed_text.carry_from(playing, true);
    EXPECT_NE(changed_text.voices[0].graph.modules[0].get(), old);

    Synth followed = build(patch_with(0.75f, 3, "b"), 1);
    // Names module 1 as one to carry despite its changed text; this has to be set before
    // carry_from.
    followed.follow_states({1});
    followed.carry_from(playing, true);
    ASSERT_EQ(followed.voices[0].graph.modules[0].get(), old);
    // The carried instance was built with 0.25 and mode 1, and takes on the new patch's 0.75 and
    // mode 3.
    EXPECT_EQ(old->params[0], 0.75f);
    EXPECT_EQ(old->modes[0], 3);
}

// A module that stopped while it played (a script's that trapped) stays
// behind at the next build: the new engine's own instance plays in its place,
// in the voice and in the effects area where it stopped, and the patch's
// notes name it again only once that one stops too. The rest carry over.
TEST(SynthCarry, AStoppedModuleStartsAfreshInTheNextEngine) {
    Kind lead{FixtureSpec("test/CarryStopLead", 1, 1), {.may_stop = true}};
    Kind echo{FixtureSpec("test/CarryStopEcho", 1, 1), {.may_stop = true}};
    PatchText t;
    t.module(1, "test/CarryStopLead")
        .module(2, "test/CarryStopEcho", {}, Area::fx)
        .voices(VoiceMode::poly, 2);
    t.p.modules[1].name = "Echo";
    Synth playing = build(t.p, 2);
    Outputs o(64);
    o.render(playing, 64);
    ASSERT_EQ(lead.made().size(), 2u);
    ASSERT_EQ(echo.made().size(), 1u);
    // Instances are listed in the order they were made: voice 0's lead first, then voice 1's,
    // which is the one stopped next.
    Recorder* plays = lead.made()[0];
    lead.made()[1]->why_stopped = "integer division by zero";
    echo.made()[0]->why_stopped = "delay or table index out of range";
    o.render(playing, 64);
    // A module without a name is noted by its kind, a named one by its name, and one in the
    // effects area gets a prefix.
    EXPECT_EQ(playing.lights_handle()->stop_notes(),
              (std::vector<std::string>{
                  "test/CarryStopLead: stopped while playing: integer division by zero",
                  "FX area: Echo: stopped while playing: delay or table index out of range"}));

    Synth next = build(t.p, 2);
    ASSERT_EQ(lead.made().size(), 4u);
    ASSERT_EQ(echo.made().size(), 2u);
    EXPECT_NO_HEAP(next.carry_from(playing, true));
    EXPECT_EQ(module_of(next, 0, 1), plays);
    // Entries 0 and 1 are the old engine's leads, 2 and 3 the new one's. Voice 0 plays on with
    // entry 0, while voice 1 keeps its own entry 3.
    EXPECT_EQ(module_of(next, 1, 1), lead.made()[3]);
    EXPECT_EQ(next.fx->modules[*next.fx->index_of(2)].get(), echo.made()[1]);
    o.render(next, 64);
    std::shared_ptr<const Lights> notes = next.lights_handle();
    EXPECT_EQ(notes->stop_notes(), std::vector<std::string>{});
    EXPECT_GT(echo.made()[1]->ticks, 0u);

    // The handle taken earlier is asked again after this stop, so it must report the new note
    // without being fetched anew.
    lead.made()[3]->why_stopped = "integer division by zero";
    o.render(next, 64);
    EXPECT_EQ(notes->stop_notes(),
              std::vector<std::string>{
                  "test/CarryStopLead: stopped while playing: integer division by zero"});
}

TEST(SynthCarry, NotesSoundingOnTheMidiOutputEnd) {
    // kel/NoteOut follows the voice's key and gate; the legacy NoteSend its
    // gate input, fed by the legacy keyboard.
    PatchText kel;
    kel.module(1, "kel/NoteOut").voices(VoiceMode::mono);
    PatchText legacy;
    legacy.legacy(1, 1).legacy(2, 143).cable(1, 1, 2, 0).voices(VoiceMode::mono);
    for (const patch::Patch& p : {kel.p, legacy.p}) {
        Synth playing = build(p, 2);
        playing.start(60, std::nullopt, 0, 1.0f);
        Outputs o(64);
        o.render(playing, 64);
        ASSERT_EQ(playing.midi_out.size(), 1u);
        EXPECT_EQ(playing.midi_out[0].bytes[0], 0x90);
        // Read from the message, so that the note-off can be matched without assuming which number
        // either sender gives.
        const std::uint8_t note = playing.midi_out[0].bytes[1];

        // A rebuild that leaves the module out: its note-off leads the next block.
        Synth without = build(PatchText().voices(VoiceMode::mono).p, 2);
        EXPECT_NO_HEAP(without.carry_from(playing, true));
        o.render(without, 64);
        ASSERT_EQ(without.midi_out.size(), 1u);
        EXPECT_EQ(without.midi_out[0].time, 0u);
        EXPECT_EQ(without.midi_out[0].message()[0], 0x80);
        EXPECT_EQ(without.midi_out[0].message()[1], note);
        // The note-off is sent once: a second block must not repeat it.
        o.render(without, 64);
        EXPECT_TRUE(without.midi_out.empty());

        // A carried module keeps sounding: no note-off.
        Synth sounding = build(p, 2);
        sounding.start(60, std::nullopt, 0, 1.0f);
        o.render(sounding, 64);
        Synth same = build(p, 2);
        same.carry_from(sounding, true);
        // Checked before and after a render, since a stray note-off could be queued by the carry
        // itself or come with the next block.
        EXPECT_TRUE(same.midi_out.empty());
        o.render(same, 64);
        EXPECT_TRUE(same.midi_out.empty());

        // An engine dropped without a successor hands its note-offs over.
        Synth last = build(p, 2);
        last.start(60, std::nullopt, 0, 1.0f);
        o.render(last, 64);
        std::span<const module::Sent> offs;
        EXPECT_NO_HEAP(offs = last.release_midi());
        ASSERT_EQ(offs.size(), 1u);
        EXPECT_EQ(offs[0].message()[0], 0x80);
        // Handing over empties the list, so a second call gives nothing.
        EXPECT_TRUE(last.release_midi().empty());

        // A sending module that arrives while a note is held starts it, with
        // or without the modules carried over.
        for (const bool carry : {true, false}) {
            SCOPED_TRACE(carry ? "modules carried" : "built afresh");
            Synth before = build(PatchText().voices(VoiceMode::mono).p, 2);
            before.start(60, std::nullopt, 0, 1.0f);
            // The note is already sounding when the sender arrives, so its note-on must come from
            // the carried gate, not from a new start.
            o.render(before, 64);
            Synth arriving = build(p, 2);
            arriving.carry_from(before, carry);
            o.render(arriving, 64);
            ASSERT_EQ(arriving.midi_out.size(), 1u);
            EXPECT_EQ(arriving.midi_out[0].message()[0], 0x90);
            EXPECT_EQ(arriving.midi_out[0].message()[1], note);
        }
    }
}
