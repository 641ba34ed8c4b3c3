// FltClassic's voices side by side give each voice's samples of one tick at a
// time, bit for bit: at every roll-off and cutoff, driven into every clip, with
// inputs that are not numbers, at another rate, and with knobs moved on single
// voices between runs.

#include "modules/lanes_rig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// Knobs: 0 Freq, 1 ModLev, 2 KBT, 3 Res, 4 Roll, 5 On.
using lanes_test::Case;
using lanes_test::Move;

// Every run side by side.
constexpr unsigned always = ~0u;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A tone of voice v at frame f, of amplitude a.
float tone(std::size_t v, std::size_t f, float a) {
    return a * std::sin(0.05f * static_cast<float>(f) * static_cast<float>(v + 1));
}

std::vector<Case> cases() {
    // Each voice on another roll-off and resonance.
    const std::vector<Move> rolls = {{0, 0, 4, 0},   {0, 1, 4, 1},  {0, 2, 4, 2},
                                     {0, 0, 3, 127}, {0, 1, 3, 90}, {0, 3, 3, 40}};
    return {
        {"a square far beyond the clip, at full resonance", 4, 96000.0f, rolls,
         [](std::size_t v, std::size_t j, std::size_t f) {
             const float a = 1.1f + 0.6f * static_cast<float>(v);
             return j == 0 ? ((f / (5 + v)) % 2 ? a : -a) : 0.0f;
         },
         always},
        // The cutoff moved by the modulation input, the Pitch input and the
        // key, each voice at its own depth and tracking.
        {"a swept cutoff, three voices",
         3,
         96000.0f,
         {{0, 0, 1, 127},
          {0, 1, 1, 30},
          {0, 0, 2, 3},
          {0, 2, 2, 4},
          {0, 1, 3, 100},
          {0, 2, 0, 127}},
         [](std::size_t v, std::size_t j, std::size_t f) {
             return j == 0   ? tone(v, f, 0.9f)
                    : j == 1 ? 0.1f * std::sin(0.013f * static_cast<float>(f + 40 * v))
                             : 0.000213f * static_cast<float>(f) - 0.0171f;
         },
         always},
        // A cutoff factor below 0, which no knob position gives: the pole
        // beyond 1 drives every stage into its clip.
        {"stages beyond their clips",
         4,
         96000.0f,
         {{0, 0, 4, 0},
          {0, 1, 4, 1},
          {0, 0, 0, 160, true},
          {0, 1, 0, 160, true},
          {0, 2, 0, 160, true},
          {2, 3, 0, 160, true}},
         [](std::size_t v, std::size_t j, std::size_t f) {
             return j == 0 ? tone(v, f, 0.5f) : 0.0f;
         },
         always},
        // NaN and infinities on every input of single voices.
        {"inputs that are not numbers", 4, 96000.0f, rolls,
         [](std::size_t v, std::size_t j, std::size_t f) {
             if (f == 10 + v + 20 * j)
                 return nan;
             if (f == 70 + v + 20 * j)
                 return v % 2 ? inf : -inf;
             if (f == 130 + v)
                 return 1e30f;
             return j == 0 ? tone(v, f, 0.8f) : 0.1f;
         },
         always},
        // 44.1 kHz: the pole is taken to a power.
        {"another rate", 4, 44100.0f, rolls,
         [](std::size_t v, std::size_t j, std::size_t f) {
             return j == 0 ? tone(v, f, 1.2f) : j == 1 ? 0.001f * static_cast<float>(f) : 0.0f;
         },
         always},
        // Knobs moved on single voices between runs: the cutoff, the
        // roll-off, the resonance, the modulation depth; a voice off for a
        // run, in which all run on their own from the poles the lanes left.
        {"knobs moved between runs",
         4,
         96000.0f,
         {{1, 2, 0, 20},
          {2, 0, 4, 0},
          {2, 3, 3, 127},
          {3, 1, 1, 127},
          {4, 2, 0, 127},
          {4, 3, 5, 0},
          {5, 3, 5, 1}},
         [](std::size_t v, std::size_t j, std::size_t f) {
             return j == 0 ? tone(v, f, 1.0f) : j == 1 ? 0.3f : 0.0f;
         },
         always & ~(1u << 4)},
        // A voice that is off runs on its own, the others still as they were.
        {"one voice off",
         4,
         96000.0f,
         {{0, 2, 5, 0}},
         [](std::size_t v, std::size_t j, std::size_t f) {
             return j == 0 ? tone(v, f, 1.5f) : 0.0f;
         },
         0},
    };
}

TEST(FltClassicLanes, VoicesSideBySideGiveTheSamplesOfOneTickAtATime) {
    const std::size_t lengths[] = {64, 17, 64, 1, 40, 64};
    for (const Case& c : cases())
        lanes_test::play_case("FltClassic", c, lengths, [](std::size_t v, std::size_t f) {
            return -0.031f + 0.0123f * static_cast<float>(v) + 0.00037f * static_cast<float>(f % 7);
        });
}

} // namespace
