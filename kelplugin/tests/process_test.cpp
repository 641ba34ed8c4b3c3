/*
 * Drives the plug-in core block by block with fake engines and checks what comes out: audio, MIDI,
 * editor queues and engine swaps. Rig::run wraps the rig's buffers, events and sink in a Block and
 * calls process on the calling thread, so a swap or a request falls in a known block. A new engine
 * goes in through offer, is taken up by the next run if it fits, and the one it replaces moves on
 * to the shared retired slot. Rebuild requests stay in the shared state until a test reads them.
 */
#include "kelplugin/kelvane.hpp"

#include "kel_testing/alloc_trap.hpp"
#include "kelplugin/modules.hpp"
#include "support/fake_engine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace kelplugin {
namespace {

using testing::FakeEngine;
using testing::FakeKit;

// Keeps the MIDI output in a fixed array, so send never allocates and can't upset the heap checks.
// Events past 4096 are dropped. Tests empty it by setting count to 0, which leaves the old entries
// in the array, so read only the first count of them.
struct Sink final : EventSink {
    void send(std::uint32_t offset, std::uint8_t status, std::uint8_t d1,
              std::uint8_t d2) override {
        if (count < events.size())
            events[count++] = {offset, status, d1, d2};
    }
    struct E {
        std::uint32_t offset;
        std::uint8_t status, d1, d2;
        bool operator==(const E&) const = default;
    };
    std::array<E, 4096> events{};
    std::size_t count = 0;
};

// An instance prepared at 48 kHz with engines from the fake kit, the first
// engine adopted in the first block.
struct Rig {
    // Declared first so that it is destroyed last: engines hold a pointer to its freed counter and
    // may still be let go while the plug-in and the shared state are torn down.
    FakeKit kit;
    testing::KitScope scope{kit};
    KelParams params;
    std::unique_ptr<Kelvane> plugin;
    // Each channel has 4096 samples, which is the upper limit for the frames passed to run.
    std::array<std::vector<float>, 8> out;
    std::array<float*, 8> out_ptrs{};
    // Not cleared by run: a test that runs again sends the same events again at the same offsets.
    std::vector<HostEvent> events;
    Sink sink;
    std::size_t n_out = 8;

    explicit Rig(bool engine_96k = false, double rate = 48000.0, std::uint32_t block = 256) {
        // Makes reset build the engine itself instead of asking the worker, so playing() is
        // already set when the constructor returns.
        LOOKED = true;
        // Has to come before reset, which chooses the engine's rate from it. Changed later, it
        // only leads to a rebuild request.
        params.set_plain(8, engine_96k ? 1 : 0);
        plugin = std::make_unique<Kelvane>(params.shared());
        plugin->reset(params, rate, block);
        for (auto& o : out)
            o.assign(4096, 0.0f);
        // Taken once the buffers have their full size. Assigning 4096 samples again later keeps
        // the same memory, so these pointers stay valid.
        for (std::size_t c = 0; c < 8; ++c)
            out_ptrs[c] = out[c].data();
        events.reserve(64);
    }
    // The cast down holds because the kit and offer make only FakeEngines. Call it again after a
    // swap or a reset, as the reference belongs to the engine playing at that moment.
    FakeEngine& engine() {
        return *const_cast<FakeEngine*>(static_cast<const FakeEngine*>(plugin->playing()));
    }
    void run(std::size_t frames) {
        Block b;
        b.outputs = std::span<float* const>(out_ptrs.data(), n_out);
        b.frames = frames;
        b.events = events;
        b.out = &sink;
        plugin->process(params, b);
    }
    // Offers a new engine as the worker or the editor would.
    FakeEngine* offer(float level, bool carry, float rate = 48000.0f) {
        // carry true stands for the editor's engine, which takes over at once with the modules'
        // state; false stands for the worker's, which fades in. The stamp is read at the moment of
        // the offer, so the engine counts as built from the current play state.
        auto e = std::make_unique<FakeEngine>(rate, level);
        e->freed = &kit.freed;
        // Read before the move empties e. The tests use it to recognise the engine, which the
        // plug-in owns from then on.
        FakeEngine* raw = e.get();
        params.shared()->hand_over(std::move(e), carry, params.shared()->play.stamp());
        return raw;
    }
};

// The output runs 31 samples late even at factor 1, so samples 0 to 30 are silent and the engine's
// level of 0.25 starts at 31. The fade length of 1440 frames is 30 ms at 48 kHz.
TEST(Process, ResetBuildsAndTheFirstBlockPlaysAfterTheLatency) {
    Rig rig;
    ASSERT_NE(rig.plugin->playing(), nullptr);
    EXPECT_EQ(rig.plugin->factor(), 1u);
    EXPECT_EQ(rig.plugin->fade_length(), 1440u);
    rig.run(64);
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_EQ(rig.out[0][i], i < 31 ? 0.0f : 0.25f) << i;
    EXPECT_EQ(rig.out[2][40], 0.0f); // separate outputs off
    EXPECT_EQ(rig.engine().voice_mode, (std::pair<std::uint8_t, std::size_t>{0, 4}));
    EXPECT_FLOAT_EQ(rig.params.shared()->peak[0].load(), 0.25f);
    EXPECT_EQ(rig.params.shared()->blocks.load(), 1u);
    EXPECT_GT(rig.params.shared()->audio_ns.load(), 0u);
}

// An offset past the block isn't lost or kept for later: 900 in a block of 256 is applied at 256,
// once all frames are rendered. The host's note value of 100 reaches the decoder as 100 / 127,
// about 0.787.
TEST(Process, EventsTakeEffectAtTheirOwnSample) {
    Rig rig;
    rig.events.push_back({.offset = 100, .kind = HostEvent::note_on, .data = 60, .value = 100});
    rig.events.push_back({.offset = 900, .kind = HostEvent::note_off, .data = 60});
    rig.run(256);
    FakeEngine& e = rig.engine();
    ASSERT_EQ(e.notes_count, 2u);
    EXPECT_EQ(e.notes[0].at, 100u);
    EXPECT_EQ(e.notes[1].at, 256u); // past the end: after the last frame
    EXPECT_EQ(e.frames, 256u);
    ASSERT_EQ(rig.kit.decoder->count, 2u);
    EXPECT_FLOAT_EQ(rig.kit.decoder->log[0].value, 100.0f / 127.0f);
}

// With blocks of 64, a call for 200 frames is rendered as 64 + 64 + 64 + 8. Offset 150 lies in the
// third chunk, 22 frames after its start at 128, and the engine must still see it at 150 of the
// whole call.
TEST(Process, LongCallsRenderInChunksWithEventsAcrossThem) {
    Rig rig(false, 48000.0, 64);
    rig.events.push_back({.offset = 10, .kind = HostEvent::note_on, .data = 1, .value = 1});
    rig.events.push_back({.offset = 150, .kind = HostEvent::note_on, .data = 2, .value = 1});
    rig.events.push_back(
        {.offset = 150, .kind = HostEvent::control_change, .data = 7, .value = 64});
    rig.run(200);
    FakeEngine& e = rig.engine();
    ASSERT_EQ(e.notes_count, 2u);
    EXPECT_EQ(e.notes[0].at, 10u);
    EXPECT_EQ(e.notes[1].at, 150u);
    EXPECT_EQ(e.frames, 200u);
    // The low byte is the controller number and bit 8 is set beside it, so controller 7 reads as
    // 0x107.
    EXPECT_EQ(rig.params.shared()->learned_cc.load(), 0x100u | 7u);
    EXPECT_EQ(rig.out[0][199], 0.25f);
}

// One item in each editor queue has to arrive within a single block, even one as short as 32
// frames.
TEST(Process, EditorQueuesReachTheEngine) {
    Rig rig;
    Shared& sh = *rig.params.shared();
    keyboards::Event on;
    on.kind = keyboards::Event::note_on;
    on.id = 5;
    on.key = 64;
    on.value = 0.5f;
    sh.notes.push(on);
    keyboards::Event cc;
    cc.kind = keyboards::Event::control;
    cc.controller = 74;
    sh.notes.push(cc);
    sh.params.push(ParamEdit{3, 1, 0.75f});
    sh.amounts.push(AmountEdit{AmountEdit::knob, 1, 0, 2, 9999, -2.0f});
    sh.amounts.push(AmountEdit{AmountEdit::input, 1, 0, 2, 0, 0.5f});
    rig.run(32);
    FakeEngine& e = rig.engine();
    ASSERT_EQ(e.notes_count, 1u);
    // Notes from the editor come to the engine with the top bit of their id set: 5 becomes
    // 0x80000005.
    EXPECT_EQ(e.notes[0].id, 5u | 0x80000000u);
    EXPECT_EQ(e.last_param.module, 3u);
    EXPECT_EQ(e.amounts_knob, 1);
    EXPECT_EQ(e.amounts_input, 1);
    EXPECT_EQ(sh.learned_cc.load() & 0xff, 74u);
    // The note was pushed before the controller, yet the decoder's first entry is the controller:
    // editor notes go to the engine without passing the decoder.
    EXPECT_EQ(rig.kit.decoder->log[0].kind, MidiMessage::control_change);
}

// Equal power means sine for the new engine and cosine for the old one, over 1440 frames. At j =
// 68 the fade is 37 frames in, t is about 0.0404, and the sample is 0.0403 * 1.0 + 0.9992 * 0.25,
// about 0.290.
TEST(Process, WorkerBuiltEngineCrossFadesWithEqualPower) {
    Rig rig;
    rig.run(64);
    FakeEngine* next = rig.offer(1.0f, false);
    rig.run(256);
    EXPECT_EQ(rig.plugin->playing(), next);
    EXPECT_TRUE(next->carried);
    EXPECT_FALSE(next->carried_modules);
    EXPECT_TRUE(rig.plugin->fading());
    // The delay line holds 31 samples of the old engine first.
    for (std::size_t j = 31; j < 256; j += 37) {
        double t = static_cast<double>(j - 31) / 1440.0 * std::numbers::pi / 2;
        EXPECT_NEAR(rig.out[0][j], std::sin(t) * 1.0 + std::cos(t) * 0.25, 1e-5) << j;
    }
    // Seven blocks of 256 make 1792 frames, more than the 1440 of the fade and the 31 of the delay
    // together, so the last block holds the new engine alone and its level is exact.
    for (int i = 0; i < 6; ++i)
        rig.run(256);
    EXPECT_FALSE(rig.plugin->fading());
    EXPECT_EQ(rig.out[0][255], 1.0f);
    // The old engine went to the retired slot for the worker to free.
    EXPECT_TRUE(rig.params.shared()->retired.value);
}

// With carry set there is no fade, but the delay line still holds 31 samples of the old engine, so
// index 31 is the first one at the new level.
TEST(Process, EditorBuiltEngineTakesOverAtOnce) {
    Rig rig;
    rig.run(64);
    FakeEngine* next = rig.offer(1.0f, true);
    rig.run(128);
    EXPECT_TRUE(next->carried_modules);
    EXPECT_FALSE(rig.plugin->fading());
    EXPECT_EQ(rig.out[0][31], 1.0f);
    EXPECT_TRUE(rig.params.shared()->retired.value);
}

// The audio thread hands replaced engines to the retired slot, and keeps one in holding when that
// slot is taken. A second swap before the slot is emptied leaves no room, so the engine held so
// far is freed on the spot.
TEST(Process, HoldingSlotKeepsOneEngineWhileTheRetiredSlotIsFull) {
    Rig rig;
    rig.run(32);
    // Made without a pointer to the kit's counter, so freeing this one doesn't change the count
    // the test compares.
    rig.params.shared()->retired.value = std::make_unique<FakeEngine>(48000.0f);
    int before = rig.kit.freed.load();
    rig.offer(0.5f, true);
    rig.run(32);
    EXPECT_TRUE(rig.plugin->holding());
    rig.offer(0.6f, true);
    rig.run(32); // the engine in holding is freed on the audio thread
    EXPECT_EQ(rig.kit.freed.load(), before + 1);
    // Once the slot is empty, the next block moves the held engine into it and holding ends, with
    // no new offer needed.
    rig.params.shared()->free_retired();
    rig.run(32);
    EXPECT_FALSE(rig.plugin->holding());
}

// The factor belongs to the engine that plays, not to the parameter: it becomes 96000 / 48000 = 2
// only when the new engine is taken up. Two blocks run before the request is read, and the
// exchange clears it so that the last check would catch a new one.
TEST(Process, TurningOn96kRequestsOneRebuildAndTheNewEngineSetsTheFactor) {
    Rig rig;
    rig.run(32);
    rig.params.set_plain(8, 1);
    rig.run(32);
    rig.run(32);
    EXPECT_EQ(rig.params.shared()->requests.exchange(0), request_rebuild);
    rig.offer(0.5f, false, 96000.0f);
    rig.run(32);
    EXPECT_EQ(rig.plugin->factor(), 2u);
    // The same offer at an unchanged rate would fade; a change of factor switches at once.
    EXPECT_FALSE(rig.plugin->fading());
    EXPECT_EQ(rig.params.shared()->requests.load(), 0);
}

TEST(Process, AnEngineBuiltBeforeAResetNeverPlaysAndIsBuiltAgain) {
    // Engines a worker or the editor finished after the host moved to 48 kHz
    // and blocks of 256: the reset's own engine plays on, and the worker is
    // asked for the kept patch again, which may be newer than the reset's.
    struct Case {
        const char* what;
        float rate;
        std::size_t longest;
        bool plays;
    };
    // An engine fits when its rate is the host's or twice that and its longest block covers the
    // host's 256 frames at that factor. At 96 kHz this takes 2 * 256 = 512, so the same 256 that
    // fits at 48 kHz is too short there.
    const Case cases[] = {
        {"the rate before", 44100.0f, 256, false},
        {"blocks shorter than the host's", 48000.0f, 128, false},
        {"twice the rate, blocks too short for it", 96000.0f, 256, false},
        {"the host's rate and block", 48000.0f, 256, true},
        {"twice the host's rate and block", 96000.0f, 512, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.run(32);
        const Engine* playing = rig.plugin->playing();
        FakeEngine* offered = rig.offer(0.5f, false, c.rate);
        // Set after the offer but before the next block, which is where the engine's fit is
        // judged.
        offered->longest = c.longest;
        rig.run(32);
        EXPECT_EQ(rig.plugin->playing(), c.plays ? offered : playing);
        if (!c.plays) {
            EXPECT_EQ(rig.params.shared()->requests.load(), request_rebuild);
            EXPECT_FALSE(rig.plugin->fading());
        }
    }
}

// A host already at 96 kHz needs no doubling. At 44.1 kHz the engine runs at 2 * 44100 = 88200
// with blocks of 2 * 256 = 512, while the fade is counted in host frames: 30 ms of 44100 is 1323.
TEST(Process, At96kHostTheFactorStaysOne) {
    Rig rig(true, 96000.0);
    EXPECT_EQ(rig.plugin->factor(), 1u);
    rig.run(32);
    EXPECT_EQ(rig.params.shared()->requests.load(), 0);
    Rig low(true, 44100.0);
    EXPECT_EQ(low.plugin->factor(), 2u);
    EXPECT_EQ(low.params.shared()->engine_rate.load(), 88200.0f);
    EXPECT_EQ(low.params.shared()->engine_block.load(), 512u);
    EXPECT_EQ(low.plugin->fade_length(), 1323u);
}

// Parameter 4 at 0 silences the output, empties the editor's note queue, ends held output notes
// and asks for a rebuild. Setting it back to 1 isn't enough to sound again: that takes a newly
// offered engine, which then starts without a fade.
TEST(Process, RunOffSilencesReleasesAndWaitsForAFreshEngine) {
    Rig rig;
    // The two notes are sent on different channels and in different blocks, so the held set must
    // keep the channel and last from block to block. The note offs repeat the channel: 0x91 ends
    // with 0x81.
    rig.engine().send({{0, 3, {0x91, 60, 100}}});
    rig.run(64); // the engine reports the note in this block
    rig.engine().send({{5, 3, {0x90, 62, 90}}});
    rig.run(64);
    ASSERT_GE(rig.sink.count, 1u);
    rig.sink.count = 0;
    keyboards::Event on;
    rig.params.shared()->notes.push(on);
    rig.params.set_plain(4, 0);
    rig.run(64);
    EXPECT_EQ(rig.engine().notes_off_all, 1);
    EXPECT_EQ(rig.params.shared()->requests.load(), request_rebuild);
    EXPECT_EQ(rig.out[0][63], 0.0f);
    keyboards::Event dropped;
    EXPECT_FALSE(rig.params.shared()->notes.pop(dropped));
    // Note offs for what the output held.
    bool off_60 = false;
    bool off_62 = false;
    for (std::size_t i = 0; i < rig.sink.count; ++i) {
        off_60 |= rig.sink.events[i] == Sink::E{0, 0x81, 60, 0};
        off_62 |= rig.sink.events[i] == Sink::E{0, 0x80, 62, 0};
    }
    EXPECT_TRUE(off_60);
    EXPECT_TRUE(off_62);
    rig.params.set_plain(4, 1);
    rig.run(64);
    EXPECT_EQ(rig.out[0][63], 0.0f); // still silent until the rebuilt engine comes
    rig.offer(0.5f, false);
    rig.run(64);
    EXPECT_FALSE(rig.plugin->fading());
    EXPECT_EQ(rig.out[0][63], 0.5f);
}

// Nine messages go in and seven come out. A note on with velocity 0 becomes a note off, data bytes
// keep their low seven bits (200 becomes 72), and an offset past the block moves to its last frame
// (5000 becomes 127). The 0xA0 message and the note on of only two bytes are dropped.
TEST(Process, MidiOutFollowsTheTable) {
    Rig rig;
    rig.run(32);
    rig.engine().send({
        {0, 3, {0x90, 60, 100}},
        {10, 3, {0x90, 61, 0}},
        {20, 2, {0x82, 62, 0}},
        {30, 3, {0xB0, 7, 200}},
        {40, 2, {0xC3, 5, 0}},
        {50, 3, {0xE0, 0, 64}},
        {60, 3, {0xA0, 1, 2}},
        {70, 2, {0x90, 1, 0}},
        {5000, 3, {0x90, 1, 2}},
    });
    rig.sink.count = 0;
    rig.run(128);
    std::vector<Sink::E> got(rig.sink.events.begin(), rig.sink.events.begin() + rig.sink.count);
    std::vector<Sink::E> want{{0, 0x90, 60, 100}, {10, 0x80, 61, 0}, {20, 0x82, 62, 0},
                              {30, 0xB0, 7, 72},  {40, 0xC3, 5, 0},  {50, 0xE0, 0, 64},
                              {127, 0x90, 1, 2}};
    EXPECT_EQ(got, want);
}

// The new engine knows nothing of notes the old one left sounding on the output, so they are ended
// at offset 0, ahead of anything else in that block, even when the modules' state is carried over.
TEST(Process, AdoptingAnEngineReleasesHeldOutputNotes) {
    Rig rig;
    rig.run(32);
    rig.engine().send({{0, 3, {0x90, 60, 100}}});
    rig.run(32);
    rig.sink.count = 0;
    rig.offer(0.5f, true);
    rig.run(32);
    ASSERT_GE(rig.sink.count, 1u);
    EXPECT_EQ(rig.sink.events[0], (Sink::E{0, 0x80, 60, 0}));
}

// reset is given no sink, so the dropped engine's releases wait for the next block and go out
// there exactly once. They pass through the same output rules: 0x93 with velocity 0 leaves as
// 0x83.
TEST(Process, AnEngineDroppedByAResetEndsItsNotesInTheNextBlock) {
    Rig rig;
    rig.run(32);
    // The notes the engine's modules sound; the output's held set knows neither.
    rig.engine().releases = {{{0, 3, {0x80, 60, 0}}, {0, 3, {0x93, 64, 0}}}};
    rig.engine().release_count = 2;
    rig.plugin->reset(rig.params, 48000.0, 256);
    rig.sink.count = 0;
    rig.run(32);
    std::vector<Sink::E> got(rig.sink.events.begin(), rig.sink.events.begin() + rig.sink.count);
    EXPECT_EQ(got, (std::vector<Sink::E>{{0, 0x80, 60, 0}, {0, 0x83, 64, 0}}));
    rig.sink.count = 0;
    rig.run(32);
    EXPECT_EQ(rig.sink.count, 0u);
}

// Parameter 9 asks for separate outputs, but with two channels the engine is told not to use them.
// The 7.0 in channel 2 shows that nothing is written beyond the channels the block has.
TEST(Process, FewerOutputsThanEight) {
    Rig rig;
    rig.n_out = 2;
    rig.params.set_plain(9, 1);
    rig.out[2].assign(4096, 7.0f);
    rig.run(64);
    EXPECT_FALSE(rig.engine().last_separate);
    EXPECT_EQ(rig.out[2][10], 7.0f);
}

TEST(Process, MovementsAndParametersReachShared) {
    Rig rig;
    FakeEngine& e = rig.engine();
    // Of the three dial moves, the one with 1 and 3 arrives as dial 3, the one with 8 and 7 as
    // dial 15, and the one with 2 and 1 not at all.
    e.moves[0] = {false, 4, 2, 0, 0, 0.5f};
    e.moves[1] = {true, 0, 0, 1, 3, 0.25f};
    e.moves[2] = {true, 0, 0, 8, 7, 0.75f};
    e.moves[3] = {true, 0, 0, 2, 1, 0.1f};
    e.moves_count = 4;
    rig.params.set_plain(3, 3);
    rig.params.set_plain(103, 0.4);
    rig.run(32);
    Shared& sh = *rig.params.shared();
    KnobMove k;
    ASSERT_TRUE(sh.knob_moves.pop(k));
    EXPECT_EQ(k.module, 4u);
    DialMove d;
    ASSERT_TRUE(sh.dial_moves.pop(d));
    EXPECT_EQ(d.dial, 3u);
    ASSERT_TRUE(sh.dial_moves.pop(d));
    EXPECT_EQ(d.dial, 15u);
    EXPECT_FALSE(sh.dial_moves.pop(d));
    EXPECT_EQ(sh.variation.load(), 3u);
    EXPECT_FLOAT_EQ(sh.macros[2].load(), 0.4f);
    EXPECT_EQ(e.variation_set, 1);
    // Variation 3 is row 2, as rows count from 0. The variation has to be applied before the dials
    // in the same block, or 0.4 would land in the row chosen before.
    EXPECT_FLOAT_EQ(e.dial_rows[2][2], 0.4f); // on the variation just chosen
}

TEST(Process, OutputGainAndClock) {
    Rig rig;
    rig.params.set_plain(1, -6.0);
    // Without the snap the level would still be gliding towards -6 dB at sample 63, and the exact
    // comparison, 0.25 * 0.501 or about 0.125, would fail.
    rig.params.snap_smoothers();
    rig.params.set_plain(6, 0); // not synced: the Tempo parameter
    rig.params.set_plain(5, 90);
    rig.run(64);
    EXPECT_NEAR(rig.out[0][63], 0.25f * std::pow(10.0f, -6.0f / 20.0f), 1e-6);
    EXPECT_EQ(rig.engine().tempo, 90.0);
    EXPECT_EQ(rig.params.shared()->tempo.load(), 90.0f);
}

// The host restores state (which snaps the level) on its own thread while the
// audio thread renders: the snap is handed over and carried out by the blocks,
// so the two threads never share the smoother.
TEST(Process, ASnapAskedForOnAnotherThreadTakesEffectInTheNextBlock) {
    Rig rig;
    rig.run(64);
    std::atomic<bool> stop{false};
    // Until the join, this thread alone calls run and touches the buffers, while the main thread
    // changes nothing but the parameters.
    std::thread audio([&] {
        while (!stop.load())
            rig.run(64);
    });
    for (int i = 0; i < 200; ++i) {
        rig.params.set_plain(1, i % 2 == 0 ? -30.0 : 0.0);
        rig.params.snap_smoothers();
        rig.params.set_sample_rate(i % 2 == 0 ? 44100.0 : 48000.0);
    }
    stop = true;
    audio.join();
    rig.params.set_plain(1, -12.0);
    std::thread([&] { rig.params.snap_smoothers(); }).join();
    rig.run(64);
    // Checked from sample 0, though the first 31 samples entered the delay line before the snap:
    // the level is applied after the delay. At -12 dB it is about 0.0628.
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_NEAR(rig.out[0][i], 0.25f * std::pow(10.0f, -12.0f / 20.0f), 1e-6) << i;
}

// Pushes and offers stay outside the checked calls, as offer allocates the engine itself. The
// rig's events are replayed in each run, so the checked blocks handle them too.
TEST(Process, NoHeapOnTheAudioPath) {
    Rig rig(false, 48000.0, 256);
    rig.events.push_back({.offset = 3, .kind = HostEvent::note_on, .data = 60, .value = 100});
    rig.events.push_back({.offset = 77, .kind = HostEvent::pitch_bend, .value = 9000});
    rig.run(256);
    keyboards::Event on;
    rig.params.shared()->notes.push(on);
    EXPECT_NO_HEAP(rig.run(256));
    rig.offer(1.0f, false);
    EXPECT_NO_HEAP(rig.run(256));  // adoption and fade
    EXPECT_NO_HEAP(rig.run(1000)); // chunks
    rig.params.set_plain(4, 0);
    EXPECT_NO_HEAP(rig.run(256));
}

// The buffer starts at 3.0 because silence must be written: a process that returned early without
// an engine would leave the host's old samples in place.
TEST(Process, BeforeResetItIsSilent) {
    FakeKit kit;
    testing::KitScope scope(kit);
    KelParams params;
    Kelvane plugin(params.shared());
    std::vector<float> l(64, 3.0f);
    std::array<float*, 1> outs{l.data()};
    Block b;
    b.outputs = outs;
    b.frames = 64;
    plugin.process(params, b);
    EXPECT_EQ(l[10], 0.0f);
}

} // namespace
} // namespace kelplugin
