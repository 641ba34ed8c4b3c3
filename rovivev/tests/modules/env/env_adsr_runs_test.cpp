// "EnvADSR" over runs of frames, alone and with voices side by side, must give
// the samples of tick after tick bit for bit: gates that change within a run,
// on the input or the keyboard, knobs that differ from voice to voice and move
// between runs, levels that settle and tails that fade into subnormals.

#include "modules/runs_rig.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// The AM input: a steady level, a slow ramp, or zeros of either sign.
enum class Am { steady, ramp, zeros };

struct Case {
    const char* name;
    std::array<float, 8> knobs; // Shape, Attack, Decay, Sustain, Release, OutType, KB, Reset
    Am am;
    float level = 0.0f; // a steady AM's
};

constexpr std::size_t frames = 6000;

// Voice v's gate: a note from 10 + 37 v, let go for two frames in the middle,
// released at 2500 + 300 v, a second note from 4000 + v.
bool gate_at(std::size_t v, std::size_t t) {
    const bool first =
        t >= 10 + 37 * v && t < 2500 + 300 * v && (t < 1200 + 5 * v || t >= 1202 + 5 * v);
    return first || t >= 4000 + v;
}

} // namespace

TEST(EnvAdsrRuns, RunsAndVoicesSideBySideGiveTheSamplesOfTickAfterTick) {
    const Case cases[] = {
        // Short times: the decay settles on its sustain level and the release
        // fades through the subnormals to a standstill; the output shows the
        // level's distance to the sustain level.
        {"exponential, against the sustain", {0, 2, 10, 90, 0, 4, 0, 0}, Am::steady, 0.25f},
        {"linear, restarting from zero, by the keyboard", {3, 20, 30, 50, 20, 5, 1, 1}, Am::ramp},
        {"slow rise, inverted, to no sustain", {2, 40, 0, 0, 5, 1, 0, 0}, Am::steady, 0.2f},
        {"shifted down, half the AM", {1, 0, 60, 127, 40, 2, 1, 0}, Am::steady, 0.125f},
        {"negated", {0, 10, 20, 64, 10, 3, 0, 1}, Am::ramp},
        {"as it is, silenced by zeros of either sign", {0, 5, 60, 90, 30, 0, 0, 0}, Am::zeros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool by_key = c.knobs[6] >= 0.5f;
        runs_test::Play p;
        p.kind = "EnvADSR";
        p.frames = frames;
        // Inputs "in", "Gate", "AM"; whichever gate the envelope does not
        // follow plays the other way round.
        p.input = [&](std::size_t v, std::size_t j, std::size_t t) {
            switch (j) {
            case 0:
                return 0.5f * std::sin(0.01f * static_cast<float>(t * (v + 1)));
            case 1:
                return !by_key && gate_at(v, t) ? 0.25f : 0.0f;
            default:
                switch (c.am) {
                case Am::steady:
                    return c.level;
                case Am::ramp:
                    return 0.25f * static_cast<float>(t) / frames;
                case Am::zeros:
                    return t % 3 == 0 ? -0.0f : 0.0f;
                }
                return 0.0f;
            }
        };
        p.key_gate = [&](std::size_t v, std::size_t t) {
            return gate_at(v, t) == by_key ? 1.0f : 0.0f;
        };
        p.setup = [&](std::size_t v, legacy_test::Rig& r) {
            for (std::size_t k = 0; k < c.knobs.size(); ++k)
                r.knob(k, c.knobs[k]);
            // Each voice attacks at its own pace.
            r.knob(1, c.knobs[1] + 3.0f * static_cast<float>(v));
        };
        p.between = [](std::size_t run, std::size_t v, legacy_test::Rig& r) {
            if (run == 20 && v == 1)
                r.knob(2, 25.0f);
        };
        for (std::size_t voices = 2; voices <= runs_test::max_voices; ++voices) {
            SCOPED_TRACE(voices);
            p.voices = voices;
            runs_test::expect_same_bits(p);
        }
    }
}
