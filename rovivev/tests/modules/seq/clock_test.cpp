// "ClkGen" on its own tempo and on the engine's beat position, and "ClkDiv".

#include "modules/ctl_rig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using ctl_test::Rig;

namespace {

// Sample indices at which each of the four outputs rises.
struct Edges {
    std::vector<std::size_t> clk96, clk16, sync;
};

// Returned indices count from the start of this call. The previous outputs start at zero, so an
// output that is already high on the first tick counts as a rise at index 0.
Edges run_clock(Rig& r, std::size_t n, double beats_per_sample = 0.0) {
    Edges e;
    std::vector<float> last(4, 0.0f);
    for (std::size_t k = 0; k < n; ++k) {
        r.tick();
        if (r.out[0] > 0 && last[0] <= 0)
            e.clk96.push_back(k);
        if (r.out[1] > 0 && last[1] <= 0)
            e.clk16.push_back(k);
        if (r.out[2] > 0 && last[2] <= 0)
            e.sync.push_back(k);
        last.assign(r.out.begin(), r.out.end());
        // The beat moves after the tick, so sample k sees the starting beat plus k steps. While
        // stopped it keeps its value, which the restart test below relies on.
        if (r.ctx.running)
            r.ctx.beat += beats_per_sample;
    }
    return e;
}

} // namespace

TEST(LegacyClocks, ClkGenOwnTempo) {
    // The tempo is not linear in the knob: going from 0 to 32 adds 64 bpm, from 32 to 64 only 32
    // more.
    struct Case {
        float tempo_knob;
        float sync;
        double bpm;
    } cases[] = {{64, 2, 120}, {0, 0, 24}, {127, 5, 214}, {32, 1, 88}};
    for (const auto& c : cases) {
        Rig r("ClkGen");
        r.knobs({{0, c.tempo_knob}, {3, c.sync}});
        // Long enough for four sync periods of 2^sync beats each. With sync 2 at 120 bpm that is
        // 16 beats, or 8 seconds, giving 64 sixteenths, 384 pulses on the 96 output and 4 syncs.
        // The counts may be off by one because an edge can fall on either side of the end.
        const double seconds = 4.0 * std::ldexp(1.0, static_cast<int>(c.sync)) * 60.0 / c.bpm;
        const Edges e = run_clock(r, static_cast<std::size_t>(seconds * 48000));
        const double beats = seconds * c.bpm / 60.0;
        EXPECT_NEAR(static_cast<double>(e.clk16.size()), 4 * beats, 1) << c.bpm;
        EXPECT_NEAR(static_cast<double>(e.clk96.size()), 24 * beats, 1) << c.bpm;
        EXPECT_NEAR(static_cast<double>(e.sync.size()), 4, 1) << c.bpm;
        // Evenly spaced sixteenths.
        const double spacing = 48000.0 * 60.0 / c.bpm / 4.0;
        // Edges land on whole samples: at 88 bpm the spacing is 8181.8, so single gaps differ from
        // it by a fraction.
        for (std::size_t i = 1; i < e.clk16.size(); ++i)
            ASSERT_NEAR(static_cast<double>(e.clk16[i] - e.clk16[i - 1]), spacing, 1.0);
        EXPECT_EQ(r.out[3], 0.25f); // "Active"
    }
}

TEST(LegacyClocks, ClkGenFollowsTheMasterBeat) {
    Rig r("ClkGen");
    r.knob(2, 1); // "Source": the engine's clock
    const double per_sample = 120.0 / 60.0 / 48000.0;
    // Stopped: nothing.
    r.ctx.running = false;
    for (int k = 0; k < 1000; ++k) {
        r.tick();
        for (float o : r.out)
            ASSERT_EQ(o, 0.0f);
    }
    // Running from beat 0: sixteenths on the beat grid, a sync every four beats.
    r.ctx.running = true;
    r.ctx.beat = 0.0;
    // Three seconds at 120 bpm are 6 beats: 24 sixteenths, 6000 samples apart, and syncs at beats
    // 0 and 4 only.
    Edges e = run_clock(r, 48000 * 3, per_sample);
    ASSERT_GE(e.clk16.size(), 20u);
    for (std::size_t i = 0; i < e.clk16.size(); ++i)
        EXPECT_NEAR(static_cast<double>(e.clk16[i]), i * 0.25 / per_sample, 1.0) << i;
    ASSERT_EQ(e.sync.size(), 2u);
    EXPECT_EQ(e.sync[0], 0u);
    EXPECT_NEAR(static_cast<double>(e.sync[1]), 4.0 / per_sample, 1.0);
    // Stopped half-way between sixteenths, then started again: back on the grid.
    r.ctx.beat = 10.1;
    r.ctx.running = false;
    run_clock(r, 500, per_sample);
    r.ctx.running = true;
    // From beat 10.1 the next sixteenth is at 10.25, which is 0.15 beats or 3600 samples away. An
    // output that came back high at once would show up as index 0 and fail.
    e = run_clock(r, 48000, per_sample);
    ASSERT_FALSE(e.clk16.empty());
    EXPECT_NEAR(static_cast<double>(e.clk16[0]), (10.25 - 10.1) / per_sample, 1.0);
}

TEST(LegacyClocks, ClkGenOffIsSilent) {
    Rig r("ClkGen");
    r.knob(1, 0);
    for (int k = 0; k < 5000; ++k) {
        r.tick();
        for (float o : r.out)
            ASSERT_EQ(o, 0.0f);
    }
}

TEST(LegacyClocks, ClkDiv) {
    struct Case {
        const char* what;
        float divider;
        std::uint8_t toggle;
        // Output per half clock period: the clock is high in even halves.
        std::vector<int> halves;
    } cases[] = {
        {"pulse N 1 copies the clock", 0, 0, {1, 0, 1, 0, 1, 0, 1, 0}},
        {"pulse N 3 passes 1, 4, 7", 2, 0, {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
        {"pulse N 2", 1, 0, {1, 0, 0, 0, 1, 0, 0, 0}},
        {"toggle N 3: 1.5 periods each way", 2, 1, {1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0}},
        {"toggle N 1 halves the clock", 0, 1, {1, 0, 1, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        Rig r("ClkDiv");
        // The knob is N - 1, so 2 divides by 3.
        r.knob(0, c.divider);
        r.m->set_mode(0, c.toggle);
        // The input stays high for the rest of the case, so it gives no second edge.
        r.in[1] = 0.25f; // "Rst" rises once before the clock starts
        r.run(3);
        constexpr int half = 10;
        for (std::size_t h = 0; h < c.halves.size(); ++h) {
            r.in[0] = h % 2 == 0 ? 0.25f : 0.0f;
            for (int k = 0; k < half; ++k) {
                r.tick();
                // Checked on every sample, so the output has to change in the same tick as the
                // clock edge.
                ASSERT_EQ(r.out[0], c.halves[h] ? 0.25f : 0.0f)
                    << c.what << ": half " << h << " sample " << k;
            }
        }
    }
}
