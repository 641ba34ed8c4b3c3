/*
 * Builds small patches from recording test modules, renders blocks through the synth and compares
 * the output samples, recorder tick counts, outgoing MIDI and clock with worked values. The
 * fixture's module kinds exist before a patch names them, and building a synth already runs the
 * modules for a warm-up. Tests that count ticks therefore either include that warm-up or start
 * from a recorder's current count.
 */
#include "synth/patches.hpp"
#include "synth/recorder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovivev;
using namespace rovivev::testkit;
using patch::Area;
using patch::VoiceMode;

namespace {

// Runs every job on the caller and remembers how it was asked.
class CountingWorkers : public Workers {
public:
    // Indices run in order on the calling thread, so the list needs no lock and one entry stands
    // for one hand-over by the synth.
    void run(std::size_t count, Job job) override {
        counts.push_back(count);
        for (std::size_t i = 0; i < count; ++i)
            job(i);
    }
    std::vector<std::size_t> counts;
};

// The same two-input shape as the plain output kind; only the legacy flag differs, and it brings
// in the volt scaling and the clamp.
FixtureSpec legacy_out() {
    FixtureSpec s("test/RenderLegacyOut", 2, 0);
    s.legacy = true;
    return s;
}

class Render : public ::testing::Test {
protected:
    static constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
    // With send_at at the largest 64-bit value the tick count doesn't reach it, so a level sends
    // no MIDI until a test lowers it.
    Kind level{FixtureSpec("test/RenderLevel", 0, 1, 1), {.send_at = never}};
    Kind out{FixtureSpec("test/RenderOut", 2, 0), {.role = module::output}};
    Kind soft{FixtureSpec("test/RenderSoft", 2, 0), {.role = module::output, .limits = true}};
    Kind out67{FixtureSpec("test/RenderOut67", 2, 0), {.role = module::output, .channel = 6}};
    // Channel 8 is past the host outputs 0 to 7: what a voice writes here is read in the effects
    // area by the bus kind below, which has the same channel number.
    Kind out8{FixtureSpec("test/RenderOut8", 2, 0), {.role = module::output, .channel = 8}};
    Kind old_out{legacy_out(), {.role = module::output}};
    Kind old_out8{legacy_out8(), {.role = module::output, .channel = 8}};
    Kind in{FixtureSpec("test/RenderIn", 0, 2), {.role = module::input, .channel = 16}};
    Kind bus{FixtureSpec("test/RenderBus", 0, 2), {.role = module::input, .channel = 8}};

    static FixtureSpec legacy_out8() {
        FixtureSpec s("test/RenderLegacyOut8", 2, 0);
        s.legacy = true;
        return s;
    }

    // A level into an output module of the given kind.
    PatchText level_into(const std::string& kind, float value, Area area = Area::voice) {
        // The level's one output feeds both inputs of the output module, so left and right should
        // carry the same value. Both modules sit in the same area.
        PatchText t;
        t.module(1, "test/RenderLevel", {value}, area)
            .module(2, kind, {}, area)
            .cable(1, 0, 2, 0)
            .cable(1, 0, 2, 1);
        return t;
    }
};

} // namespace

TEST_F(Render, FewerThanTwoOutputsAreSilenced) {
    Synth s = build(level_into("test/RenderOut", 0.5f).p);
    // The buffer starts at 7 so that a render which returned without writing would be noticed.
    std::vector<float> one(16, 7.0f);
    std::array<std::span<float>, 1> outs{one};
    s.process_on({}, outs, false, nullptr);
    EXPECT_TRUE(std::all_of(one.begin(), one.end(), [](float x) { return x == 0.0f; }));
    // With no outputs at all there is nothing to check but that the call returns.
    s.process_on({}, {}, false, nullptr);
}

// Up to 0.5 the limiter passes a sample unchanged; above it the result is 0.5 + 0.5 * tanh((x -
// 0.5) / 0.5), mirrored for negative input. So 3 gives tanh(5) and 0.75 gives tanh(0.5).
TEST_F(Render, TheLimiterSoftensAboveHalfScale) {
    struct Case {
        const char* kind;
        float value;
        float expected;
        Area area = Area::voice;
        bool limiter_in_fx = false;
    } cases[] = {
        {"test/RenderSoft", 3.0f, 0.5f + 0.5f * std::tanh(5.0f)},
        {"test/RenderSoft", -3.0f, -(0.5f + 0.5f * std::tanh(5.0f))},
        {"test/RenderSoft", 0.5f, 0.5f},
        {"test/RenderSoft", 0.75f, 0.5f + 0.5f * std::tanh(0.5f)},
        {"test/RenderOut", 3.0f, 3.0f},
        {"test/RenderSoft", 3.0f, 0.5f + 0.5f * std::tanh(5.0f), Area::fx},
        // A legacy output clamps first. (It reads volts x 3/64: 32 V is 1.5.)
        {"test/RenderLegacyOut", 32.0f, 0.9999999f},
        {"test/RenderLegacyOut", -32.0f, -1.0f},
        {"test/RenderLegacyOut", 32.0f, 0.5f + 0.5f * std::tanh(2.0f * (0.9999999f - 0.5f)),
         Area::voice, true},
    };
    for (const Case& c : cases) {
        PatchText t = level_into(c.kind, c.value, c.area);
        // This second output has no cables. Its presence in the effects area is enough to limit
        // what the legacy output in the voice area sends, and the limiter then sees the clamped
        // 0.9999999, not 1.5.
        if (c.limiter_in_fx)
            t.module(9, "test/RenderSoft", {}, Area::fx);
        Synth s = build(t.p);
        Outputs o(64);
        o.render(s, 64);
        // The level is constant, so one frame inside the block and the last one, on opposite
        // sides, stand for the whole block.
        EXPECT_FLOAT_EQ(o.channels[0][10], c.expected) << c.kind << " " << c.value;
        EXPECT_FLOAT_EQ(o.channels[1][63], c.expected) << c.kind << " " << c.value;
    }
    EXPECT_NEAR(0.5f + 0.5f * std::tanh(5.0f), 0.999955f, 1e-6f);
}

// The clamp applies where the voices write to the bus, before the effects read it: 32 V becomes
// 1.5 and then 0.9999999, while the plain output's 1.5 arrives whole.
TEST_F(Render, LegacyOutputsClampTheEffectsBus) {
    for (bool legacy : {false, true}) {
        PatchText t = legacy ? level_into("test/RenderLegacyOut8", 32.0f) // 1.5 in legacy units
                             : level_into("test/RenderOut8", 1.5f);
        t.module(3, "test/RenderBus", {}, Area::fx)
            .module(4, "test/RenderOut", {}, Area::fx)
            .cable(3, 0, 4, 0)
            .cable(3, 1, 4, 1);
        Synth s = build(t.p);
        Outputs o(32);
        o.render(s, 32);
        EXPECT_FLOAT_EQ(o.channels[0][5], legacy ? 0.9999999f : 1.5f);
    }
}

// An output on channel 6 is heard on 6 and 7 only when outputs are separate and the host gives
// that many channels. Otherwise it falls back to the main pair, as with two outputs.
TEST_F(Render, SeparateOutputsKeepTheirPairs) {
    struct Case {
        bool separate;
        std::size_t outputs;
        std::size_t heard; // the first channel of the pair that carries the signal
    } cases[] = {{false, 8, 0}, {true, 8, 6}, {true, 2, 0}};
    for (const Case& c : cases) {
        Synth s = build(level_into("test/RenderOut67", 0.25f).p);
        Outputs o(32);
        // Stale 9s show that channels without a signal are written with zeros and not left alone.
        for (auto& ch : o.channels)
            std::fill(ch.begin(), ch.end(), 9.0f);
        o.render(s, 32, nullptr, c.outputs, c.separate);
        for (std::size_t ch = 0; ch < c.outputs; ++ch) {
            float expected = ch == c.heard || ch == c.heard + 1 ? 0.25f : 0.0f;
            EXPECT_EQ(o.channels[ch][31], expected) << ch << " " << c.separate;
        }
    }
}

// The voice area wires only the left side and the effects area only the right, so each output
// channel proves the input path of one area.
TEST_F(Render, HostInputsReachBothAreas) {
    PatchText t;
    t.module(1, "test/RenderIn")
        .module(2, "test/RenderOut")
        .cable(1, 0, 2, 0)
        .module(3, "test/RenderIn", {}, Area::fx)
        .module(4, "test/RenderOut", {}, Area::fx)
        .cable(3, 1, 4, 1);
    Synth s = build(t.p);
    Outputs o(32);
    for (std::size_t i = 0; i < 32; ++i) {
        o.in[0][i] = 0.01f * static_cast<float>(i);
        o.in[1][i] = -0.5f;
    }
    // A main-right slice shorter than the block reads 0 after its end.
    std::array<std::span<const float>, 2> ins{std::span<const float>(o.in[0]),
                                              std::span<const float>(o.in[1]).first(10)};
    std::array<std::span<float>, 2> outs{o.spans[0], o.spans[1]};
    s.process_on(ins, outs, false, nullptr);
    // Frame 20 of the ramp is 0.01 * 20.
    EXPECT_FLOAT_EQ(o.channels[0][20], 0.2f);
    EXPECT_EQ(o.channels[1][5], -0.5f);
    EXPECT_EQ(o.channels[1][20], 0.0f);
}

TEST_F(Render, VoicesInPlayRunInEveryBlock) {
    struct Case {
        VoiceMode mode;
        std::uint8_t count;
        std::size_t running;
    } cases[] = {{VoiceMode::mono, 4, 1}, {VoiceMode::legato, 4, 1}, {VoiceMode::poly, 4, 4}};
    for (const Case& c : cases) {
        // Recorders pile up across builds, so the list is emptied before the next synth is built;
        // otherwise level[v] would still be a voice of the previous case.
        level.clear();
        Synth s = build(level_into("test/RenderOut", 0.0f).voices(c.mode, c.count).p, 6);
        Outputs o(64);
        o.render(s, 64);
        o.render(s, 64);
        for (std::size_t v = 0; v < 6; ++v) {
            // Warm-up ticks all six voices 2400 times; the two blocks of 64 then add 128 only to
            // the voices in play.
            EXPECT_EQ(level[v].ticks, v < c.running ? 2400u + 128u : 2400u) << v;
            EXPECT_EQ(s.voices[v].active, v < c.running);
        }
        EXPECT_TRUE(s.voices[0].released); // switched on without a note
    }
}

TEST_F(Render, VoicesGoToThePoolOnlyWhenItPays) {
    Synth s = build(level_into("test/RenderOut", 0.0f).voices(VoiceMode::poly, 16).p, 16, 1024);
    CountingWorkers w;
    Outputs o(600);
    // 31 frames stay on the caller and 32 go to the workers, which pins the threshold from both
    // sides.
    o.render(s, 31, &w);
    EXPECT_TRUE(w.counts.empty());
    o.render(s, 32, &w);
    EXPECT_EQ(w.counts, (std::vector<std::size_t>{16}));

    // 600 frames: chunks of 256, 256 and 88; a message sent at frame 10 of the
    // second chunk is at 266 in the block.
    w.counts.clear();
    // The count is raised before it is compared, so frame 266 is the 267th tick from here. It is
    // read after the two earlier blocks, which have already moved it.
    level[3].options.send_at = level[3].ticks + 267;
    o.render(s, 600, &w);
    EXPECT_EQ(w.counts, (std::vector<std::size_t>{16, 16, 16}));
    ASSERT_EQ(s.midi_out.size(), 1u);
    EXPECT_EQ(s.midi_out[0].time, 266u);

    Synth one = build(level_into("test/RenderOut", 0.0f).p, 16, 1024);
    w.counts.clear();
    o.render(one, 64, &w);
    EXPECT_TRUE(w.counts.empty()); // one voice in play
}

TEST_F(Render, OutgoingMidiIsMergedInTimeOrder) {
    PatchText t = level_into("test/RenderOut", 0.0f);
    t.module(5, "test/RenderLevel", {0.0f}, Area::fx);
    Synth s = build(t.p, 2, 64, 1000.0f); // 50 frames of warm-up
    Recorder& voice = level[0];
    // Two voices are built first, as recorders 0 and 1, so the effects module is recorder 2.
    Recorder& fx = level[2];
    // The voice sends later than the effects module, so listing voices before effects would give
    // 10, 5 and fail.
    voice.options.send_at = voice.ticks + 11; // frame 10
    fx.options.send_at = fx.ticks + 6;        // frame 5
    Outputs o(64);
    o.render(s, 64);
    ASSERT_EQ(s.midi_out.size(), 2u);
    EXPECT_EQ(s.midi_out[0].time, 5u);
    EXPECT_EQ(s.midi_out[1].time, 10u);
    EXPECT_EQ(s.midi_out[1].message().size(), 3u);
    // Both send counts are now past, and the messages of the last block must not linger.
    o.render(s, 64);
    EXPECT_TRUE(s.midi_out.empty());
}

TEST_F(Render, TheClockAdvancesWithTheBlocks) {
    Synth s = build(level_into("test/RenderOut", 0.0f).p);
    Outputs o(480);
    s.set_master_clock(true, true, 120.0, 1.0);
    o.render(s, 480);
    // 480 frames at 48 kHz are 0.01 s, and 120 BPM is 2 beats a second: 1 + 0.02.
    EXPECT_DOUBLE_EQ(s.beat, 1.02);
    // The warm-up is not counted in the synth's frames.
    EXPECT_EQ(s.frames, 480u);
    EXPECT_EQ(level[0].last.tempo, 120.0);
    s.set_master_clock(false, true, 60.0, 4.0);
    o.render(s, 480);
    // With the clock stopped the beat holds exactly at the value set, so no rounding is allowed
    // for.
    EXPECT_EQ(s.beat, 4.0);
    EXPECT_EQ(level[0].last.beat, 4.0);
    EXPECT_FALSE(level[0].last.running);
}
