// The engine rendering its voices on the plug-in's voice pool: side by side
// it plays what it plays alone, and nothing it does while playing touches the
// heap.

#include "kelplugin/pool.hpp"
#include "rovivev/midi.hpp"

#include "synth/default_voice.hpp"
#include "synth/patches.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace rovivev;
using namespace rovivev::testkit;
using midi::MidiEvent;
using patch::ParamRef;
using patch::VoiceMode;

namespace {

// The default voice played by 8 voices, with a MIDI note output, controller
// assignments and a second variation.
patch::Patch busy_patch() {
    patch::Patch p = default_voice();
    p.voice_mode = VoiceMode::poly;
    p.voices = 8;
    patch::ModuleInst out;
    out.kind = "kel/NoteOut";
    out.id = 20;
    p.modules.push_back(out);
    // Controllers 20 to 22 are among those the heap test sends, so a module parameter and two
    // settings are driven through their assignments.
    p.controllers.push_back({20, ParamRef::module(5, 1)});
    p.controllers.push_back({21, ParamRef::setting(1, 0)});
    p.controllers.push_back({22, ParamRef::setting(3, 1)});
    patch::Variation a, b;
    // Module 5's parameters 0 and 1 have both a value and a morph here, while the second variation
    // morphs parameter 0 alone and has no dials. Switching between the two therefore changes which
    // morphs exist, not just their values.
    a.params = {{5, 0, 400.0f}, {5, 1, 0.5f}};
    a.morphs = {{0, 5, 0, 5880.0f}, {1, 5, 1, 0.95f}};
    a.dials = {0.5f, 0.3f};
    b.params = {{5, 0, 900.0f}, {5, 1, 0.2f}};
    b.morphs = {{0, 5, 0, 2000.0f}};
    b.settings.glide = 1;
    p.variations = {a, b};
    return p;
}

// Compares bits, not values: 0.0 and -0.0 count as different, which == would let pass. Neither
// vector may be shorter than n.
bool same(const std::vector<float>& a, const std::vector<float>& b, std::size_t n) {
    return std::memcmp(a.data(), b.data(), n * sizeof(float)) == 0;
}

} // namespace

TEST(SynthRealTime, RunningEngineOperationsStayOffTheHeap) {
    // What has to allocate (engine, pool, buffers) is built before the first trap.
    Synth s = build(busy_patch(), 32, 512);
    kelplugin::workers::Pool pool(3);
    Outputs o(512);
    midi::MidiIn in;
    in.mpe = true;

    auto notes_and_controllers = [&] {
        // Keys 48 to 59 go out on channels 0 to 11. Twelve notes exceed the patch's 8 voices, so
        // playing beyond the voice count is covered too.
        for (std::uint8_t k = 48; k < 60; ++k)
            in.handle(s, MidiEvent{MidiEvent::note_on, static_cast<std::uint8_t>(k % 16), k, 0.8f});
        // The note is addressed by this id again in the next call and in endings, where it is let
        // go.
        s.note_on_id(0x80000001u, 72, 0.5f);
        s.note_expression_id(0x80000001u, 0, 0.5f);
        s.note_expression(50, 1, 0.5f);
        in.handle(s, MidiEvent{MidiEvent::pitch_bend, 3, 0, 0.25f});
        in.handle(s, MidiEvent{MidiEvent::pitch_bend, 0, 0, -0.25f});
        in.handle(s, MidiEvent{MidiEvent::channel_pressure, 2, 0, 0.5f});
        in.handle(s, MidiEvent{MidiEvent::poly_pressure, 0, 52, 0.5f});
        in.handle(s, MidiEvent{MidiEvent::program, 0, 3, 0.0f});
        // The order counts: 101 and 100 select a registered parameter before 6 sends it a value,
        // and 121 resets the controllers last.
        for (std::uint8_t cc : {1, 7, 11, 17, 20, 21, 22, 64, 74, 96, 97, 101, 100, 6, 121})
            in.handle(s, MidiEvent{MidiEvent::controller, 4, cc, 0.6f});
    };
    auto performance = [&] {
        s.set_variation(1);
        s.set_morph(0, 0.7f);
        const float dials[] = {0.1f, 0.2f, 0.3f};
        s.set_dials(0, dials);
        s.set_dials(1, dials);
        // Sweeps 8 blocks of 16 parameters, 128 settings, with the same value.
        for (std::uint8_t block = 1; block <= 8; ++block)
            for (std::uint8_t param = 0; param < 16; ++param)
                s.set_setting(block, param, 50);
        s.set_patch_volume(90);
        s.set_param(5, 0, 700.0f);
        s.set_param(2, 1, 3.0f);
        s.set_amount(9, 0, 5, 0, 0.5f);
        s.set_input_amount(4, 0, 5, 0, 0.5f);
        s.set_master_clock(true, true, 133.0, 2.0);
        s.take_moved();
        // 0xA0 is polyphonic key pressure on the first channel, here for key 50 with pressure 10.
        s.key_midi(50, std::array<std::uint8_t, 3>{0xA0, 50, 10});
        in.handle(s, MidiEvent{MidiEvent::controller, 0, 70, 0.0f});
    };
    auto endings = [&] {
        s.release(NoteRef::by_key(50), std::nullopt, 0.2f);
        s.note_off_id(0x80000001u, 0.0f);
        s.all_notes_off();
        // Goes down to mono and back up to 8 voices, as both directions must do without the heap.
        s.set_voice_mode(mono, 2);
        s.set_voice_mode(poly, 8);
        s.patch_voice_mode();
    };

    // The steps build on each other: silence first, then sounding notes on the pool, then changes
    // made under those notes, then uneven block lengths up to the full buffer, and the note
    // endings last.
    EXPECT_NO_HEAP(o.render(s, 512));
    EXPECT_NO_HEAP(notes_and_controllers());
    EXPECT_NO_HEAP(o.render(s, 512, &pool));
    EXPECT_NO_HEAP(performance());
    for (std::size_t n : {37u, 1u, 300u, 512u})
        EXPECT_NO_HEAP(o.render(s, n, &pool, 8, true));
    EXPECT_NO_HEAP(endings());
    EXPECT_NO_HEAP(o.render(s, 512));

    // Building a replacement engine may allocate, so it stays outside the trap; taking over the
    // playing state may not.
    Synth next = build(busy_patch(), 32, 512);
    EXPECT_NO_HEAP(next.carry_from(s, true));
    EXPECT_NO_HEAP(o.render(next, 512, &pool));
    // Given its own sample rate, so the state is also carried into an engine built for a different
    // rate setting.
    Synth other_rate = build(busy_patch(), 32, 512, 96000.0f);
    EXPECT_NO_HEAP(other_rate.carry_from(next, true));
    EXPECT_NO_HEAP(other_rate.release_midi());
}

TEST(SynthRealTime, ParallelRenderingIsBitIdenticalToSerial) {
    Synth serial = build(busy_patch(), 32, 512);
    Synth parallel = build(busy_patch(), 32, 512);
    kelplugin::workers::Pool pool(3);
    Outputs a(512), b(512);
    for (std::size_t i = 0; i < 512; ++i)
        a.in[0][i] = b.in[0][i] = std::sin(0.01f * static_cast<float>(i));
    // Lengths on both sides of 256, and odd ones, so that splitting a block into parts can't rely
    // on round sizes. Both engines keep playing from block to block, so a difference in state
    // would carry on into later blocks.
    const std::size_t blocks[] = {512, 300, 37, 31, 256, 257, 512, 64};
    std::uint8_t key = 40;
    for (int round = 0; round < 4; ++round) {
        for (std::size_t n : blocks) {
            // Both engines get the same events before either renders.
            for (Synth* s : {&serial, &parallel}) {
                s->start(key, std::nullopt, 0, 0.7f);
                s->set_morph(0, 0.1f * static_cast<float>(round));
                // At key 45 this releases key 40, started five blocks earlier. At key 42 it asks
                // for 37, which was not started, and both engines must treat that alike.
                if (key % 3 == 0)
                    s->release(NoteRef::by_key(static_cast<std::uint8_t>(key - 5)), std::nullopt,
                               0.0f);
            }
            ++key;
            a.render(serial, n, nullptr, 8, true);
            b.render(parallel, n, &pool, 8, true);
            // Stops at the first difference, since later blocks would only repeat it.
            for (std::size_t c = 0; c < 8; ++c)
                ASSERT_TRUE(same(a.channels[c], b.channels[c], n)) << "block " << n << " ch " << c;
            // Must hold before the loop below, which indexes both lists by the size of one.
            ASSERT_EQ(serial.midi_out.size(), parallel.midi_out.size());
            for (std::size_t m = 0; m < serial.midi_out.size(); ++m) {
                EXPECT_EQ(serial.midi_out[m].time, parallel.midi_out[m].time);
                EXPECT_EQ(serial.midi_out[m].bytes, parallel.midi_out[m].bytes);
            }
        }
    }
    // The voices really did play.
    float peak = 0.0f;
    for (float x : a.channels[0])
        peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.01f);
}
