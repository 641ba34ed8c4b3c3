// A sequencer clocked by the transport starts on its first step with the first
// block: the engine's warm-up before it does not move the transport.

#include "synth/patches.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace rovivev;
using namespace rovivev::testkit;

TEST(TransportStart, ClockedSequencerStartsOnItsFirstStep) {
    // kel/Clock's beat steps kel/Seq: step 1 at 0 V, step 2 at 1 V, every gate
    // on; its pitch goes to the left output, its gate to the right.
    std::vector<float> seq(53, 0.0f);
    seq[1] = 1.0f;
    for (std::size_t g = 16; g < 32; ++g)
        seq[g] = 1.0f;
    seq[48] = 7;    // eight steps
    seq[51] = 1.0f; // every gate plays
    seq[52] = 0.5f; // half a step long
    PatchText t;
    t.module(1, "kel/Clock")
        .module(2, "kel/Seq", seq)
        .module(3, "kel/Out")
        .cable(1, 0, 2, 0)
        .cable(2, 0, 3, 0)
        .cable(2, 1, 3, 1)
        .voices(patch::VoiceMode::mono);
    Synth s = build(t.p, 1, 480);
    Outputs o(480);
    std::vector<float> left, right;
    while (left.size() < 36000) { // 0.75 s: one beat at 120 BPM and half the next
        o.render(s, 480);
        left.insert(left.end(), o.channels[0].begin(), o.channels[0].begin() + 480);
        right.insert(right.end(), o.channels[1].begin(), o.channels[1].begin() + 480);
    }
    EXPECT_EQ(left[1000], 0.0f) << "the first step plays first";
    EXPECT_GT(right[1000], 0.0f) << "with its gate";
    EXPECT_GT(left[25000], 0.0f) << "the second step on the next beat";
    EXPECT_GT(right[25000], 0.0f);
}
