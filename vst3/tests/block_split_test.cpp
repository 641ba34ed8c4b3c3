// The block splitter on its own: where parts begin, which values hold in each,
// where each part's MIDI goes in and comes out, and the transport of a part.
#include "block_split.hpp"
#include "param_changes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kel_vst3_testing::ValueQueue;
using kelplugin::vst3::BlockSplitter;

// One value handed to the apply callback. Equality compares the parameter by address and the float
// exactly, so an expected list also pins which parameter changed and in what order.
struct Applied {
    const juce::AudioProcessorParameter* param;
    float value;
    int before_part; // the number of parts rendered before it
    bool operator==(const Applied&) const = default;
};

struct Part {
    int start;
    int length;
    std::vector<int> midi; // sample positions within the part
    bool operator==(const Part&) const = default;
};

// Two parameters, one splitter and a log of what it calls. Applied values and rendered parts go
// into separate lists, tied together by before_part. Neither list is emptied here, so a test that
// renders twice clears them itself.
struct Rig {
    juce::AudioParameterFloat a{juce::ParameterID{"a", 1}, "A", 0.0f, 1.0f, 0.0f};
    juce::AudioParameterFloat b{juce::ParameterID{"b", 1}, "B", 0.0f, 1.0f, 0.0f};
    BlockSplitter splitter;
    std::vector<Applied> applied;
    std::vector<Part> parts;
    // Both input and output: process() takes the block's notes from it and leaves the notes the
    // parts sent in their place.
    juce::MidiBuffer midi;

    Rig() { splitter.prepare(2048); }

    void note_at(int position) { midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), position); }

    // Renders: each part writes its first sample's index into its samples and
    // sends one note at its own sample 5.
    void process(juce::AudioBuffer<float>& buffer) {
        auto apply = [&](juce::AudioProcessorParameter& p, float v) {
            // The count of parts so far fixes the order between the two callbacks: 0 means before
            // the first part, and with three parts 3 means after the last.
            applied.push_back({&p, v, static_cast<int>(parts.size())});
        };
        splitter.process(buffer, midi, apply,
                         [&](juce::AudioBuffer<float>& part, juce::MidiBuffer& m, int start) {
                             Part seen{start, part.getNumSamples(), {}};
                             // The positions are read before the clear below, because the same
                             // buffer then carries the part's output.
                             for (const auto event : m)
                                 seen.midi.push_back(event.samplePosition);
                             parts.push_back(seen);
                             // Writing the start index shows where the part's samples land in the
                             // whole block, since the test reads them back from the buffer it
                             // passed in.
                             for (int c = 0; c < part.getNumChannels(); ++c)
                                 for (int i = 0; i < part.getNumSamples(); ++i)
                                     part.setSample(c, i, static_cast<float>(start));
                             // Without this the incoming notes would still be in the buffer when
                             // the part returns, mixed with the one it sends.
                             m.clear();
                             // A part of five samples or fewer has no sample 5 and so sends
                             // nothing, as in the empty block.
                             if (part.getNumSamples() > 5)
                                 m.addEvent(juce::MidiMessage::noteOff(1, 60), 5);
                         });
    }
};

std::vector<int> positions(const juce::MidiBuffer& midi) {
    std::vector<int> out;
    for (const auto event : midi)
        out.push_back(event.samplePosition);
    return out;
}

TEST(BlockSplit, PartsBeginAtTheChangesWithTheirOwnMidi) {
    Rig rig;
    // In a block of 512 the offsets 200 and 300 cut it into 0 to 199, 200 to 299 and 300 to 511.
    // Both queues change at 200, which makes one cut, not two, with the queue added first applied
    // first. The point at 600 makes no cut.
    ValueQueue qa(1, {{0, 0.1}, {200, 0.2}, {600, 0.9}});
    ValueQueue qb(2, {{200, 0.5}, {300, 0.7}});
    rig.splitter.clear();
    rig.splitter.add(qa, rig.a, [](auto&, float) { FAIL() << "no room needed"; });
    rig.splitter.add(qb, rig.b, [](auto&, float) { FAIL() << "no room needed"; });
    for (int at : {0, 199, 200, 450, 511})
        rig.note_at(at);
    juce::AudioBuffer<float> buffer(2, 512);
    rig.process(buffer);

    // Positions count from the part's start: the note at 450 becomes 450 - 300 = 150 and the one
    // at 511 becomes 211. The note at 199 stays in the first part, while the one at 200 opens the
    // second.
    EXPECT_EQ(rig.parts,
              (std::vector<Part>{{0, 200, {0, 199}}, {200, 100, {0}}, {300, 212, {150, 211}}}));
    // Each change before the part it starts; the one past the end after the last.
    EXPECT_EQ(rig.applied, (std::vector<Applied>{{&rig.a, 0.1f, 0},
                                                 {&rig.a, 0.2f, 1},
                                                 {&rig.b, 0.5f, 1},
                                                 {&rig.b, 0.7f, 2},
                                                 {&rig.a, 0.9f, 3}}));
    // Samples 199 and 200 lie on either side of the first cut, so a boundary off by one would show
    // here.
    EXPECT_EQ(buffer.getSample(1, 199), 0.0f);
    EXPECT_EQ(buffer.getSample(1, 200), 200.0f);
    EXPECT_EQ(buffer.getSample(0, 511), 300.0f);
    // The parts' MIDI output, at its place in the block.
    EXPECT_EQ(positions(rig.midi), (std::vector<int>{5, 205, 305}));
}

TEST(BlockSplit, ABlockWithoutChangesInsideRendersWhole) {
    struct Case {
        const char* what;
        std::vector<std::pair<Steinberg::int32, double>> points;
        int samples;
        std::vector<Applied> applied; // parameter a
    };
    Rig rig;
    // An offset equal to the length counts as past the end: 256 in a block of 256 is applied after
    // the part. The empty block still renders one part of length 0, with offset 0 applied before
    // it and offset 10 after it.
    const Case cases[] = {
        {"no changes", {}, 256, {}},
        {"at the start", {{0, 0.25}, {0, 0.5}}, 256, {{&rig.a, 0.25f, 0}, {&rig.a, 0.5f, 0}}},
        {"at and past the end",
         {{256, 0.25}, {900, 0.5}},
         256,
         {{&rig.a, 0.25f, 1}, {&rig.a, 0.5f, 1}}},
        {"an empty block", {{0, 0.25}, {10, 0.5}}, 0, {{&rig.a, 0.25f, 0}, {&rig.a, 0.5f, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One rig serves every case, so the logs and the MIDI left by the case before, such as its
        // note at 5, must go first.
        rig.applied.clear();
        rig.parts.clear();
        rig.midi.clear();
        rig.note_at(3);
        ValueQueue q(1, c.points);
        rig.splitter.clear();
        rig.splitter.add(q, rig.a, [](auto&, float) {});
        juce::AudioBuffer<float> buffer(2, c.samples);
        rig.process(buffer);
        // Fatal, because the next check reads the first part.
        ASSERT_EQ(rig.parts.size(), 1u);
        EXPECT_EQ(rig.parts[0], (Part{0, c.samples, {3}}));
        EXPECT_EQ(rig.applied, c.applied);
    }
}

TEST(BlockSplit, QueuesBeyondItsRoomTakeTheirLastValueAtOnce) {
    Rig rig;
    rig.splitter.clear();
    std::vector<ValueQueue> queues;
    queues.reserve(BlockSplitter::max_queues + 1);
    // The bound is inclusive, which makes one queue more than the splitter has room for.
    for (std::size_t i = 0; i <= BlockSplitter::max_queues; ++i)
        queues.emplace_back(static_cast<Steinberg::Vst::ParamID>(i),
                            std::vector<std::pair<Steinberg::int32, double>>{{100, 0.5}});
    std::vector<float> at_once;
    for (ValueQueue& q : queues)
        rig.splitter.add(q, rig.b, [&](auto&, float v) { at_once.push_back(v); });
    // Just the last queue added is turned away, and its value arrives during add(), before
    // anything is rendered.
    EXPECT_EQ(at_once, std::vector<float>{0.5f});
    juce::AudioBuffer<float> buffer(2, 256);
    rig.process(buffer);
    // The queues that did fit all change at 100, so together they make a single cut.
    ASSERT_EQ(rig.parts.size(), 2u);
    EXPECT_EQ(rig.parts[1].start, 100);
}

TEST(BlockSplit, APartsTransportStandsAtItsFirstSample) {
    using Context = Steinberg::Vst::ProcessContext;
    Context host{};
    host.sampleRate = 48000.0;
    host.tempo = 120.0;
    host.projectTimeSamples = 1000;
    host.projectTimeMusic = 4.0;
    host.continousTimeSamples = 7;
    host.systemTime = 0;
    host.state = Context::kProjectTimeMusicValid | Context::kTempoValid | Context::kContTimeValid |
                 Context::kSystemTimeValid;
    // 24000 samples at 48000 Hz are half a second, which is one quarter note at 120 BPM and
    // 500,000,000 ns of system time. The continuous time moves by the samples themselves, 7 +
    // 24000.
    Context part = kelplugin::vst3::context_at(host, 24000);
    EXPECT_EQ(part.projectTimeSamples, 25000);
    EXPECT_DOUBLE_EQ(part.projectTimeMusic, 5.0); // half a second at 120 BPM
    EXPECT_EQ(part.continousTimeSamples, 24007);
    EXPECT_EQ(part.systemTime, 500'000'000);

    // Without their valid flags the musical and continuous times stay as the host gave them, while
    // the project's sample position still moves.
    host.state = 0; // nothing but the sample position is known
    part = kelplugin::vst3::context_at(host, 24000);
    EXPECT_EQ(part.projectTimeSamples, 25000);
    EXPECT_DOUBLE_EQ(part.projectTimeMusic, 4.0);
    EXPECT_EQ(part.continousTimeSamples, 7);
}

} // namespace
