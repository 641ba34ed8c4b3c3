/*
 * Checks the compressor's fixed-point tables, the levels derived from its knobs, and its behaviour
 * on steady signals. Gains and slopes are integers with 2^23 as 1, and the make-up gain has 2^16
 * as 1. The first tests compare these integers exactly; the later ones hold an input for many
 * ticks and read the reduction, the outputs and the lights. The two channels come out swapped, so
 * input 0 is checked at output 1.
 */
#include "modules/fx/compress.hpp"

#include "rovivev/curves.hpp"
#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using rovivev::modules::fx::compress::Compress;
using rovivev::modules::fx::compress::gain_table;
using rovivev::modules::fx::compress::ratio_tenths;
using rovivev::testkit::ModuleHarness;

// Four rows halve the level: row 0 holds 2^23 - 1 and row 4 holds 2^22. The step is the distance
// down to the next row; in the last row it equals the level itself, so it leads to 0.
TEST(Compress, GainTableRows) {
    struct Case {
        std::size_t row;
        std::int64_t level, step;
    } cases[] = {
        {0, 8388607, 8388607 - 7053950}, {1, 7053950, 7053950 - 5931642},
        {2, 5931642, 5931642 - 4987896}, {3, 4987896, 4987896 - 4194304},
        {4, 4194304, 4194304 - 3526975}, {63, 152, 152},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gain_table()[c.row].level, c.level) << c.row;
        EXPECT_EQ(gain_table()[c.row].step, c.step) << c.row;
    }
}

TEST(Compress, RatioTable) {
    // The rows sit on both sides of each change in spacing: steps of 0.1 up to 2.0, then 0.2 up to
    // 4.8, 0.5 from 5.0, 1 from 10, 2 from 20 and 5 from 50.
    struct Case {
        std::int64_t index, tenths;
    } cases[] = {{0, 10},   {9, 19},   {10, 20},  {20, 40},  {24, 48},  {25, 50}, {34, 95},
                 {35, 100}, {44, 190}, {45, 200}, {59, 480}, {60, 500}, {66, 800}};
    for (const Case& c : cases)
        EXPECT_EQ(ratio_tenths(c.index), c.tenths) << c.index;
}

TEST(Compress, LevelsFromThresholdRatioAndOutput) {
    // One octave is 2^19 and six threshold steps, so 18 gives 12 octaves, 6291456. Index 20 is 4:1
    // and its slope 1 - 1/4 = 0.75 of 2^23. The default output lies 12 steps, or 2 octaves, above
    // the threshold; times 0.75 that makes 1.5 octaves of make-up: 65536 * 2^1.5, cut to 185363.
    // An output at or below the threshold gives unity, 65536. In the last row the knobs end at 42,
    // 66 and 0.
    struct Case {
        const char* what;
        float thres, ratio, output;
        std::int64_t thr, slope, k, makeup;
    } cases[] = {
        {"defaults", 18, 20, 30, 6291456, 6291456, 330, 185363},
        {"1:1 has no slope and unity make-up", 18, 0, 30, 6291456, 0, 420, 65536},
        {"output at the threshold", 30, 20, 30, 7340032, 6291456, 420, 65536},
        {"output below the threshold", 42, 66, 0, 8388607, 8283751, 420, 65536},
        {"halves round up", 17.5f, 19.5f, 29.5f, 6291456, 6291456, 330, 185363},
        {"out of range knobs are limited", 100, 100, -5, 8388607, 8283751, 420, 65536},
    };
    for (const Case& c : cases) {
        Compress m;
        m.set_param(0, c.thres);
        m.set_param(1, c.ratio);
        m.set_param(4, c.output);
        EXPECT_EQ(m.threshold(), c.thr) << c.what;
        EXPECT_EQ(m.slope(), c.slope) << c.what;
        EXPECT_EQ(m.makeup_exponent(), c.k) << c.what;
        EXPECT_EQ(m.makeup(), c.makeup) << c.what;
    }
}

TEST(Compress, CoefficientsFollowTheKnobsAndRate) {
    struct Case {
        float attack, release, rate;
    } cases[] = {{0, 0, 48000}, {1, 20, 48000}, {64, 127, 96000}, {0.5f, 64, 44100}};
    for (const Case& c : cases) {
        ModuleHarness h("Compress", c.rate);
        h.knob(2, c.attack);
        h.knob(3, c.release);
        h.tick();
        const auto& m = h.as<Compress>();
        // A rate of 1.0 would become 2^23, so the result is held at 8388607; the attack knob at 0
        // reaches this limit.
        const auto q = [](double v) {
            return std::min<std::int64_t>(std::llround(v * 8388608.0), 8388607);
        };
        EXPECT_EQ(m.attack(), q(rovivev::curves::compress_attack_rate(c.attack, c.rate)))
            << c.attack;
        EXPECT_EQ(m.release(), q(rovivev::curves::compress_release_rate(c.release, c.rate)))
            << c.release;
    }
    ModuleHarness instant("Compress", 48000);
    instant.knob(2, 0);
    instant.tick();
    EXPECT_EQ(instant.as<Compress>().attack(), 8388607);
}

TEST(Compress, QuietSignalsGetTheMakeUpGainRightChannelFirst) {
    ModuleHarness h("Compress", 48000);
    h.input(0, 0.01f);
    h.input(1, 0.02f);
    h.run(100);
    // Below the threshold: gain 1 - 2^-23 times the make-up of about 2.8284.
    const float gain = static_cast<float>((8388607ll * 185363ll) >> 23) / 65536.0f;
    EXPECT_NEAR(h.out(0), 0.02f * gain, 2e-7f);
    EXPECT_NEAR(h.out(1), 0.01f * gain, 2e-7f);
    EXPECT_EQ(h.as<Compress>().reduction(), 0);
}

TEST(Compress, SteadyLoudInputSettlesAtTheSlope) {
    ModuleHarness h("Compress", 48000);
    h.input(0, 0.5f);
    h.input(1, -0.5f);
    h.run(48000);
    // 0.5 is 15 octaves above the floor, 3 above the threshold: 3 * 0.75 octaves.
    const std::int64_t target = 3 * (1 << 19) * 3 / 4;
    EXPECT_NEAR(static_cast<double>(h.as<Compress>().reduction()), target, 8.0);
    EXPECT_NEAR(h.out(1), 0.5 * std::exp2(-2.25) * 185363.0 / 65536.0, 1e-3);
    EXPECT_EQ(h.lights(), (std::vector<float>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0})) << "13.5 dB";

    h.input(0, 0.0f);
    h.input(1, 0.0f);
    h.run(48000 * 5);
    EXPECT_EQ(h.as<Compress>().reduction(), 0) << "released";
}

TEST(Compress, SideChainDrivesTheDetector) {
    ModuleHarness h("Compress", 48000);
    h.knob(5, 1);
    // Both main inputs are loud enough to be reduced by themselves, so a reduction of 0 shows that
    // they no longer reach the detector. The later side-chain value of -1 shows that negative
    // input counts as loud too.
    h.input(0, 0.9f);
    h.input(1, 0.9f);
    h.run(2000);
    EXPECT_EQ(h.as<Compress>().reduction(), 0) << "a silent side-chain reduces nothing";
    h.input(2, -1.0f);
    h.run(2000);
    EXPECT_GT(h.as<Compress>().reduction(), 0);
}

TEST(Compress, OffPassesQuantisedInputsAndKeepsDetecting) {
    ModuleHarness h("Compress", 48000);
    h.knob(6, 0);
    h.input(0, 0.7f);
    h.input(1, 1.5f);
    h.run(2000);
    EXPECT_EQ(h.out(0), 0.99999988f);
    // Off still rounds to steps of 2^-23: 0.7f is 5872025.5 steps and becomes 5872026. No make-up
    // gain is applied, and the lights stay dark although the reduction goes on being tracked.
    EXPECT_EQ(h.out(1), std::round(0.7f * 8388608.0f) / 8388608.0f);
    EXPECT_EQ(h.lights(), std::vector<float>(10, 0.0f));
    EXPECT_GT(h.as<Compress>().reduction(), 0);
}
