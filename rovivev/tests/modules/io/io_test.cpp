/*
 * Checks the modules that link a patch to the outside: controller and keyboard values, audio
 * channels and MIDI messages. A test sets knobs, context or inputs on a probe and ticks it, then
 * compares the outputs, the channel frame or the drained MIDI queue. Control values come out with
 * full scale at 0.25, and notes as semitones from 64 divided by 256. Queued MIDI stays in the
 * module until it is taken, so where a test drains the queue decides which ticks its messages
 * belong to.
 */
#include "modules/io/midi.hpp"
#include "modules/probe.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <vector>

using probe::Probe;
using rovivev::Context;

namespace {

using Message = std::vector<std::uint8_t>;

// Drains a module's queued MIDI.
std::vector<Message> take(Probe& p) {
    // The callback only gets a view of the bytes, so each message is copied. Taking also empties
    // the queue, which lets a second call show that nothing new was sent.
    std::vector<Message> sent;
    p.module().take_midi(
        [&](std::span<const std::uint8_t> m) { sent.emplace_back(m.begin(), m.end()); });
    return sent;
}

} // namespace

TEST(LegacyIo, ControllerAndKeyboardOutputs) {
    struct Case {
        const char* what;
        std::string_view kind;
        std::vector<std::pair<std::size_t, float>> knobs;
        std::function<void(Context&)> set;
        std::vector<float> expect;
    } cases[] = {
        {"keyboard",
         "Keyboard",
         {},
         [](Context& c) {
             // Note 76 is 12 semitones above 64, hence 12/256; velocity 0.5 gives 0.5 * 0.25 =
             // 0.125.
             c.pitch = 0.1f;
             c.gate = 1;
             c.velocity = 0.5f;
             c.release_velocity = 0.25f;
             c.note = 76;
         },
         {0.1f, 0.25f, 0.125f, 0.0625f, 12.0f / 256, 0.0625f}},
        {"keyboard gate at 0.5 is low",
         "Keyboard",
         {},
         [](Context& c) { c.gate = 0.5f; },
         {0, 0, 0, 0, 0, 0}},
        {"mono key, last",
         "MonoKey",
         {},
         [](Context& c) {
             // The bend adds to the key: (70 + 2 - 64) / 256 = 8/256. The highest key is set as
             // well, so choosing the wrong one would show up as 18/256.
             c.last_key = {70, 0.5f};
             c.highest_key = {80, 1};
             c.bend_semitones = 2;
             c.held_gate = 1;
         },
         {8.0f / 256, 0.25f, 0.125f}},
        {"mono key, lowest",
         "MonoKey",
         {{0, 1}},
         [](Context& c) {
             // Keys under 64 go negative: 40 - 64 = -24. The held gate is left unset, so the gate
             // output stays 0 while the velocity still comes through.
             c.lowest_key = {40, 1};
         },
         {-24.0f / 256, 0, 0.25f}},
        {"mono key, highest",
         "MonoKey",
         {{0, 2}},
         [](Context& c) {
             c.last_key = {70, 0.5f};
             c.highest_key = {80, 1};
         },
         {16.0f / 256, 0, 0.25f}},
        {"device",
         "Device",
         {},
         [](Context& c) {
             c.wheel = 1;
             c.pressure = 0.5f;
             c.expression = 0.25f;
             c.sustain = true;
             c.bend = -1;
             c.cc96 = 0.5f;
             c.cc97 = 1;
         },
         {0.25f, 0.125f, 0.0625f, 0.25f, -0.25f, 0.125f, 0.25f}},
        {"status", "status", {}, [](Context&) {}, {0.25f, 0.25f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe p(c.kind);
        p.knobs({});
        for (auto [i, v] : c.knobs)
            p.knob(i, v);
        c.set(p.ctx());
        p.tick();
        for (std::size_t i = 0; i < c.expect.size(); ++i)
            EXPECT_FLOAT_EQ(p.out(i), c.expect[i]) << "output " << i;
    }
}

TEST(LegacyIo, AudioInputsReadTheirChannels) {
    struct Case {
        const char* what;
        std::string_view kind;
        std::vector<std::pair<std::size_t, float>> knobs;
        std::vector<float> expect; // channel i holds i + 1
    } cases[] = {
        {"In2 main", "In2", {}, {17, 18}},
        {"In2 pad 0 doubles", "In2", {{2, 0}}, {34, 36}},
        {"In2 pad 3 quarters", "In2", {{2, 3}}, {4.25f, 4.5f}},
        {"In2 sidechain", "In2", {{0, 1}}, {19, 20}},
        {"In2 source 2", "In2", {{0, 2}}, {13, 14}},
        {"In2 source 3", "In2", {{0, 3}}, {15, 16}},
        {"In2 off", "In2", {{1, 0}}, {0, 0}},
        {"In4 main and sidechain", "In4", {}, {17, 18, 19, 20}},
        {"In4 source 1", "In4", {{0, 1}}, {13, 14, 15, 16}},
        {"FxIn even", "FxIn", {}, {9, 10}},
        {"FxIn odd", "FxIn", {{0, 1}}, {11, 12}},
        {"FxIn off", "FxIn", {{1, 0}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe p(c.kind);
        EXPECT_EQ(p.module().role(), 2);
        // Each channel holds its index plus 1, so an expected value names its source: 17 is
        // channel 16. With pad 0 the same channel reads 17 * 2 = 34, with pad 3 it reads 17 / 4 =
        // 4.25.
        for (std::size_t i = 0; i < 20; ++i)
            p.ctx().channels[i] = static_cast<float>(i + 1);
        for (auto [i, v] : c.knobs)
            p.knob(i, v);
        p.tick();
        for (std::size_t i = 0; i < c.expect.size(); ++i)
            EXPECT_FLOAT_EQ(p.out(i), c.expect[i]) << "output " << i;
    }
}

TEST(LegacyIo, AudioOutputsAddIntoTheirChannels) {
    struct Case {
        const char* what;
        std::string_view kind;
        std::vector<std::pair<std::size_t, float>> knobs;
        std::size_t first;
        float gain; // with the patch output level at 0.5
    } cases[] = {
        {"Out2 main, scaled by the level", "Out2", {}, 0, 0.5f},
        {"Out2 dest 1", "Out2", {{0, 1}}, 2, 0.5f},
        {"Out2 dest 2, not scaled", "Out2", {{0, 2}}, 8, 1},
        {"Out2 dest 3", "Out2", {{0, 3}}, 10, 1},
        {"Out2 dest 4", "Out2", {{0, 4}}, 12, 1},
        {"Out2 dest 5", "Out2", {{0, 5}}, 14, 1},
        {"Out2 pad doubles", "Out2", {{2, 1}}, 0, 1},
        {"Out2 off", "Out2", {{1, 0}}, 0, 0},
        {"Out4 main", "Out4", {}, 0, 0.5f},
        {"Out4 dest 1", "Out4", {{0, 1}}, 8, 1},
        {"Out4 dest 2", "Out4", {{0, 2}}, 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe p(c.kind);
        EXPECT_EQ(p.module().role(), 1);
        // The level applies to channels 0 to 3 only; from channel 8 up the gain stays 1. The
        // doubling pad cancels it: 0.5 * 2 = 1.
        p.ctx().level = 0.5f;
        for (auto [i, v] : c.knobs)
            p.knob(i, v);
        p.in({0.25f, -0.5f, 0.125f, 1.0f}).tick();
        std::array<float, 20> frame{};
        frame[c.first] = 1.0f; // outputs add to what is there
        p.module().write_channels(frame);
        std::size_t n = p.spec().inputs.size();
        const float in[] = {0.25f, -0.5f, 0.125f, 1.0f};
        // The whole frame is checked, so a write outside the chosen channels fails too. For the
        // main Out2, channel 0 ends at 1 + 0.25 * 0.5 = 1.125, channel 1 at -0.25 and the rest at
        // 0.
        for (std::size_t ch = 0; ch < 20; ++ch) {
            float expect = 0;
            if (ch >= c.first && ch < c.first + n)
                expect = in[ch - c.first] * c.gain;
            if (ch == c.first)
                expect += 1.0f;
            EXPECT_FLOAT_EQ(frame[ch], expect) << "channel " << ch;
        }
    }
}

TEST(LegacyIo, OutputDestinationBeyondTheLastStaysInTheFrame) {
    Probe p("Out2");
    // 40 lies far past the last destination, 5, and has to act like it: channels 14 and 15, at
    // full gain. Used as it is, it would point beyond the 20 floats of the frame.
    p.module().set_param(0, 40.0f);
    p.in({1.0f, 1.0f}).tick();
    std::array<float, 20> frame{};
    p.module().write_channels(frame);
    EXPECT_EQ(frame[14], 1.0f);
    EXPECT_EQ(frame[15], 1.0f);
}

TEST(LegacyMidi, DataBytesAndChannels) {
    using rovivev::modules::io::midi::byte;
    using rovivev::modules::io::midi::channel;
    // Halves round up and finite values clamp to 0..127, but infinity gives 0, not 127. A channel
    // out of range becomes 0 rather than wrapping: masking -1 to four bits would give 15.
    EXPECT_EQ(byte(64.5f), 65);
    EXPECT_EQ(byte(128.0f), 127);
    EXPECT_EQ(byte(-3.0f), 0);
    EXPECT_EQ(byte(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(byte(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(channel(15), 15);
    EXPECT_EQ(channel(16), 0);
    EXPECT_EQ(channel(-1), 0);
}

TEST(LegacyMidi, CtrlSendSendsOncePerRisingEdgeWithAPulse) {
    Probe p("CtrlSend");
    p.knobs({{0, 74}, {2, 3}});
    EXPECT_TRUE(p.module().sends_midi());
    p.in({0.25f, 0.25f}).tick();
    EXPECT_EQ(take(p), (std::vector<Message>{{0xB3, 74, 127}}));
    // Starts at 1 to count the tick above, whose output is not read. The loop then has to see 47
    // more high samples, and its 100 ticks show that the pulse ends although the gate stays high.
    int high = 1;
    for (int i = 0; i < 100; ++i) {
        high += p.tick()[0] > 0;
        EXPECT_TRUE(take(p).empty()) << "held high sends nothing more";
    }
    EXPECT_EQ(high, 48) << "1 ms at 48 kHz";
    // The gate has to fall before 0.1 can count as a new rising edge.
    p.in({0.0f}).tick();
    p.in({0.1f, 0.0f}).tick();
    EXPECT_EQ(take(p), (std::vector<Message>{{0xB3, 74, 0}}));
}

TEST(LegacyMidi, AFifthMessageInOneSampleIsDropped) {
    Probe p("CtrlSend");
    // Nothing is drained between these ticks, so five rising edges compete for four places. The
    // second take shows that the fifth message is lost, not delayed.
    for (int i = 0; i < 5; ++i) {
        p.in({1.0f}).tick();
        p.in({0.0f}).tick();
    }
    EXPECT_EQ(take(p).size(), 4u);
    EXPECT_TRUE(take(p).empty());
}

TEST(LegacyMidi, ProgramChange) {
    Probe p("PCSend");
    // Channel 16 is out of range and falls back to 0, giving status 0xC0. The input adds 2/256,
    // two steps, to program 5.
    p.knobs({{0, 5}, {1, 16}});
    p.in({1.0f, 2.0f / 256}).tick();
    EXPECT_EQ(take(p), (std::vector<Message>{{0xC0, 7}}));
    EXPECT_EQ(p.out(0), 0.25f);
}

TEST(LegacyMidi, AutomateEchoesOnlyWhenAsked) {
    for (float echo : {0.0f, 1.0f}) {
        Probe p("Automate");
        p.knobs({{2, 1}, {3, echo}});
        float peak = 0;
        // Even passes are high, which makes five rising edges in ten ticks.
        for (int i = 0; i < 10; ++i)
            peak = std::max(peak, p.in({i % 2 ? 0.0f : 1.0f}).tick()[0]);
        EXPECT_EQ(peak, echo > 0 ? 0.25f : 0.0f);
        auto sent = take(p);
        ASSERT_EQ(sent.size(), 4u); // the queue holds four
        EXPECT_EQ(sent[0], (Message{0xB1, 7, 64}));
    }
}

TEST(LegacyMidi, NoteSendPairsNoteOnAndOff) {
    Probe p("NoteSend");
    p.knobs({{0, 0}, {2, 2}});
    p.in({0.25f, 0.0f, 1.0f / 256}).tick();
    EXPECT_EQ(take(p), (std::vector<Message>{{0x92, 65, 1}})) << "velocity 0 goes out as 1";
    // Changing note and channel while the gate is held must not affect the sounding note. Its
    // note-off still carries 65 on channel 2, or the receiver would be left with a hanging note;
    // the new settings first appear in the next note-on.
    p.knob(1, 30).knob(2, 5);
    p.run(10);
    EXPECT_TRUE(take(p).empty());
    p.in({0.0f}).tick();
    EXPECT_EQ(take(p), (std::vector<Message>{{0x82, 65, 0}})) << "the note that sounded";
    p.in({0.0f}).tick();
    EXPECT_TRUE(take(p).empty());
    // An input of 0.25 adds full scale to the velocity knob's 0, giving 127.
    p.in({1.0f, 0.25f, 0.0f}).tick();
    EXPECT_EQ(take(p), (std::vector<Message>{{0x95, 30, 127}}));
}

TEST(LegacyMidi, NoteSendEndsItsNoteWhenReset) {
    Probe p("NoteSend");
    p.in({1.0f}).tick();
    EXPECT_EQ(take(p), (std::vector<Message>{{0x90, 64, 100}}));
    // Reset has to send the note-off itself, because it also forgets that the gate was high. That
    // is why the next tick sees the held gate as a new edge.
    p.module().reset();
    EXPECT_EQ(take(p), (std::vector<Message>{{0x80, 64, 0}}));
    p.tick();
    EXPECT_EQ(take(p), (std::vector<Message>{{0x90, 64, 100}})) << "a gate still high starts again";
    p.in({0.0f}).tick();
    p.module().reset();
    // Throws away the note-off queued when the gate fell, so the last check sees only what the
    // second reset sends.
    take(p);
    p.module().reset();
    EXPECT_TRUE(take(p).empty()) << "nothing sounding, nothing sent";
}

TEST(LegacyMidi, ReceiversOutputNothing) {
    for (std::string_view kind : {"CtrlRcv", "NoteRcv", "NoteZone"}) {
        Probe p(kind);
        // Turning a knob on a receiver must not put a value on its outputs.
        p.knob(0, 5);
        for (float v : p.tick())
            EXPECT_EQ(v, 0.0f) << kind;
        EXPECT_FALSE(p.module().sends_midi());
    }
}
