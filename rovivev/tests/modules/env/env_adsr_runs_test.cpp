// "EnvADSR" over runs of frames, alone and with voices side by side, must give
// the samples of tick after tick bit for bit: gates that change within a run,
// on the input or the keyboard, knobs that differ from voice to voice and move
// between runs, levels that settle and tails that fade into subnormals.

#include "modules/legacy_rig.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using legacy_test::Rig;
using rovivev::Context;
using rovivev::module::Frames;
using rovivev::module::Module;
using rovivev::module::VoiceRun;

namespace {

constexpr std::size_t frames = 6000;
constexpr std::size_t max_voices = 4;

struct Case {
    const char* name;
    std::array<float, 8> knobs; // Shape, Attack, Decay, Sustain, Release, OutType, KB, Reset
    float am;                   // the AM input; below 0 a slow ramp
};

// Voice v's gate: a note from 10 + 37 v, let go for two frames in the middle,
// released at 2500 + 300 v, a second note from 4000 + v.
bool gate_at(std::size_t v, std::size_t t) {
    const bool first =
        t >= 10 + 37 * v && t < 2500 + 300 * v && (t < 1200 + 5 * v || t >= 1202 + 5 * v);
    return first || t >= 4000 + v;
}

struct Inputs {
    std::array<std::vector<float>, 3> in;
    std::vector<float> key_gate;
};

Inputs inputs(const Case& c, std::size_t v) {
    const bool by_key = c.knobs[6] >= 0.5f;
    Inputs x;
    for (auto& i : x.in)
        i.resize(frames);
    x.key_gate.resize(frames);
    for (std::size_t t = 0; t < frames; ++t) {
        const bool on = gate_at(v, t);
        x.in[0][t] = 0.5f * std::sin(0.01f * static_cast<float>(t * (v + 1)));
        // Whichever the envelope does not follow plays the other way round.
        x.in[1][t] = by_key ? 0.0f : on ? 0.25f : 0.0f;
        x.key_gate[t] = by_key ? (on ? 1.0f : 0.0f) : (on ? 0.0f : 1.0f);
        x.in[2][t] = c.am >= 0.0f ? c.am : 0.25f * static_cast<float>(t) / frames;
    }
    return x;
}

// Run lengths, over and over, and the run before which voice 1's decay moves.
constexpr std::size_t lengths[] = {64, 1, 30, 64, 64, 17, 64, 2, 63, 64};
constexpr std::size_t moved_run = 20;

std::vector<std::unique_ptr<Rig>> voices(const Case& c, std::size_t count) {
    std::vector<std::unique_ptr<Rig>> r;
    for (std::size_t v = 0; v < count; ++v) {
        r.push_back(std::make_unique<Rig>("EnvADSR"));
        for (std::size_t k = 0; k < c.knobs.size(); ++k)
            r.back()->knob(k, c.knobs[k]);
        // Each voice attacks at its own pace.
        r.back()->knob(1, c.knobs[1] + 3.0f * static_cast<float>(v));
    }
    return r;
}

void move_knob(Rig& r) {
    r.knob(2, 25.0f);
}

enum class Way { ticks, runs, side_by_side };

// Both outputs of every voice, frame by frame.
std::vector<float> play(const Case& c, std::size_t count, Way way) {
    std::vector<Inputs> x;
    for (std::size_t v = 0; v < count; ++v)
        x.push_back(inputs(c, v));
    auto rigs = voices(c, count);
    std::vector<std::array<std::vector<float>, 2>> out(count);
    for (auto& o : out)
        for (auto& one : o)
            one.resize(frames);
    std::size_t t = 0;
    for (std::size_t run = 0; t < frames; ++run) {
        const std::size_t n = std::min(lengths[run % std::size(lengths)], frames - t);
        if (run == moved_run && count > 1)
            move_knob(*rigs[1]);
        std::array<std::array<const float*, 3>, max_voices> ins{};
        std::array<std::array<float*, 2>, max_voices> outs{};
        std::array<Module*, max_voices> modules{};
        std::array<VoiceRun, max_voices> runs{};
        for (std::size_t v = 0; v < count; ++v) {
            Rig& r = *rigs[v];
            if (way == Way::ticks) {
                for (std::size_t f = t; f < t + n; ++f) {
                    r.ctx.gate = x[v].key_gate[f];
                    for (std::size_t j = 0; j < 3; ++j)
                        r.in[j] = x[v].in[j][f];
                    r.m->tick(r.in, r.out, r.ctx);
                    out[v][0][f] = r.out[0];
                    out[v][1][f] = r.out[1];
                }
                continue;
            }
            for (std::size_t j = 0; j < 3; ++j)
                ins[v][j] = x[v].in[j].data() + t;
            for (std::size_t j = 0; j < 2; ++j)
                outs[v][j] = out[v][j].data() + t;
            const std::span<const float> gates(x[v].key_gate.data() + t, n);
            modules[v] = r.m.get();
            runs[v] = {ins[v], outs[v], Frames{n, gates, gates}, &r.ctx};
            if (way == Way::runs) {
                EXPECT_NO_HEAP(r.m->tick_frames(runs[v].in, runs[v].out, runs[v].frames, r.ctx));
            }
        }
        if (way == Way::side_by_side) {
            bool together = false;
            EXPECT_NO_HEAP(
                together = modules[0]->tick_voices({modules.data(), count}, {runs.data(), count}));
            EXPECT_TRUE(together);
        }
        t += n;
    }
    std::vector<float> all;
    for (const auto& o : out)
        for (const auto& one : o)
            all.insert(all.end(), one.begin(), one.end());
    return all;
}

} // namespace

TEST(EnvAdsrRuns, RunsAndVoicesSideBySideGiveTheSamplesOfTickAfterTick) {
    const Case cases[] = {
        // Short times: the decay settles on its sustain level and the release
        // fades through the subnormals to a standstill; the output shows the
        // level's distance to the sustain level.
        {"exponential, against the sustain", {0, 2, 10, 90, 0, 4, 0, 0}, 0.25f},
        {"linear, restarting from zero, by the keyboard", {3, 20, 30, 50, 20, 5, 1, 1}, -1.0f},
        {"slow rise, inverted, to no sustain", {2, 40, 0, 0, 5, 1, 0, 0}, 0.2f},
        {"shifted down, half the AM", {1, 0, 60, 127, 40, 2, 1, 0}, 0.125f},
        {"negated", {0, 10, 20, 64, 10, 3, 0, 1}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t count = 2; count <= max_voices; ++count) {
            SCOPED_TRACE(count);
            const std::vector<float> ticks = play(c, count, Way::ticks);
            for (Way way : {Way::runs, Way::side_by_side}) {
                const std::vector<float> got = play(c, count, way);
                ASSERT_EQ(got.size(), ticks.size());
                std::size_t first = ticks.size();
                for (std::size_t i = 0; i < ticks.size() && first == ticks.size(); ++i)
                    if (std::memcmp(&got[i], &ticks[i], sizeof(float)) != 0)
                        first = i;
                EXPECT_EQ(first, ticks.size())
                    << (way == Way::runs ? "runs" : "side by side") << ": voice "
                    << first / (2 * frames) << " output " << first / frames % 2 << " frame "
                    << first % frames << ": " << got[first] << " instead of " << ticks[first];
            }
        }
    }
}
