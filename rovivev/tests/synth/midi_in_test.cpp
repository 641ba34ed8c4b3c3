/*
 * Sends MidiEvents through MidiIn::handle into a Synth built from a small coded patch, then checks
 * the engine's state and what its recorder modules received. Each voice of the pool has its own
 * recorder, so wide[i] belongs to voice i. MidiIn keeps state between events, such as the MPE
 * switch, the bend ranges and the channel of a key, so the order of sends within a test matters.
 * The assignment tests call controller_change on the engine directly, without MidiIn.
 */
#include "rovivev/midi.hpp"

#include "synth/patches.hpp"
#include "synth/recorder.hpp"

#include <gtest/gtest.h>

#include <tuple>

using namespace rovivev;
using namespace rovivev::testkit;
using midi::MidiEvent;
using midi::MidiIn;
using patch::ParamRef;
using patch::VoiceMode;
using Strings = std::vector<std::string>;

namespace {

class Midi : public ::testing::Test {
protected:
    // Registered for the life of the fixture, so it outlasts the Synth in a test body. The
    // recorder stores values for its first 8 knobs; calls for knobs 8 to 39 are counted but not
    // kept.
    Kind wide{FixtureSpec("test/MidiWide", 0, 1, 40), {.takes_midi = true}};
    MidiIn in;

    // One recorder with 40 knobs in a poly patch of 4 voices; knob 0 morphed by
    // dials 0 to 7 one after another.
    PatchText patch() {
        PatchText t;
        std::vector<float> values(40, 0.0f);
        t.module(1, "test/MidiWide", values).voices(VoiceMode::poly, 4);
        // Dial d morphs knob d over 0 to 1 from a base of 0, so the knob reads the same number as
        // its dial: dial 0 at 0.5 gives params[0] = 0.5.
        for (std::uint64_t d = 0; d < 8; ++d)
            t.morph(d, 1, d, 0.0f, 1.0f);
        // Eight empty variations make 0 to 7 selectable; FixedControllers relies on 8 being out of
        // range.
        for (int v = 0; v < 8; ++v)
            t.p.variations.push_back({});
        return t;
    }
    void send(Synth& s, MidiEvent::Kind kind, std::uint8_t channel, std::uint8_t data,
              float value) {
        // data holds the key, controller or program number, and 0 for messages without one, such
        // as pitch bend. value is a fraction of the full range, signed for bend.
        in.handle(s, MidiEvent{kind, channel, data, value});
    }
    float cc_value(std::uint8_t d) { return static_cast<float>(d) / 127.0f; }
};

} // namespace

TEST_F(Midi, PerNotePitchBendWithMpe) {
    Synth s = build(patch().p);
    in.mpe = true;
    send(s, MidiEvent::note_on, 3, 60, 1.0f);
    send(s, MidiEvent::note_on, 0, 64, 1.0f);
    send(s, MidiEvent::pitch_bend, 3, 0, 0.5f);
    // Half of the channel's 48-semitone range is 24, and it reaches only the voice started on
    // channel 3.
    EXPECT_EQ(s.voices[0].graph.ctx.note_pitch, 24.0f);
    // Pitch is centred on note 64 with 256 semitones to the unit: (60 + 24 - 64) / 256 = 0.078125.
    EXPECT_FLOAT_EQ(s.voices[0].graph.ctx.pitch, (60.0f + 24.0f - 64.0f) / 256.0f);
    EXPECT_EQ(s.voices[1].graph.ctx.note_pitch, 0.0f);
    // On channel 0 the bend moves every note by the bend range.
    send(s, MidiEvent::pitch_bend, 0, 0, 0.5f);
    EXPECT_EQ(s.pitch_bend, 0.5f);
    // The global range is 2 semitones here, so 0.5 gives 1 and the -1.0 below gives -2.
    EXPECT_EQ(s.voices[1].graph.ctx.bend_semitones, 1.0f);
    // Every module hears the raw message: 0.5 is 12288 = 0x3000.
    EXPECT_EQ(wide[0].messages()[1], "e3 00 60");

    // Without MPE a bend on any channel is the global one.
    in.mpe = false;
    send(s, MidiEvent::pitch_bend, 3, 0, -1.0f);
    EXPECT_EQ(s.pitch_bend, -1.0f);
    EXPECT_EQ(s.voices[0].graph.ctx.bend_semitones, -2.0f);
}

TEST_F(Midi, RegisteredParameterSetsTheBendRange) {
    Synth s = build(patch().p);
    in.mpe = true;
    // Controllers 101 and 100 at zero select registered parameter 0, the bend range, and
    // controller 6 then enters its value in semitones. Selection and range belong to the channel,
    // so channel 3 keeps 48.
    send(s, MidiEvent::controller, 2, 101, 0.0f);
    send(s, MidiEvent::controller, 2, 100, 0.0f);
    send(s, MidiEvent::controller, 2, 6, cc_value(12));
    EXPECT_EQ(in.note_bend_range[2], 12.0f);
    EXPECT_EQ(in.note_bend_range[3], 48.0f);
    send(s, MidiEvent::note_on, 2, 60, 1.0f);
    send(s, MidiEvent::pitch_bend, 2, 0, -1.0f);
    // Full bend down over the new range: -1.0 x 12.
    EXPECT_EQ(s.voices[0].graph.ctx.note_pitch, -12.0f);
    // Another parameter selected: data entry does nothing.
    send(s, MidiEvent::controller, 2, 100, cc_value(1));
    send(s, MidiEvent::controller, 2, 6, cc_value(3));
    EXPECT_EQ(in.note_bend_range[2], 12.0f);
}

TEST_F(Midi, FixedControllers) {
    Synth s = build(patch().p);
    // 0.02 x 127 = 2.54, which rounds to 3.
    send(s, MidiEvent::controller, 0, 70, 0.02f); // byte 3
    EXPECT_EQ(s.variation, 3u);
    send(s, MidiEvent::controller, 0, 70, cc_value(8));
    EXPECT_EQ(s.variation, 3u);
    // Controller 17 spans the octave shift from -2 at the bottom to +2 at the top.
    send(s, MidiEvent::controller, 0, 17, 0.0f);
    EXPECT_EQ(s.settings.octave_shift, -2);
    send(s, MidiEvent::controller, 0, 17, 1.0f);
    EXPECT_EQ(s.settings.octave_shift, 2);
    send(s, MidiEvent::controller, 0, 7, 1.0f);
    EXPECT_EQ(s.settings.volume, 127);
    EXPECT_EQ(s.voices[0].graph.ctx.level, 1.0f);
    send(s, MidiEvent::controller, 0, 1, 0.5f);
    send(s, MidiEvent::controller, 0, 11, 0.25f);
    send(s, MidiEvent::controller, 0, 96, 0.125f);
    // A value above 1 is cut to 1.0.
    send(s, MidiEvent::controller, 0, 97, 2.0f);
    // A reference, so the checks after controller 121 see the live context. Voice 2 has played
    // nothing and still gets the controllers.
    const Context& c = s.voices[2].graph.ctx;
    EXPECT_EQ(c.wheel, 0.5f);
    EXPECT_EQ(c.expression, 0.25f);
    EXPECT_EQ(c.cc96, 0.125f);
    EXPECT_EQ(c.cc97, 1.0f);
    send(s, MidiEvent::controller, 0, 64, 0.6f);
    EXPECT_TRUE(s.pedal);
    // Reset of controllers: wheel and pedal go back to rest.
    send(s, MidiEvent::controller, 0, 121, 0.0f);
    EXPECT_EQ(c.wheel, 0.0f);
    EXPECT_FALSE(s.pedal);
    EXPECT_EQ(c.expression, 0.25f); // not reset
    send(s, MidiEvent::note_on, 0, 60, 1.0f);
    // Controller 123 ends the held note without a note-off for its key.
    send(s, MidiEvent::controller, 0, 123, 0.0f);
    EXPECT_TRUE(s.held.empty());
}

TEST_F(Midi, RawMessagesReachEveryTakingModule) {
    // A pool of 2 makes two recorders, although the patch asks for 4 voices.
    Synth s = build(patch().p, 2);
    send(s, MidiEvent::program, 5, 9, 0.0f);
    send(s, MidiEvent::channel_pressure, 5, 0, 0.5f);
    send(s, MidiEvent::controller, 5, 33, 1.0f);
    // No note is held, so delivery does not depend on a sounding voice. Program and pressure
    // messages have two bytes; 0.5 x 127 = 63.5 is sent as 64 = 0x40.
    for (Recorder* r : wide.made())
        EXPECT_EQ(r->messages(), (Strings{"c5 09", "d5 40", "b5 21 7f"}));
    EXPECT_EQ(s.touch, 0.5f);
}

TEST_F(Midi, PolyPressureGoesToTheVoiceOfTheKey) {
    Synth s = build(patch().p);
    send(s, MidiEvent::note_on, 0, 60, 1.0f);
    send(s, MidiEvent::note_on, 0, 62, 1.0f);
    for (Recorder* r : wide.made())
        r->forget();
    // Sent on channel 1 although the notes came on channel 0: the voice is found by key 62, and
    // the message keeps its own channel.
    send(s, MidiEvent::poly_pressure, 1, 62, 0.5f);
    EXPECT_EQ(wide[1].messages(), (Strings{"a1 3e 40"}));
    EXPECT_TRUE(wide[0].messages().empty());
    EXPECT_EQ(s.voices[1].pressure, 0.5f);
    EXPECT_FALSE(s.voices[0].pressure);
}

TEST_F(Midi, WideChannelsAreCutToFourBits) {
    Synth s = build(patch().p);
    // 20 = 0x14 keeps its low four bits, 4, both in the status byte 0x94 and in key_channel.
    send(s, MidiEvent::note_on, 20, 60, 1.0f);
    EXPECT_EQ(wide[0].messages(), (Strings{"94 3c 7f"}));
    EXPECT_EQ(in.key_channel[60], 4);
    send(s, MidiEvent::note_on, 0, 200, 1.0f); // a key beyond the keyboard
    EXPECT_EQ(s.voices[1].note, 127);
}

TEST_F(Midi, EveryAssignmentOfAControllerMoves) {
    PatchText t = patch();
    t.controller(20, ParamRef::module(1, 9)).controller(20, ParamRef::module(1, 10));
    t.controller(20, ParamRef::module(77, 0)); // no such module
    t.controller(21, ParamRef::setting(1, 2));
    Synth s = build(t.p);
    EXPECT_TRUE(s.controller_change(20, 127));
    MovedList moved = s.take_moved();
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved.entries()[0].target, ParamRef::module(1, 9));
    EXPECT_EQ(moved.entries()[0].value, 1.0f);
    // take_moved hands the list over and leaves it empty.
    EXPECT_TRUE(s.take_moved().empty());

    EXPECT_TRUE(s.controller_change(21, 127));
    // The dial changes in the engine and in the current variation's stored copy.
    EXPECT_EQ(s.dials[2], 1.0f);
    EXPECT_EQ(s.variations[0].dials[2], 1.0f);
    moved = s.take_moved();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved.entries()[0].target, ParamRef::setting(1, 2));
    EXPECT_FALSE(s.controller_change(22, 127));
}

TEST_F(Midi, MovedKeepsTheLast32) {
    PatchText t = patch();
    // Assignments for knobs 0 to 32 are one more than the list holds, so the entry for knob 0
    // drops out.
    for (std::uint64_t k = 0; k < 33; ++k)
        t.controller(20, ParamRef::module(1, k));
    Synth s = build(t.p);
    s.controller_change(20, 64);
    MovedList moved = s.take_moved();
    ASSERT_EQ(moved.size(), 32u);
    EXPECT_EQ(moved.entries().front().target, ParamRef::module(1, 1));
    EXPECT_EQ(moved.entries().back().target, ParamRef::module(1, 32));
}

TEST_F(Midi, DialsFollowTheirSources) {
    Synth s = build(patch().p);
    ASSERT_EQ(s.dials.size(), 8u);
    // In setting group 1, entry 8 + d chooses the source of dial d.
    s.set_setting(1, 8, 1);  // dial 0 follows the wheel
    s.set_setting(1, 14, 1); // dial 6 follows the pitch bend
    s.set_setting(1, 12, 2); // dial 4 follows controller 97
    send(s, MidiEvent::controller, 0, 1, 0.5f);
    EXPECT_EQ(s.dials[0], 0.5f);
    EXPECT_EQ(wide[0].params[0], 0.5f);
    // Bend is signed, and the dial and its knob take the negative value as it is.
    send(s, MidiEvent::pitch_bend, 0, 0, -0.5f);
    EXPECT_EQ(s.dials[6], -0.5f);
    EXPECT_EQ(wide[1].params[6], -0.5f);
    send(s, MidiEvent::controller, 0, 97, 0.75f);
    EXPECT_EQ(s.dials[4], 0.75f);
    send(s, MidiEvent::controller, 0, 64, 1.0f); // sustain is not dial 4's source now
    EXPECT_EQ(s.dials[4], 0.75f);
}

TEST_F(Midi, PedalUpReleasesOnlyWhenItWasDown) {
    Synth s = build(patch().p);
    send(s, MidiEvent::note_on, 0, 60, 1.0f);
    // 0.4 counts as up. Without a pedal-down before it, there is no change to act on and the held
    // note stays.
    send(s, MidiEvent::controller, 0, 64, 0.4f); // never down
    EXPECT_FALSE(s.voices[0].released);
    send(s, MidiEvent::controller, 0, 64, 1.0f);
    send(s, MidiEvent::note_off, 0, 60, 0.0f);
    EXPECT_TRUE(s.voices[0].sustained);
    send(s, MidiEvent::controller, 0, 64, 0.4f);
    EXPECT_TRUE(s.voices[0].released);
}

TEST_F(Midi, ControllerBytesScaleModuleKnobs) {
    // A legacy knob takes whole steps: 0..127 over 128 controller values.
    FixtureSpec steps("test/MidiSteps", 0, 1, 1);
    steps.params[0].max = 127.0f;
    steps.params[0].mapping = spec::Mapping::legacy();
    steps.params[0].scaling = spec::Scaling::stepped;
    // The range, mapping and scaling are set first, because Kind takes the spec in its
    // constructor.
    Kind k(steps);
    PatchText t;
    t.module(1, "test/MidiWide", {0.0f}).module(2, "test/MidiSteps", {0.0f});
    t.controller(30, ParamRef::module(1, 0)).controller(30, ParamRef::module(2, 0));
    Synth s = build(t.p);
    // Byte 64 gives the plain knob 64/127, about 0.504, but the stepped knob the whole number 64.
    for (auto [byte, direct, stepped] :
         {std::tuple{0, 0.0f, 0.0f}, std::tuple{64, 64.0f / 127.0f, 64.0f},
          std::tuple{127, 1.0f, 127.0f}}) {
        s.controller_change(30, static_cast<std::uint8_t>(byte));
        EXPECT_FLOAT_EQ(wide[0].params[0], direct) << byte;
        EXPECT_FLOAT_EQ(k[0].params[0], stepped) << byte;
    }
}
