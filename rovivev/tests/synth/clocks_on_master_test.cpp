// The engine's all-clocks-on-master switch, heard on rendered patches: a legacy
// clock generator on its own slow tempo moves onto the master beat while the
// switch is on and goes on from there, without a second pulse, when it is off.

#include "synth/patches.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace rovivev;
using namespace rovivev::testkit;

namespace {

constexpr std::size_t block = 480;
constexpr double rate = 48000.0;
constexpr double master_bpm = 120.0;
constexpr double sixteenth_on_master = 0.25 * 60.0 / master_bpm * rate; // 6000 samples
constexpr double sixteenth_on_own = 0.25 * 60.0 / 24.0 * rate;          // 30000 samples
// A new engine runs its voices for 50 ms before its first block.
constexpr double warm_up = 0.05 * rate;

// "ClkGen" at 24 BPM (tempo knob 0), with its "Source" knob as given: its
// sixteenths on the left output, its sync pulse on the right.
Synth clock_patch(float source) {
    PatchText t;
    t.legacy(1, 68, {0, 1, source, 2, 0})
        .legacy(2, 4, {0, 1, 0})
        .cable(1, 1, 2, 0)
        .cable(1, 2, 2, 1)
        .voices(patch::VoiceMode::mono);
    return build(t.p, 1, block);
}

// Renders whole blocks up to `until` (counted from the engine's first frame)
// and adds the frames at which the left output rises to `edges`.
void render_until(Synth& s, Outputs& o, std::uint64_t until, std::vector<double>& edges,
                  float& last) {
    while (s.frames < until) {
        const std::uint64_t start = s.frames;
        o.render(s, block);
        for (std::size_t i = 0; i < block; ++i) {
            const float v = o.channels[0][i];
            if (v > 0.0f && !(last > 0.0f))
                edges.push_back(static_cast<double>(start + i));
            last = v;
        }
    }
}

void expect_edges(const std::vector<double>& got, const std::vector<double>& want,
                  const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 2.0) << what << ": pulse " << i;
}

} // namespace

TEST(ClocksOnMaster, SwitchPutsOwnClocksOnTheMasterBeat) {
    struct Case {
        const char* what;
        float source; // the module's own choice: 0 its tempo, 1 the master clock
        bool switch_on;
        bool master_running;
        std::vector<double> edges; // the sixteenths in the first 50000 frames
    };
    // The master clock starts at beat 0.1, so its next sixteenth is 0.15 beat away.
    std::vector<double> on_master;
    for (double e = 0.15 * 60.0 / master_bpm * rate; e < 50000; e += sixteenth_on_master)
        on_master.push_back(e);
    const Case cases[] = {
        {"own tempo", 0, false, true, {sixteenth_on_own - warm_up}},
        {"own tempo, switch on", 0, true, true, on_master},
        {"on the master by its knob", 1, false, true, on_master},
        {"switch on, master stopped", 0, true, false, {}},
    };
    for (const Case& c : cases) {
        Synth s = clock_patch(c.source);
        s.set_master_clock(c.master_running, true, master_bpm, 0.1);
        s.all_clocks_on_master = c.switch_on;
        Outputs o(block);
        std::vector<double> edges;
        float last = 0.0f;
        render_until(s, o, 50000, edges, last);
        while (!edges.empty() && edges.back() >= 50000)
            edges.pop_back();
        expect_edges(edges, c.edges, c.what);
    }
}

TEST(ClocksOnMaster, SwitchingOffGoesOnFromTheMasterPhase) {
    Synth s = clock_patch(0);
    s.set_master_clock(true, true, master_bpm, 0.0);
    s.all_clocks_on_master = true;
    Outputs o(block);
    std::vector<double> edges;
    float last = 0.0f;
    // Off at frame 14400, beat 0.6: the phase reached at the frame before goes
    // on at the module's own tempo, so the rest of the third sixteenth passes
    // five times slower.
    const std::uint64_t off = 30 * block;
    render_until(s, o, off, edges, last);
    s.all_clocks_on_master = false;
    render_until(s, o, 70000, edges, last);
    const double done = (off - 1) / sixteenth_on_master - 2.0;
    const double next = off - 1 + (1.0 - done) * sixteenth_on_own;
    expect_edges(edges,
                 {0, sixteenth_on_master, 2 * sixteenth_on_master, next, next + sixteenth_on_own},
                 "switched off");

    // On again: back onto the master grid from the next master sixteenth.
    const std::uint64_t on = 150 * block;
    render_until(s, o, on, edges, last);
    edges.clear();
    s.all_clocks_on_master = true;
    render_until(s, o, on + 20000, edges, last);
    ASSERT_FALSE(edges.empty());
    for (double e : edges) {
        const double beats = e * master_bpm / 60.0 / rate;
        EXPECT_NEAR(beats * 4.0, std::round(beats * 4.0), 4.0 / sixteenth_on_master) << e;
    }
}
