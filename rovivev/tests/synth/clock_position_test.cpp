// The master clock's position is counted frame by frame, whatever length of
// call the host renders in: the same song in calls of one frame, of 256 frames
// and of awkward lengths gives the same samples of clocks that follow the beat,
// and ends at the same position.

#include "synth/patches.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace rovivev;
using namespace rovivev::testkit;

namespace {

constexpr float rate = 96000.0f;
constexpr std::size_t frames = 3 * 96000;
// The tempo changes at this frame, a call starting there.
constexpr std::size_t tempo_change = 256 * 600 + 17;

// Two "ClkGen"s on the master clock (one with a sync period of 32 beats and
// swing) into the output: their 24 and 4 pulses per beat.
Synth clocks() {
    PatchText t;
    t.legacy(1, 68, {64, 1, 1, 2, 0})
        .legacy(2, 68, {64, 1, 1, 5, 60})
        .legacy(3, 4, {0, 1, 0})
        .cable(1, 0, 3, 0)
        .cable(2, 1, 3, 1)
        .voices(patch::VoiceMode::mono);
    return build(t.p, 1, 256, rate);
}

struct Song {
    std::vector<float> left, right;
    double beat = 0.0;
};

// The song in calls of the given lengths, over and over (one cut short where
// the tempo changes); the tempo is set before every call, as the plug-in does.
Song play(const std::vector<std::size_t>& lengths) {
    Synth s = clocks();
    Outputs o(256);
    Song song;
    std::size_t done = 0;
    for (std::size_t call = 0; done < frames; ++call) {
        std::size_t n = std::min(lengths[call % lengths.size()], frames - done);
        if (done < tempo_change)
            n = std::min(n, tempo_change - done);
        s.set_master_clock(true, false, done < tempo_change ? 133.0 : 97.5, 0.0);
        o.render(s, n);
        song.left.insert(song.left.end(), o.channels[0].begin(), o.channels[0].begin() + n);
        song.right.insert(song.right.end(), o.channels[1].begin(), o.channels[1].begin() + n);
        done += n;
    }
    song.beat = s.beat;
    return song;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

TEST(MasterClock, TheLengthOfCallsMovesNoClockEdge) {
    const Song whole = play({256});
    const Song single = play({1});
    const Song awkward = play({1, 7, 256, 100, 33, 64, 65, 2});
    EXPECT_TRUE(same_bits(single.left, whole.left));
    EXPECT_TRUE(same_bits(single.right, whole.right));
    EXPECT_TRUE(same_bits(awkward.left, whole.left));
    EXPECT_TRUE(same_bits(awkward.right, whole.right));
    EXPECT_EQ(single.beat, whole.beat);
    EXPECT_EQ(awkward.beat, whole.beat);
    // The clocks were heard: 24 pulses per beat over about five beats.
    std::size_t edges = 0;
    for (std::size_t i = 1; i < whole.left.size(); ++i)
        edges += whole.left[i] > 0.0f && !(whole.left[i - 1] > 0.0f);
    EXPECT_GT(edges, 100u);
}
