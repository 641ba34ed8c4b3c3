/*
 * Drives the Noise, OscNoise and MetNoise modules one sample per tick and checks their output and
 * inner state. Expected values are either worked out by hand from a known seed or taken from a
 * second rig set up another way, which must then agree sample for sample. Such twins have to be
 * ticked equally often, since each tick advances the generators. Filter coefficients and
 * oscillator phases are read by casting the rig's module to its concrete type.
 */
#include "modules/legacy_rig.hpp"
#include "modules/osc/met_noise.hpp"
#include "modules/osc/noise.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using legacy_test::Rig;
using rovivev::modules::osc::met_noise::MetNoise;
using rovivev::modules::osc::noise::Noise;

namespace {

constexpr float white1 = 2.0f / 8388608.0f; // the first white sample after register 1

TEST(Noise, ColourFilter) {
    struct Case {
        float color, rate;
        double g;
    };
    // The expected cutoff falls geometrically from 20000 Hz at colour 0 to 20000 * 0.0006 = 12 Hz
    // at 127; colour 64 gives about 476 Hz. The coefficient is exp(-2 pi cutoff / rate).
    for (Case c :
         {Case{0, 44100, 0.05787}, Case{0, 96000, std::exp(-2 * std::numbers::pi * 20000 / 96000)},
          Case{127, 48000, std::exp(-2 * std::numbers::pi * 12 / 48000)},
          Case{64, 48000,
               std::exp(-2 * std::numbers::pi * 20000 * std::pow(0.0006, 64.0 / 127) / 48000)}}) {
        Rig r("Noise", c.rate);
        r.knob(0, c.color);
        float y = r.tick();
        auto& n = dynamic_cast<Noise&>(*r.m);
        EXPECT_NEAR(n.coefficient(), c.g, 2e-5) << c.color << " " << c.rate;
        // The first sample: the filter from rest, then the colour gain.
        double gain = 1 + c.color * c.color * c.color / 65536.0;
        // From rest a one-pole filter passes (1 - g) of its input. The gain is 1 at colour 0 and 1
        // + 262144 / 65536 = 5 at colour 64. Using the module's own coefficient keeps the 2e-5
        // slack of the check above out of this one.
        EXPECT_NEAR(y, gain * 0.25 * (1 - n.coefficient()) * white1, 1e-12) << c.color;
    }
    // A new sample rate recomputes the coefficient.
    Rig r("Noise", 44100.0f);
    r.tick();
    // The rate travels in the context, so a tick has to come between this change and the reading
    // of the coefficient.
    r.ctx = rovivev::Context(96000.0f);
    r.tick();
    EXPECT_NEAR(dynamic_cast<Noise&>(*r.m).coefficient(),
                std::exp(-2 * std::numbers::pi * 20000 / 96000), 1e-6);
}

TEST(Noise, SeedsAndOnOff) {
    // Seeds of 0 and 2^24 both start the register at 1, as a fresh module.
    for (std::uint32_t s : {0u, 1u << 24}) {
        Rig fresh("Noise"), seeded("Noise");
        // Moves the register away from its fresh state first; otherwise a seed call that did
        // nothing would pass as well.
        seeded.m->seed(12345);
        seeded.m->seed(s);
        for (int n = 0; n < 100; ++n)
            ASSERT_EQ(fresh.tick(), seeded.tick()) << s;
    }
    Rig a("Noise"), b("Noise");
    b.m->seed(7);
    EXPECT_NE(a.run(10), b.run(10));
    // Off writes 0 while register and filter run on.
    Rig on("Noise"), off("Noise");
    off.knob(1, 0);
    // Both rigs tick in every pass to stay in step, which is what makes the exact comparison after
    // switching on meaningful.
    for (int n = 0; n < 100; ++n) {
        on.tick();
        ASSERT_EQ(off.tick(), 0.0f);
    }
    off.knob(1, 1);
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ(on.tick(), off.tick());
}

TEST(OscNoise, FirstSampleThroughTheThreeSections) {
    Rig r("OscNoise", 96000.0f);
    double k = std::numbers::pi * 329.6275634765625 / 96000;
    double d = 1 - 0.99 * 0.945312, g = d * d + d / 16;
    double p = 0.967526;
    double x = 0.25 * (1 - p) * white1;
    // The sections run in series: the output of one pass is the input of the next.
    for (int i = 0; i < 3; ++i) {
        double h = x * g; // lp, bp and the previous input start at 0
        x = (1 - k) * (4 * k * h);
    }
    EXPECT_NEAR(r.tick(), 4 * x, 1e-15);
}

TEST(OscNoise, Tuning) {
    // Tune modes 0 to 2 alike.
    Rig t0("OscNoise"), t2("OscNoise");
    t2.knob(4, 2);
    for (Rig* r : {&t0, &t2})
        r->knob(0, 80);
    for (int n = 0; n < 500; ++n)
        ASSERT_EQ(t0.tick(), t2.tick());
    // Above about 0.1013 * rate the coefficient is held.
    Rig hi1("OscNoise"), hi2("OscNoise");
    hi1.knob(0, 115);
    hi2.knob(0, 127);
    for (int n = 0; n < 500; ++n)
        ASSERT_EQ(hi1.tick(), hi2.tick());
    // Frequency 0: the sections hold their state and the output stands.
    Rig still("OscNoise");
    // Fills the sections first. From rest the standing output would be 0, and a silent module
    // would pass.
    still.run(1000);
    still.knob(4, 3);
    still.knob(0, 0);
    float first = still.tick();
    EXPECT_NE(first, 0.0f);
    for (int n = 0; n < 200; ++n)
        ASSERT_EQ(still.tick(), first);
}

TEST(OscNoise, OffRingsOut) {
    Rig r("OscNoise");
    r.knob(6, 127); // Width
    r.run(4800);
    r.knob(7, 0);
    float early = 0, late = 0;
    for (int n = 0; n < 48000; ++n) {
        float y = std::fabs(r.tick());
        // The first 100 samples are set against those after 40000, which must lie at least 60 dB
        // lower.
        if (n < 100)
            early = std::max(early, y);
        if (n > 40000)
            late = std::max(late, y);
    }
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(late, early * 1e-3f);
}

TEST(OscNoise, WidthAndReports) {
    // WidthMod moves the width; the same sum through either gives the same noise.
    Rig knob("OscNoise"), mod("OscNoise");
    knob.knob(6, 64);
    mod.knob(5, 64);
    mod.in[2] = 0.25f; // 4 * 0.5 * 0.25 = 0.5
    for (int n = 0; n < 500; ++n)
        ASSERT_EQ(knob.tick(), mod.tick());
    Rig r("OscNoise");
    r.knob(3, 127);
    r.knob(5, 64);
    r.in = {0, 0.5f, -0.25f};
    auto rep = r.reports();
    ASSERT_EQ(rep.size(), 2u);
    EXPECT_EQ(rep[0].knob, 0u);
    EXPECT_EQ(rep[0].input, 1u);
    EXPECT_FLOAT_EQ(rep[0].offset, 128.0f);
    EXPECT_EQ(rep[1].knob, 6u);
    EXPECT_EQ(rep[1].input, 2u);
    EXPECT_FLOAT_EQ(rep[1].offset, -64.0f);
}

// The reference points into the rig's module, so it must not outlive the rig. A module of another
// type makes the cast throw.
const MetNoise& met(const Rig& r) {
    return dynamic_cast<const MetNoise&>(*r.m);
}

TEST(MetNoise, SeedPhases) {
    const std::array<std::int64_t, 6> seed1 = {8052927, -1339354, -1499559,
                                               5292904, 7211548,  -2300697};
    Rig r("MetNoise");
    EXPECT_EQ(met(r).phases(), seed1);
    // Going to another seed and back shows that seeding starts afresh and does not depend on the
    // phases before it.
    r.m->seed(99);
    EXPECT_NE(met(r).phases(), seed1);
    r.m->seed(1);
    EXPECT_EQ(met(r).phases(), seed1);
    for (std::int64_t p : met(r).phases()) {
        EXPECT_GE(p, -(1 << 23));
        EXPECT_LT(p, 1 << 23);
    }
}

// The increments of one tick, unwrapped.
std::array<std::int64_t, 6> increments(Rig& r) {
    // The copy matters: the tick changes the phases in place.
    auto before = met(r).phases();
    r.tick();
    auto after = met(r).phases();
    std::array<std::int64_t, 6> inc{};
    for (int i = 0; i < 6; ++i) {
        // Phases are signed 24-bit values, so a negative difference means a wrap: from 8388000 to
        // -8388000 is -16776000 + 16777216 = 1216. This holds for increments from 0 up to 2^24 -
        // 1.
        std::int64_t d = after[i] - before[i];
        inc[i] = d < 0 ? d + (1 << 24) : d;
    }
    return inc;
}

TEST(MetNoise, OscillatorIncrements) {
    const std::int64_t K[6] = {123732, 166724, 186297, 221949, 288358, 306883};
    struct Case {
        float freq, rate;
        double f2; // share of K, approximate
        double tolerance;
    };
    // The shares are squares of a control that rises linearly from sqrt(2) - 1 at Freq 0 towards 1
    // at 128. Freq 64 gives 0.7071, squared 0.5; at 48000 the share doubles to 1.
    for (Case c :
         {Case{0, 96000, 0.171573, 1e-5}, Case{64, 96000, 0.5, 1e-5}, Case{64, 48000, 1.0, 2e-5},
          Case{32, 96000, std::pow(0.25 * (2 - std::sqrt(2.0)) + std::sqrt(2.0) - 1, 2), 1e-5}}) {
        Rig r("MetNoise", c.rate);
        r.knob(1, c.freq);
        auto inc = increments(r);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(double(inc[i]) / K[i], c.f2, c.tolerance)
                << c.freq << " " << c.rate << " " << i;
    }
    // Freq 127 holds the control at 2^23 - 1: each increment is one short of K.
    Rig top("MetNoise", 96000.0f);
    top.knob(1, 127);
    auto inc = increments(top);
    // The product falls short of K by less than 0.1, and rounding down turns that into a whole
    // step.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(inc[i], K[i] - 1) << i;
    // At 48 kHz every increment is exactly twice the one at 96 kHz.
    Rig r96("MetNoise", 96000.0f), r48("MetNoise", 48000.0f);
    auto i96 = increments(r96), i48 = increments(r48);
    // Exact equality needs the doubling to come after the rounding; rounding a doubled product
    // could give odd increments.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i48[i], 2 * i96[i]) << i;
}

TEST(MetNoise, ModulationMovesTheKnobsByFourUnitsPerUnit) {
    struct Case {
        std::size_t knob, mod_knob, input;
        float base, mod, in, equivalent;
    };
    // The shift is 4 * mod / 128 * input * 128 knob units: 4 * 0.5 * 0.125 * 128 = 32 takes 32 to
    // 64. The last case would land far below 0 and must stop at 0.
    for (Case c : {Case{1, 3, 0, 32, 64, 0.125f, 64}, Case{0, 4, 1, 96, 64, -0.125f, 64},
                   Case{1, 3, 0, 64, 127, -1.0f, 0}}) {
        Rig a("MetNoise"), b("MetNoise");
        a.knob(c.knob, c.base);
        a.knob(c.mod_knob, c.mod);
        a.in[c.input] = c.in;
        b.knob(c.knob, c.equivalent);
        for (int n = 0; n < 300; ++n)
            ASSERT_EQ(a.tick(), b.tick()) << c.knob << " " << n;
    }
}

TEST(MetNoise, OffDecaysToZero) {
    Rig r("MetNoise");
    float loud = 0;
    for (float y : r.run(4800))
        loud = std::max(loud, std::fabs(y));
    EXPECT_GT(loud, 0.05f);
    r.knob(2, 0);
    auto tail = r.run(96000);
    // Rounding toward minus infinity can leave each section one step below 0.
    EXPECT_LE(std::fabs(tail.back()), 4.0f / 8388608.0f);
    // A first sample other than 0 shows that switching off lets the sound fade and does not cut
    // it.
    EXPECT_NE(tail.front(), 0.0f);
}

TEST(MetNoise, OutputIsOnTheQ23Grid) {
    Rig r("MetNoise", 44100.0f);
    r.knob(0, 10);
    // Neither value is a multiple of 2^-23, so the grid has to come from the module and not from
    // its inputs.
    r.in = {0.3f, -0.7f};
    r.knob(3, 90);
    r.knob(4, 127);
    for (float y : r.run(2000)) {
        // Scaling a float by 2^23 in double is exact, so any fraction left over comes from the
        // module. The upper bound below is 1 - 2^-23, the largest value on the grid under 1.
        double q = double(y) * 8388608.0;
        ASSERT_EQ(q, std::round(q));
        ASSERT_GE(y, -1.0f);
        ASSERT_LE(y, 0.99999988f);
    }
}

TEST(MetNoise, Reports) {
    Rig r("MetNoise");
    r.knob(3, 127);
    r.knob(4, 64);
    r.in = {0.5f, -1.0f};
    auto rep = r.reports();
    ASSERT_EQ(rep.size(), 2u);
    EXPECT_EQ(rep[0].knob, 1u);
    EXPECT_EQ(rep[0].input, 0u);
    // Offsets are in knob units and are not limited to the knob's range. Knob 127 counts as 128 *
    // (1 - 2^-23), hence 127.99998, while 64 counts as exactly 64.
    EXPECT_NEAR(rep[0].offset, 4 * 127.99998 * 0.5, 1e-3);
    EXPECT_EQ(rep[1].knob, 0u);
    EXPECT_EQ(rep[1].input, 1u);
    EXPECT_FLOAT_EQ(rep[1].offset, -256.0f);
}

} // namespace
