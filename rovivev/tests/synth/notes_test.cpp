/*
 * Follows notes through the engine: which voice takes a note, when its gate rises and falls, and
 * which MIDI messages the modules hear. Tests call the Synth directly with start, release and the
 * calls by id, and make() gives each engine a clean set of recorders. Voice state and MIDI are
 * checked separately, because sustain, stealing and octave shift treat them differently. In these
 * tests a gate_event of 2 marks a retrigger and 0 means none.
 */
#include "synth/patches.hpp"
#include "synth/recorder.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using namespace rovivev::testkit;
using patch::Area;
using patch::VoiceMode;
using Strings = std::vector<std::string>;

namespace {

// One MIDI-taking recorder per voice and one in the effects area.
class Notes : public ::testing::Test {
protected:
    Kind voice{FixtureSpec("test/NoteVoice", 0, 1, 1), {.takes_midi = true}};
    Kind effect{FixtureSpec("test/NoteFx", 0, 1), {.takes_midi = true}};

    // The recorders made before belong to engines that may be gone.
    Synth make(VoiceMode mode, std::uint8_t count = 2, std::size_t pool = 4) {
        // Emptied before building so that index 0 is the new engine's first voice. After a second
        // make() in one test, in_voice() refers to the newer engine even if the older one still
        // lives.
        voice.clear();
        effect.clear();
        Synth s = build(PatchText()
                            .module(1, "test/NoteVoice", {0.0f})
                            .module(2, "test/NoteFx", {}, Area::fx)
                            .voices(mode, count)
                            .p,
                        pool);
        // Drops whatever arrived during the build, so the expected message lists start with the
        // test's first note.
        for (Recorder* r : voice.made())
            r->forget();
        effect[0].forget();
        return s;
    }
    Recorder& in_voice(std::size_t i) { return voice[i]; }
};

} // namespace

TEST_F(Notes, AllHeldVoicesBusyStealsTheOldest) {
    Synth s = make(VoiceMode::poly);
    s.start(60, std::nullopt, 0, 0.8f);
    s.start(62, std::nullopt, 0, 0.8f);
    // Cleared by hand, so the 2 checked below can only come from the steal.
    s.voices[0].graph.gate_event = 0;
    s.start(64, std::nullopt, 0, 0.8f);
    // Two voices are allowed and both are held, so key 64 takes voice 0, which started first.
    EXPECT_EQ(s.voices[0].key, 64);
    EXPECT_EQ(s.voices[0].graph.gate_event, 2);
    EXPECT_EQ(s.voices[1].key, 62);
    // The stolen note ends before the new one starts (velocity 0.8 is byte 0x66).
    EXPECT_EQ(in_voice(0).messages(), (Strings{"90 3c 66", "80 3c 00", "90 40 66"}));
    EXPECT_EQ(in_voice(1).messages(), (Strings{"90 3e 66"}));
    // No note-off for key 60 here: only the voice lost the note, the key itself is still held.
    EXPECT_EQ(effect[0].messages(), (Strings{"90 3c 66", "90 3e 66", "90 40 66"}));
}

TEST_F(Notes, AReleasedVoiceIsReusedWithoutRetrigger) {
    Synth s = make(VoiceMode::poly);
    s.start(60, std::nullopt, 0, 1.0f);
    s.start(62, std::nullopt, 0, 1.0f);
    s.release(NoteRef::by_key(60), std::nullopt, 0.5f);
    EXPECT_TRUE(s.voices[0].released);
    EXPECT_EQ(s.voices[0].graph.ctx.gate, 0.0f);
    EXPECT_EQ(s.voices[0].graph.ctx.release_velocity, 0.5f);
    s.start(64, std::nullopt, 0, 1.0f);
    // The released voice 0 is chosen over voice 1, whose key is still down.
    EXPECT_EQ(s.voices[0].key, 64);
    // The gate had already fallen, so its rise starts the note and no retrigger is needed.
    EXPECT_EQ(s.voices[0].graph.gate_event, 0);
    EXPECT_EQ(s.voices[0].graph.ctx.gate, 1.0f);
    EXPECT_EQ(s.voices[1].key, 62);
}

TEST_F(Notes, LegatoKeepsTheGateUpAndMonoRetriggers) {
    for (VoiceMode mode : {VoiceMode::legato, VoiceMode::mono}) {
        Synth s = make(mode);
        const std::uint8_t retrigger = mode == VoiceMode::mono ? 2 : 0;
        s.start(60, std::nullopt, 0, 1.0f);
        EXPECT_EQ(s.voices[0].graph.gate_event, 0);
        s.start(62, std::nullopt, 0, 0.5f);
        EXPECT_EQ(s.voices[0].graph.gate_event, retrigger);
        EXPECT_EQ(s.voices[0].graph.ctx.note, 62.0f);
        // Cleared so that the return to key 60 has to show a retrigger of its own.
        s.voices[0].graph.gate_event = 0;
        s.release(NoteRef::by_key(62), std::nullopt, 0.0f);
        // Back to the key still held.
        EXPECT_EQ(s.voices[0].graph.ctx.note, 60.0f);
        // The older key comes back with the velocity it was played with, 1.0, not the 0.5 of the
        // note just released.
        EXPECT_EQ(s.voices[0].graph.ctx.velocity, 1.0f);
        EXPECT_EQ(s.voices[0].key, 60);
        EXPECT_EQ(s.voices[0].graph.gate_event, retrigger);
        EXPECT_EQ(s.voices[0].graph.ctx.gate, 1.0f);
        EXPECT_FALSE(s.voices[0].released);
        s.release(NoteRef::by_key(60), std::nullopt, 0.0f);
        EXPECT_TRUE(s.voices[0].released);
        EXPECT_EQ(s.voices[0].graph.ctx.gate, 0.0f);
    }
}

TEST_F(Notes, GlideFromThePreviousNote) {
    Synth s = make(VoiceMode::mono);
    s.set_setting(3, 1, 64); // some glide time
    s.set_setting(3, 0, 2);  // only while another key is held
    // With a rate of 0 glide would be off and the offsets below would prove nothing.
    ASSERT_GT(s.voices[0].graph.glide_rate, 0.0f);
    s.start(60, std::nullopt, 0, 1.0f);
    EXPECT_EQ(s.voices[0].graph.ctx.glide, 0.0f);
    s.start(64, std::nullopt, 0, 1.0f);
    // Glide is the distance from the new note back to the old one: 60 - 64 = -4.
    EXPECT_EQ(s.voices[0].graph.ctx.glide, -4.0f);
    // The pitch starts at the old note: (64 - 4 - 64) / 256.
    EXPECT_FLOAT_EQ(s.voices[0].graph.ctx.pitch, (60.0f - 64.0f) / 256.0f);
    s.all_notes_off();

    // Always: also after a pause, but never on a voice that has not played.
    Synth fresh = make(VoiceMode::mono);
    fresh.set_setting(3, 1, 64);
    fresh.set_setting(3, 0, 1);
    fresh.start(60, std::nullopt, 0, 1.0f);
    EXPECT_EQ(fresh.voices[0].graph.ctx.glide, 0.0f);
    fresh.release(NoteRef::by_key(60), std::nullopt, 0.0f);
    fresh.start(67, std::nullopt, 0, 1.0f);
    // The voice remembers its last note after the release: 60 - 67 = -7.
    EXPECT_EQ(fresh.voices[0].graph.ctx.glide, -7.0f);
}

TEST_F(Notes, OctaveShiftMovesTheNoteButNotTheMidiKey) {
    Synth s = make(VoiceMode::poly);
    s.set_setting(7, 0, 3); // +1 octave
    s.start(60, std::nullopt, 0, 1.0f);
    EXPECT_EQ(s.voices[0].note, 72);
    EXPECT_EQ(s.voices[0].graph.ctx.note, 72.0f);
    EXPECT_EQ(in_voice(0).messages(), (Strings{"90 3c 7f"}));
    // Every module of every voice hears the key as the shifted note.
    for (Recorder* r : voice.made()) {
        // Key events reach all four pool voices, while the MIDI message above is for the voice
        // that plays.
        ASSERT_EQ(r->key_count, 1u);
        EXPECT_EQ(r->keys[0].note, 72);
        EXPECT_TRUE(r->keys[0].on);
    }
    s.start(120, std::nullopt, 0, 1.0f);
    // 120 + 12 = 132 is held at the top note, 127.
    EXPECT_EQ(s.voices[1].note, 127);
}

TEST_F(Notes, NotesByIdAndByKeyAreSeparate) {
    Synth s = make(VoiceMode::poly);
    // The id note takes voice 0 and the key note voice 1, both at note 60.
    s.note_on_id(7, 60, 1.0f);
    s.start(60, std::nullopt, 0, 1.0f);
    ASSERT_EQ(s.held.size(), 2u);
    // A release by id ends that one note and leaves the key note held.
    s.note_off_id(7, 0.0f);
    EXPECT_TRUE(s.voices[0].released);
    EXPECT_FALSE(s.voices[1].released);
    EXPECT_EQ(s.held.size(), 1u);

    Synth t = make(VoiceMode::poly);
    t.note_on_id(7, 60, 1.0f);
    t.start(60, std::nullopt, 0, 1.0f);
    // A release by key ends every note on that key, here also the one started by id.
    t.release(NoteRef::by_key(60), std::nullopt, 0.0f);
    EXPECT_TRUE(t.voices[0].released);
    EXPECT_TRUE(t.voices[1].released);
    EXPECT_TRUE(t.held.empty());
}

TEST_F(Notes, TheSustainPedalHoldsTheGateNotTheMidi) {
    Synth s = make(VoiceMode::poly);
    s.set_controller(Controller::sustain, 1.0f);
    s.start(60, std::nullopt, 0, 1.0f);
    s.release(NoteRef::by_key(60), std::nullopt, 0.0f);
    EXPECT_TRUE(s.voices[0].sustained);
    EXPECT_EQ(s.voices[0].graph.ctx.gate, 1.0f);
    // The note-off is sent at once, even though the pedal keeps the gate up.
    EXPECT_EQ(in_voice(0).messages(), (Strings{"90 3c 7f", "80 3c 00"}));
    s.set_controller(Controller::sustain, 0.0f);
    EXPECT_FALSE(s.voices[0].sustained);
    EXPECT_TRUE(s.voices[0].released);
    EXPECT_EQ(s.voices[0].graph.ctx.gate, 0.0f);

    // Switching the sustain setting off lets go as well.
    s.set_controller(Controller::sustain, 1.0f);
    s.start(62, std::nullopt, 0, 1.0f);
    // The pedal is down again, so this release leaves voice 1 sustained, ready for the setting to
    // let go of it.
    s.release(NoteRef::by_key(62), std::nullopt, 0.0f);
    ASSERT_TRUE(s.voices[1].sustained);
    s.set_setting(7, 1, 0);
    EXPECT_TRUE(s.voices[1].released);
}

TEST_F(Notes, VelocityZeroStillSendsANoteOn) {
    Synth s = make(VoiceMode::poly);
    s.start(60, std::nullopt, 3, 0.0f);
    // In MIDI a note-on with velocity 0 means note-off, so the byte is raised to 1.
    EXPECT_EQ(in_voice(0).messages(), (Strings{"93 3c 01"}));
}

TEST_F(Notes, PerNoteExpressionReachesOnlyItsVoice) {
    Synth s = make(VoiceMode::poly);
    s.start(60, std::nullopt, 0, 1.0f);
    s.start(62, std::nullopt, 0, 1.0f);
    s.set_controller(Controller::wheel, 0.25f);
    // The second argument picks what is changed: 0 the pitch in semitones, 1 the pressure, 2 the
    // wheel.
    s.express(NoteRef::by_key(62), 0, 1.5f);
    EXPECT_FLOAT_EQ(s.voices[1].graph.ctx.pitch, (62.0f + 1.5f - 64.0f) / 256.0f);
    EXPECT_EQ(s.voices[0].graph.ctx.note_pitch, 0.0f);
    s.express(NoteRef::by_key(62), 1, 2.0f);
    // The 2.0 is cut to 1.0.
    EXPECT_EQ(s.voices[1].pressure, 1.0f);
    EXPECT_EQ(s.voices[1].graph.ctx.pressure, 1.0f);
    s.express(NoteRef::by_key(62), 2, 0.75f);
    EXPECT_EQ(s.voices[1].graph.ctx.wheel, 0.75f);
    // Voice 0 still follows the shared wheel; only voice 1 has a value of its own.
    EXPECT_EQ(s.voices[0].graph.ctx.wheel, 0.25f);
    // A new note starts without the old note's expression.
    s.release(NoteRef::by_key(62), std::nullopt, 0.0f);
    // Key 64 takes the released voice 1, so anything left over from key 62 would show here.
    s.start(64, std::nullopt, 0, 1.0f);
    EXPECT_FALSE(s.voices[1].pressure);
    EXPECT_EQ(s.voices[1].graph.ctx.wheel, 0.25f);
}

TEST_F(Notes, AllNotesOffEndsEveryNoteAndKey) {
    Synth s = make(VoiceMode::mono);
    s.start(60, std::nullopt, 2, 1.0f);
    // In mono mode both keys share voice 0, yet each needs its own note-off.
    s.start(64, std::nullopt, 2, 1.0f);
    for (Recorder* r : voice.made())
        r->forget();
    effect[0].forget();
    s.all_notes_off();
    EXPECT_TRUE(s.held.empty());
    EXPECT_TRUE(s.voices[0].released);
    // Entry 6 is the gate for held keys: 1 while a key is down, 0 when none is.
    EXPECT_EQ(s.held_keys[6], 0.0f);
    EXPECT_EQ(s.voices[0].graph.ctx.held_gate, 0.0f);
    // Newest first: 0x40 is key 64, 0x3c is key 60, both on channel 2.
    EXPECT_EQ(in_voice(0).messages(), (Strings{"82 40 00", "82 3c 00"}));
    EXPECT_EQ(effect[0].messages(), (Strings{"82 40 00", "82 3c 00"}));
}

TEST_F(Notes, HeldKeysSummary) {
    Synth s = make(VoiceMode::poly, 4);
    s.start(64, std::nullopt, 0, 0.1f);
    s.start(60, std::nullopt, 0, 0.2f);
    s.start(67, std::nullopt, 0, 0.3f);
    s.start(60, 9, 0, 0.4f); // the same note again, by id
    // Note and velocity of the newest, the lowest and the highest key, then the gate. Note 60 is
    // held twice: the newest entry has 0.4, while the lowest keeps the 0.2 that came first.
    EXPECT_EQ(s.held_keys, (std::array<float, 7>{60.0f, 0.4f, 60.0f, 0.2f, 67.0f, 0.3f, 1.0f}));
    const Context& c = s.voices[3].graph.ctx;
    EXPECT_EQ(c.lowest_key.velocity, 0.2f);
    EXPECT_EQ(c.highest_key.note, 67.0f);
    EXPECT_EQ(c.held_gate, 1.0f);
}

TEST_F(Notes, VoiceModeChangesEndNotesAndLimitVoices) {
    Synth s = make(VoiceMode::poly, 4);
    for (std::uint8_t k = 60; k < 64; ++k)
        s.start(k, std::nullopt, 0, 1.0f);
    s.set_voice_mode(poly, 2);
    EXPECT_TRUE(s.voices[1].active);
    EXPECT_FALSE(s.voices[2].active);
    EXPECT_FALSE(s.voices[3].active);
    EXPECT_EQ(s.voices[0].graph.ctx.voices, 2);
    // An inactive voice keeps its index and still learns the new voice count.
    EXPECT_EQ(s.voices[3].graph.ctx.voice_index, 3);
    s.set_voice_mode(mono, 2);
    // Going to mono ends all held notes.
    EXPECT_TRUE(s.held.empty());
    EXPECT_FALSE(s.voices[1].active);
    EXPECT_EQ(s.voices[1].graph.ctx.voices, 1);
    s.set_voice_mode(poly, 0);
    // The count is kept between 1 and the pool size: 0 becomes 1 and 99 becomes 4.
    EXPECT_EQ(s.poly_voices, 1u);
    s.set_voice_mode(poly, 99);
    EXPECT_EQ(s.poly_voices, 4u);
    EXPECT_EQ(s.patch_voice_mode(), (Synth::VoiceMode{poly, 4}));
}

TEST_F(Notes, TheHeldListKeepsItsRoomAndDropsTheOldest) {
    Synth s = make(VoiceMode::poly, 4);
    // Starting notes must not allocate, even when the list is full and has to drop entries.
    EXPECT_NO_HEAP({
        for (std::uint32_t id = 0; id < 300; ++id)
            s.note_on_id(id, static_cast<std::uint8_t>(id % 128), 1.0f);
    });
    ASSERT_EQ(s.held.size(), Synth::held_capacity);
    // Of ids 0 to 299 the last 256 remain, so the oldest is 300 - 256 = 44.
    EXPECT_EQ(s.held.front().note_ref, NoteRef::by_id(44));
    EXPECT_EQ(s.held.back().note_ref, NoteRef::by_id(299));
}
