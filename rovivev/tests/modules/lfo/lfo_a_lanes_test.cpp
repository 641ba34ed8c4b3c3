// LfoA's voices side by side give each voice's samples of one tick at a time,
// bit for bit: at their own rates, ranges and output types, with a modulated
// and key-tracked rate, inputs that are not numbers, another sample rate, and
// knobs moved on single voices between runs.

#include "modules/lanes_rig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// Knobs: 0 Rate, 1 Mode (locked), 2 KBT, 3 RateMod, 4 Wave, 5 On, 6 OutType,
// 7 Range. Inputs: 0 RateIn, 1 RateVar.
using lanes_test::Case;
using lanes_test::Move;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

float quiet(std::size_t, std::size_t, std::size_t) {
    return 0.0f;
}

// Each voice at its own rate, range and output type; one off.
const std::vector<Move> own = {{0, 0, 0, 127}, {0, 1, 7, 2}, {0, 2, 0, 3},  {0, 2, 7, 0},
                               {0, 3, 7, 3},   {0, 0, 6, 0}, {0, 1, 6, 3},  {0, 2, 6, 5},
                               {0, 3, 5, 0},   {0, 1, 1, 1}, {0, 2, 0, 100}};

std::vector<Case> cases() {
    // Every run but the first, in which each voice still picks its phase.
    constexpr unsigned after_start = ~1u;
    return {
        {"own rates, ranges and output types", 4, 96000.0f, own, quiet, after_start},
        {"three voices", 3, 96000.0f, own, quiet, after_start},
        // The rate moved by both inputs at each voice's depth and by the key.
        {"a modulated rate tracking the key",
         4,
         96000.0f,
         {{0, 0, 3, 127},
          {0, 0, 2, 3},
          {0, 1, 3, 64},
          {0, 2, 2, 4},
          {0, 3, 2, 1},
          {0, 3, 3, 20},
          {0, 1, 7, 2}},
         [](std::size_t v, std::size_t j, std::size_t f) {
             const float x = static_cast<float>(f + 31 * v);
             return j == 0 ? 0.0031f * std::sin(0.01f * x) : 0.7f * std::sin(0.003f * x);
         },
         after_start},
        {"inputs that are not numbers", 4, 96000.0f, own,
         [](std::size_t v, std::size_t j, std::size_t f) {
             if (f == 70 + v + 30 * j)
                 return nan;
             if (f == 130 + v + 30 * j)
                 return v % 2 ? inf : -inf;
             return 0.01f * static_cast<float>(j + 1);
         },
         after_start},
        {"another rate", 4, 44100.0f, own, quiet, after_start},
        // The rate, range and modulation depth of single voices moved; a
        // voice on a triangle for a while runs on its own, and so do the
        // others then.
        {"knobs moved between runs",
         4,
         96000.0f,
         {{1, 2, 0, 20},
          {2, 0, 7, 1},
          {2, 3, 3, 127},
          {3, 1, 4, 1},
          {4, 1, 4, 0},
          {5, 2, 0, 127},
          {5, 0, 6, 2}},
         [](std::size_t, std::size_t j, std::size_t) { return j == 1 ? 0.2f : 0.0f; },
         after_start & ~(1u << 3)},
    };
}

TEST(LfoALanes, VoicesSideBySideGiveTheSamplesOfOneTickAtATime) {
    const std::size_t lengths[] = {64, 17, 64, 64, 1, 40, 64};
    for (const Case& c : cases())
        lanes_test::play_case("LfoA", c, lengths, [](std::size_t v, std::size_t f) {
            return -0.31f + 0.123f * static_cast<float>(v) + 0.0037f * static_cast<float>(f % 5);
        });
}

TEST(LfoALanes, ANewSampleRateReachesEveryVoice) {
    lanes_test::LanesRig rig("LfoA", 4);
    const auto keys = [](std::size_t v, std::size_t) { return 0.1f * static_cast<float>(v); };
    for (std::size_t run = 0; run < 4; ++run) {
        if (run == 2)
            for (std::size_t v = 0; v < 4; ++v) {
                rig.context(v).rate = 44100.0f;
                rig.context(v).dt = 1.0f / 44100.0f;
            }
        EXPECT_EQ(rig.play(64, quiet, keys), run > 0) << "run " << run;
    }
    lanes_test::expect_same(rig);
}

} // namespace
