// The plain mixers over runs of frames, alone and with voices side by side,
// give the samples of tick after tick bit for bit.

#include "modules/runs_stages.hpp"

#include <gtest/gtest.h>

TEST(LegacyMixerRuns, RunsAndVoicesSideBySideGiveTheSamplesOfTickAfterTick) {
    const runs_test::StageCase cases[] = {
        {"four inputs", "Mix41A", {}},
        {"two inputs and the chain", "Mix21A", {}, 0},
        {"two inputs, linear, the first off", "Mix21A", {{4, 1}, {1, 0}}, 2},
    };
    for (const auto& c : cases)
        runs_test::expect_same_bits(c);
}
