// Rates of the legacy LFOs: the laws of each range, the modulation, and the
// frequency measured on the rendered output.

#include "modules/ctl_rig.hpp"
#include "modules/lfo/rate.hpp"

#include <gtest/gtest.h>

#include <vector>

using ctl_test::Rig;
using namespace rovivev::modules::lfo;

TEST(LegacyLfoRate, RangeLaws) {
    // Range 1 doubles every 12 knob steps. Range 3 is in beats per minute with two steps per knob
    // unit at the ends and one in the middle: 24 at 0, 88 at 32, 152 at 96 and 214 at 127. Range 4
    // takes multiples of tempo / 240 from entries four knob steps wide, so 48 and 51 agree and 52
    // moves on to 4/3.
    struct Case {
        unsigned range;
        float rate;
        double tempo;
        double hz;
    } cases[] = {
        {1, 64, 120, 0.6437301635742188},
        {1, 76, 120, 2 * 0.6437301635742188},
        {2, 64, 120, 10.300840377807617},
        {0, 0, 120, 24000.0 / 16777216.0},
        {0, 127, 120, 128 * 24000.0 / 16777216.0},
        {3, 0, 120, 24.0 / 60},
        {3, 32, 120, 88.0 / 60},
        {3, 96, 120, 152.0 / 60},
        {3, 127, 120, 214.0 / 60},
        {3, 200, 120, 214.0 / 60}, // clamped to 127
        {4, 48, 120, 0.5},
        {4, 51, 120, 0.5},
        {4, 52, 120, 0.5 * 4 / 3},
        {4, 127, 90, 90 * 96 / 240.0},
        {4, 0, 120, 120 / 64.0 / 240},
    };
    // The tolerance scales with the expected rate, as the rates run from about 0.001 Hz to tens of
    // Hz.
    for (const auto& c : cases)
        EXPECT_NEAR(base_frequency(c.range, c.rate, c.tempo), c.hz, c.hz * 1e-6)
            << "range " << c.range << " rate " << c.rate;
    // Compared as doubles, so the float result has to match to the last bit.
    EXPECT_EQ(static_cast<double>(base_frequency(1, 64, 120)), 0.6437301635742188);
}

TEST(LegacyLfoRate, ModulationIsLimitedTo64Steps) {
    EXPECT_EQ(mod_factor(0), 1.0f);
    EXPECT_FLOAT_EQ(mod_factor(12), 2.0f);
    // 64 steps at 12 to the octave is 2^(64/12), about 40.317, the largest factor; 500 steps give
    // the same.
    EXPECT_EQ(static_cast<double>(mod_factor(64)), 40.31747817993164);
    EXPECT_EQ(mod_factor(500), mod_factor(64));
    EXPECT_FLOAT_EQ(mod_factor(-64), 1.0f / mod_factor(64));
    EXPECT_EQ(mod_curve(0), 0.0f);
    EXPECT_FLOAT_EQ(mod_curve(127), 1.0f);
    EXPECT_NEAR(mod_curve(64), 0.13, 0.005);
}

TEST(LegacyLfoRate, RateStepsTurnsAModulationIntoKnobSteps) {
    // A modulation d of 12 doubles the rate, and the result is how far the knob would have to move
    // for that. In range 3, knob 20 is 64 BPM and 128 BPM lies at knob 72, hence 52 steps. The -80
    // row shows the limit of 64, and the last row that a knob already at its top reports no
    // movement.
    struct Case {
        unsigned range;
        float rate, d, steps;
    } cases[] = {
        {1, 64, 7, 7},           {2, 10, -80, -64},
        {0, 63, 12, 64},         {3, 20, 12, 72 - 20}, // 64 BPM doubled is 128 BPM: knob 72
        {3, 100, -12, 28 - 100},                       // 160 BPM halved is 80 BPM: knob 28
        {4, 48, 12, 4 * 3},                       // multiplier 1 doubled is 2: three entries up
        {4, 48, 0, 0},           {4, 127, 12, 0}, // already at the top
    };
    for (const auto& c : cases)
        EXPECT_NEAR(rate_steps(c.range, c.rate, c.d), c.steps, 1e-3)
            << "range " << c.range << " rate " << c.rate << " d " << c.d;
}

namespace {

// The mean distance in samples between rising edges of a square wave.
double square_period(Rig& r, std::size_t cycles) {
    std::vector<double> edges;
    float last = r.tick();
    // One more edge than cycles is needed, since n periods lie between n + 1 edges. The cap on
    // ticks ends the loop for an output that never crosses zero.
    for (std::size_t k = 0; edges.size() <= cycles && k < 2'000'000; ++k) {
        const float v = r.tick();
        if (v > 0 && last <= 0)
            edges.push_back(static_cast<double>(k));
        last = v;
    }
    // Too few edges give 0, far from the expected periods, so the caller's comparison fails.
    if (edges.size() <= cycles)
        return 0;
    return (edges.back() - edges.front()) / static_cast<double>(cycles);
}

} // namespace

TEST(LegacyLfoRate, FrequencyShowsOnTheOutput) {
    // Knob and input pairs are index and value. The wave is set to a square in each row because
    // the period is measured on its edges. An input of 12/256 is 12 steps, one octave; 0.5 would
    // be 128 steps and is held to 64.
    struct Case {
        const char* what;
        const char* kind;
        std::vector<std::pair<std::size_t, float>> knobs;
        std::vector<std::pair<std::size_t, float>> inputs;
        float pitch;
        double hz;
    } cases[] = {
        {"LfoA at 64", "LfoA", {{4, 3}}, {}, 0, 0.6437301635742188},
        {"LfoA RateIn one octave", "LfoA", {{4, 3}}, {{0, 12.0f / 256}}, 0, 2 * 0.6437301635742188},
        {"LfoA RateIn saturates",
         "LfoA",
         {{4, 3}},
         {{0, 0.5f}},
         0,
         0.6437301635742188 * 40.31747817993164},
        {"LfoA RateVar at full RateMod",
         "LfoA",
         {{4, 3}, {3, 127}},
         {{1, 12.0f / 256}},
         0,
         2 * 0.6437301635742188},
        {"LfoA keyboard tracking",
         "LfoA",
         {{4, 3}, {2, 4}},
         {},
         12.0f / 256,
         2 * 0.6437301635742188},
        {"LfoA range 3", "LfoA", {{4, 3}, {7, 3}, {0, 96}}, {}, 0, 152.0 / 60},
        {"LfoB at 64", "LfoB", {{4, 3}}, {}, 0, 0.6437301635742188},
        {"LfoB range 4 ignores the keyboard",
         "LfoB",
         {{4, 3}, {2, 4}, {0, 50}, {3, 4}},
         {},
         24.0f / 256,
         0.5},
        {"LfoC at 64", "LfoC", {{1, 0}}, {{0, 24.0f / 256}}, 0, 4 * 0.6437301635742188},
        {"LfoShpA at 64", "LfoShpA", {{11, 5}}, {}, 0, 0.6437301635742188},
        {"LfoShpA range 2", "LfoShpA", {{11, 5}, {1, 2}}, {}, 0, 10.300840377807617},
    };
    for (const auto& c : cases) {
        Rig r(c.kind);
        // LfoC's wave is a mode and not a knob, so its square is chosen here.
        if (std::string_view(c.kind) == "LfoC")
            r.m->set_mode(0, 3);
        for (auto [i, v] : c.knobs)
            r.knob(i, v);
        for (auto [i, v] : c.inputs)
            r.in[i] = v;
        r.ctx.pitch = c.pitch;
        // At 0.644 Hz a cycle lasts about 74565 samples, so slow cases make do with two cycles;
        // faster ones average twenty.
        const std::size_t cycles = c.hz > 5 ? 20 : 2;
        EXPECT_NEAR(square_period(r, cycles), 48000.0 / c.hz, 1.0) << c.what;
    }
}
