// The level stages over runs of frames, alone and with voices side by side,
// give the samples of tick after tick bit for bit, in each of their modes.

#include "modules/runs_stages.hpp"

#include <gtest/gtest.h>

TEST(LegacyLevelRuns, RunsAndVoicesSideBySideGiveTheSamplesOfTickAfterTick) {
    const runs_test::StageCase cases[] = {
        {"level amplifier", "LevAmp", {}, 0},
        {"multiplier", "LevMult", {}},
        {"modulation amount", "ModAmt", {}, 0},
        {"modulation amount, linear", "ModAmt", {{2, 1}}, 0},
        {"modulation amount, inverted", "ModAmt", {{3, 1}}, 0},
        {"modulation amount, off", "ModAmt", {{1, 0}}, 0},
        {"constant", "Constant", {}, 0},
        {"constant, unipolar", "Constant", {{1, 1}}, 0},
    };
    for (const auto& c : cases)
        runs_test::expect_same_bits(c);
}
