#pragma once

// A legacy kind played three ways over the same frames: tick after tick,
// tick_frames over runs of awkward lengths, and tick_voices over the same runs
// for several voices at once. Each way must give the same bits.

#include "modules/legacy_rig.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace runs_test {

enum class Way { ticks, runs, side_by_side };

inline const char* name(Way w) {
    return w == Way::ticks ? "tick after tick" : w == Way::runs ? "runs" : "side by side";
}

// Run lengths, over and over.
inline constexpr std::size_t lengths[] = {64, 1, 30, 64, 64, 17, 64, 2, 63, 64};
inline constexpr std::size_t max_voices = 4;

struct Play {
    std::string_view kind;
    std::size_t voices = max_voices;
    std::size_t frames = 0;
    // Input j of voice v at frame t.
    std::function<float(std::size_t v, std::size_t j, std::size_t t)> input;
    // The keyboard's gate of voice v at frame t.
    std::function<float(std::size_t v, std::size_t t)> key_gate = [](std::size_t, std::size_t) {
        return 0.0f;
    };
    // Voice v's knobs at the start, and before run r.
    std::function<void(std::size_t v, legacy_test::Rig&)> setup = [](std::size_t,
                                                                     legacy_test::Rig&) {};
    std::function<void(std::size_t r, std::size_t v, legacy_test::Rig&)> between =
        [](std::size_t, std::size_t, legacy_test::Rig&) {};
};

// Every voice's outputs, output after output, frame by frame.
inline std::vector<float> play(const Play& p, Way way) {
    using rovivev::module::Frames;
    using rovivev::module::Module;
    using rovivev::module::VoiceRun;
    std::vector<std::unique_ptr<legacy_test::Rig>> rigs;
    for (std::size_t v = 0; v < p.voices; ++v) {
        rigs.push_back(std::make_unique<legacy_test::Rig>(p.kind));
        p.setup(v, *rigs.back());
    }
    const std::size_t n_in = rigs[0]->m->n_in();
    const std::size_t n_out = rigs[0]->m->n_out();
    // Voice v's input j at in[v][j][t], its key gate at gates[v][t], output j at out[v][j][t].
    std::vector<std::vector<std::vector<float>>> in(p.voices), out(p.voices);
    std::vector<std::vector<float>> gates(p.voices), pitches(p.voices);
    for (std::size_t v = 0; v < p.voices; ++v) {
        in[v].assign(n_in, std::vector<float>(p.frames));
        out[v].assign(n_out, std::vector<float>(p.frames));
        gates[v].resize(p.frames);
        // The pitch stays as the voice's context holds it, as tick after tick reads it.
        pitches[v].assign(p.frames, rigs[v]->ctx.pitch);
        for (std::size_t t = 0; t < p.frames; ++t) {
            gates[v][t] = p.key_gate(v, t);
            for (std::size_t j = 0; j < n_in; ++j)
                in[v][j][t] = p.input(v, j, t);
        }
    }
    std::size_t t = 0;
    for (std::size_t r = 0; t < p.frames; ++r) {
        const std::size_t n = std::min(lengths[r % std::size(lengths)], p.frames - t);
        std::array<std::array<const float*, 16>, max_voices> ins{};
        std::array<std::array<float*, 16>, max_voices> outs{};
        std::array<Module*, max_voices> modules{};
        std::array<VoiceRun, max_voices> runs{};
        for (std::size_t v = 0; v < p.voices; ++v) {
            legacy_test::Rig& rig = *rigs[v];
            p.between(r, v, rig);
            if (way == Way::ticks) {
                for (std::size_t f = t; f < t + n; ++f) {
                    rig.ctx.gate = gates[v][f];
                    for (std::size_t j = 0; j < n_in; ++j)
                        rig.in[j] = in[v][j][f];
                    rig.m->tick(rig.in, rig.out, rig.ctx);
                    for (std::size_t j = 0; j < n_out; ++j)
                        out[v][j][f] = rig.out[j];
                }
                continue;
            }
            for (std::size_t j = 0; j < n_in; ++j)
                ins[v][j] = in[v][j].data() + t;
            for (std::size_t j = 0; j < n_out; ++j)
                outs[v][j] = out[v][j].data() + t;
            const std::span<const float> g(gates[v].data() + t, n), k(pitches[v].data() + t, n);
            modules[v] = rig.m.get();
            runs[v] = {{ins[v].data(), n_in}, {outs[v].data(), n_out}, Frames{n, g, k}, &rig.ctx};
            if (way == Way::runs) {
                EXPECT_NO_HEAP(
                    rig.m->tick_frames(runs[v].in, runs[v].out, runs[v].frames, rig.ctx));
            }
        }
        if (way == Way::side_by_side) {
            EXPECT_TRUE(modules[0]->ticks_voices()) << "the graph would not hand it the voices";
            bool together = false;
            EXPECT_NO_HEAP(together = modules[0]->tick_voices({modules.data(), p.voices},
                                                              {runs.data(), p.voices}));
            EXPECT_TRUE(together) << "the voices were not taken together";
        }
        t += n;
    }
    std::vector<float> all;
    for (const auto& voice : out)
        for (const auto& one : voice)
            all.insert(all.end(), one.begin(), one.end());
    return all;
}

// Plays p every way and expects the bits of tick after tick.
inline void expect_same_bits(const Play& p) {
    const std::vector<float> ticks = play(p, Way::ticks);
    for (Way way : {Way::runs, Way::side_by_side}) {
        const std::vector<float> got = play(p, way);
        ASSERT_EQ(got.size(), ticks.size());
        std::size_t first = ticks.size();
        for (std::size_t i = 0; i < ticks.size() && first == ticks.size(); ++i)
            if (std::memcmp(&got[i], &ticks[i], sizeof(float)) != 0)
                first = i;
        const std::size_t per_voice = ticks.size() / p.voices;
        EXPECT_EQ(first, ticks.size())
            << name(way) << ": voice " << first / per_voice << " output "
            << first % per_voice / p.frames << " frame " << first % p.frames << ": " << got[first]
            << " instead of " << ticks[first];
    }
}

} // namespace runs_test
