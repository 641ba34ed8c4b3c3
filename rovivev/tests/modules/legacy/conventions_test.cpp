/*
 * Fixes the arithmetic that the legacy modules share: reading knobs, turning a pitch into a wave
 * sample, fixed-point conversion and the noise register. The oscillator tests follow the signal's
 * path: legacy_pitch_hz() gives hertz, phase_step() the cycles per sample, advance_phase() the
 * wrapped position and render() the sample there. Tables set inputs beside expected results, with
 * NaN and out-of-range rows fixing what bad input gives. Each test builds its own values, so none
 * depends on another having run.
 */
#include "modules/legacy/conventions.hpp"
#include "modules/legacy/fixed_point.hpp"
#include "modules/legacy/noise_register.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovivev::modules;
using osc::Wave;

namespace {

// NaN equals nothing, itself included, so a row fed with it has to expect an ordinary number for
// EXPECT_EQ to pass.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A flag turns on at 0.5, a byte drops the fraction and is held to 0 .. 255, and a clip is held to
// -1 .. clip_hi: 3.9 gives on, 3 and clip_hi. NaN falls to the low end of each.
TEST(LegacyKnobs, StoredForms) {
    struct Case {
        float v;
        bool on;
        unsigned b;
        float clipped;
    };
    const Case cases[] = {
        {0.0f, false, 0, 0.0f},
        {0.49f, false, 0, 0.49f},
        {0.5f, true, 0, 0.5f},
        {1.0f, true, 1, legacy::clip_hi},
        {3.9f, true, 3, legacy::clip_hi},
        {-2.0f, false, 0, -1.0f},
        {300.0f, true, 255, legacy::clip_hi},
        {nan, false, 0, -1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(legacy::flag(c.v), c.on) << c.v;
        EXPECT_EQ(legacy::byte(c.v), c.b) << c.v;
        EXPECT_EQ(legacy::clip(c.v), c.clipped) << c.v;
    }
    EXPECT_EQ(legacy::byte_max(9.0f, 5), 5);
    EXPECT_EQ(legacy::clip_hi, 1.0f - std::ldexp(1.0f, -23));
}

// The knob is scaled to x = knob / 127 and shaped mostly by its cube: 64 gives x = 0.504 and an
// amount near 0.132, far below half.
TEST(LegacyKnobs, AmountCurve) {
    EXPECT_EQ(osc::amount_curve(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(osc::amount_curve(127.0f), 1.0f);
    double x = 64.0 / 127.0;
    EXPECT_NEAR(osc::amount_curve(64.0f), 0.01 * x + 0.99 * x * x * x, 1e-7);
}

// Inputs count 256 semitones to 1.0, so 12 / 256 is an octave, and m reports the modulation
// without coarse or fine. Tune mode 3 multiplies or divides by whole numbers around 64 (33 gives
// 1/32), then falls a third of an octave per step below 32, until 0 stops the oscillator.
TEST(LegacyPitch, Frequencies) {
    struct Case {
        const char* what;
        osc::PitchKnobs k;
        float pitch_in, mod_in, key;
        double hz;
        float m;
    };
    osc::PitchKnobs no_kbt;
    no_kbt.kbt = false;
    osc::PitchKnobs partial = no_kbt;
    partial.tune_mode = 3;
    auto with = [](osc::PitchKnobs k, float coarse, float fine = 64.0f) {
        k.coarse = coarse;
        k.fine = fine;
        return k;
    };
    osc::PitchKnobs full_mod = no_kbt;
    full_mod.pitch_mod = 127.0f;
    const Case cases[] = {
        {"defaults", no_kbt, 0, 0, 0.5f, 329.6275634765625, 0},
        {"key 76", osc::PitchKnobs{}, 0, 0, 12.0f / 256, 659.255126953125, 12},
        {"pitch input one octave", no_kbt, 12.0f / 256, 0, 0, 659.255126953125, 12},
        {"coarse +12", with(no_kbt, 76), 0, 0, 0, 659.255126953125, 0},
        {"fine top", with(no_kbt, 64, 127), 0, 0, 0, 329.6275634765625 * std::exp2(63.0 / 1536), 0},
        {"every tune mode below 3 alike", with(osc::PitchKnobs{.kbt = false, .tune_mode = 2}, 70),
         0, 0, 0, 329.6275634765625 * std::exp2(0.5), 0},
        {"partial 0 stands still", with(partial, 0), 0, 0, 0, 0, 0},
        {"partial 64", with(partial, 64), 0, 0, 0, 329.6275634765625, 0},
        {"partial 65", with(partial, 65), 0, 0, 0, 659.255126953125, 0},
        {"partial 63", with(partial, 63), 0, 0, 0, 164.81378173828125, 0},
        {"partial 33", with(partial, 33), 0, 0, 0, 329.6275634765625 / 32, 0},
        {"partial 32", with(partial, 32), 0, 0, 0, 329.6275634765625 / 64, 0},
        {"partial 1", with(partial, 1), 0, 0, 0, 329.6275634765625 * std::exp2(-31.0 / 3) / 64, 0},
        {"partial with modulation", with(partial, 65), 12.0f / 256, 0, 0, 1318.51025390625, 12},
        {"sum held at +64 before coarse", with(full_mod, 74), 0, 1, 0,
         329.6275634765625 * std::exp2(74.0 / 12), 64},
        {"sum held at -64", full_mod, 0, -2, 0, 329.6275634765625 * std::exp2(-64.0 / 12), -64},
    };
    for (const Case& c : cases) {
        osc::PitchHz p = osc::legacy_pitch_hz(c.k, c.pitch_in, c.mod_in, c.key);
        // The tolerance scales with the expected frequency, so the partial 0 row allows none and
        // must give exactly 0 Hz.
        EXPECT_NEAR(p.hz, c.hz, c.hz * 1e-6) << c.what;
        EXPECT_EQ(p.m, c.m) << c.what;
    }
    EXPECT_EQ(osc::legacy_pitch_hz(no_kbt, 0, 0, 0).hz, 329.6275634765625f);
}

// A step is frequency over rate, held to half a cycle either way: 90000 / 48000 = 1.875 becomes
// 0.5. Advancing wraps in both directions, so 0.1 - 0.25 = -0.15 lands on 0.85.
TEST(LegacyPhase, StepAndWrap) {
    EXPECT_EQ(osc::phase_step(24000.0, 48000.0), 0.5);
    EXPECT_EQ(osc::phase_step(90000.0, 48000.0), 0.5);
    EXPECT_EQ(osc::phase_step(-90000.0, 48000.0), -0.5);
    EXPECT_DOUBLE_EQ(osc::advance_phase(0.1, -0.25), 0.85);
    EXPECT_DOUBLE_EQ(osc::advance_phase(0.9, 0.25), 0.15);
    // A tiny negative sum rounds to 1 in y - floor(y); the phase stays below 1.
    EXPECT_LT(osc::advance_phase(0.0, -1e-20), 1.0);
    EXPECT_GE(osc::advance_phase(0.0, -1e-20), 0.0);
    // A NaN step added to a running phase would leave it NaN for good.
    EXPECT_FALSE(std::isnan(osc::phase_step(nan, 48000.0)));
}

// With step 0 no edge is smoothed. The pulse sits at width - 1, then at width + 1 from phase (1 +
// width) / 2, which keeps its mean at 0: width 0.5 gives -0.5 until 0.75, then 1.5. The SawPair
// rows equal the mean of two saws width apart: at phase 0.25 and width 0.25, (-0.5 + 0) / 2 =
// -0.25.
TEST(LegacyRender, StepZeroGivesNaiveShapes) {
    struct Case {
        Wave wave;
        float width;
        double phase;
        double expected;
    };
    const Case cases[] = {
        {Wave::Sine, 0, 0.0, 1.0},           {Wave::Sine, 0, 0.25, 0.0},
        {Wave::Sine, 0, 0.5, -1.0},          {Wave::Triangle, 0, 0.0, 1.0},
        {Wave::Triangle, 0, 0.25, 0.0},      {Wave::Triangle, 0, 0.5, -1.0},
        {Wave::Triangle, 0, 0.875, 0.5},     {Wave::Saw, 0, 0.25, -0.5},
        {Wave::Saw, 0, 0.75, 0.5},           {Wave::Pulse, 0, 0.25, -1.0},
        {Wave::Pulse, 0, 0.75, 1.0},         {Wave::Pulse, 0.5f, 0.5, -0.5},
        {Wave::Pulse, 0.5f, 0.8, 1.5},       {Wave::Pulse, 0.875f, 0.9, -0.125},
        {Wave::Pulse, 0.875f, 0.95, 1.875},  {Wave::SawPair, 0.5f, 0.25, 0.0},
        {Wave::SawPair, 0.25f, 0.25, -0.25}, {Wave::SawPair, 0.0f, 0.3, -0.4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(osc::render(c.wave, c.width, c.phase, 0.0), c.expected, 1e-6)
            << int(c.wave) << " width " << c.width << " phase " << c.phase;
}

TEST(LegacyRender, EdgesAreSmoothedOverOneStep) {
    // Phase 0.995 lies half a step before the wrap, at t = -0.5, so t * t + 2 * t + 1 = 0.25 comes
    // off the naive 0.99 and leaves 0.74.
    const double step = 0.01;
    // The saw's jump is split: half way at the wrap, naive one step away.
    EXPECT_NEAR(osc::render(Wave::Saw, 0, 0.0, step), 0.0, 1e-9);
    EXPECT_NEAR(osc::render(Wave::Saw, 0, 0.02, step), 2 * 0.02 - 1, 1e-7);
    // Near the wrap the saw runs towards 0 from both sides instead of jumping.
    EXPECT_NEAR(osc::render(Wave::Saw, 0, 0.995, step), 0.990 - (0.25 - 1.0 + 1.0), 1e-6);
    // A backward step smooths the same edge.
    EXPECT_NEAR(osc::render(Wave::Saw, 0, 0.0, -step), 0.0, 1e-9);
    // The pulse has no DC: its mean over a cycle is 0 for any width.
    for (float width : {0.0f, 0.5f, 0.875f, -0.3f}) {
        // The step matches the sample spacing, so the loop covers exactly one cycle, smoothed
        // edges included.
        const int n = 1000;
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += osc::render(Wave::Pulse, width, (i + 0.5) / n, 1.0 / n);
        EXPECT_NEAR(sum / n, 0.0, 1e-3) << width;
    }
}

TEST(LegacyRender, TriangleCornersMeetTheirNeighbours) {
    const double step = 0.05;
    // Either side of a corner the corrected wave stays continuous.
    for (double corner : {0.0, 0.5}) {
        // Going back from corner 0 wraps to just under 1, so this also compares both ends of the
        // cycle.
        double before = osc::render(Wave::Triangle, 0, osc::advance_phase(corner, -1e-9), step);
        double after = osc::render(Wave::Triangle, 0, osc::advance_phase(corner, 1e-9), step);
        EXPECT_NEAR(before, after, 1e-6) << corner;
    }
    // One full step away from a corner the correction is gone.
    EXPECT_NEAR(osc::render(Wave::Triangle, 0, 0.2, step), 1.0 - 4 * 0.2, 1e-7);
}

// Values are scaled by 2^23. The wide form is held to plus or minus 2^24, the narrow one to the
// signed 24-bit range, so 1.5 stays 12582912 in the first and becomes 8388607 in the second.
TEST(LegacyFixedPoint, Q23) {
    struct Case {
        float v;
        std::int64_t wide, q;
    };
    const Case cases[] = {
        {0.5f, 1 << 22, 1 << 22},
        {1.0f, 1 << 23, (1 << 23) - 1},
        {-1.0f, -(1 << 23), -(1 << 23)},
        {1.5f, 12582912, (1 << 23) - 1},
        {3.0f, 1 << 24, (1 << 23) - 1},
        {-3.0f, -(1 << 24), -(1 << 23)},
        {std::ldexp(1.0f, -24), 1, 1}, // a half rounds away from zero
        {-std::ldexp(1.0f, -24), -1, -1},
        {nan, 0, 0},
        {std::numeric_limits<float>::infinity(), 1 << 24, (1 << 23) - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(legacy::q23_wide(c.v), c.wide) << c.v;
        EXPECT_EQ(legacy::q23(c.v), c.q) << c.v;
    }
    // The shift rounds down, not towards zero: -1 stays -1, and one below -2^23 gives -2.
    EXPECT_EQ(legacy::shr23(-1), -1);
    EXPECT_EQ(legacy::shr23(-(std::int64_t{1} << 23) - 1), -2);
    EXPECT_EQ(legacy::shr23((std::int64_t{3} << 23) + 5), 3);
}

TEST(LegacyNoiseRegister, StepsAndSeeds) {
    legacy::NoiseRegister r;
    EXPECT_EQ(r.step(), 2.0f / 8388608.0f);
    EXPECT_EQ(r.s, 2u);
    r.s = 0x800001; // sign bit set: shifted out and the taps folded in
    float w = r.step();
    EXPECT_EQ(r.s, (0x000002u ^ 0xD71D87u));
    // The new state is read as a signed 24-bit number: 0xD71D85 has its top bit set, so 2^24 is
    // subtracted and the sample is about -0.319.
    EXPECT_EQ(w, static_cast<float>(static_cast<std::int32_t>(0xD71D85u) - (1 << 24)) / 8388608.0f);
    EXPECT_LT(w, 0.0f);
    // Only the low 24 bits of a seed count, and both of these leave 0, which shifting could never
    // change, so 1 takes its place.
    for (std::uint32_t n : {0u, 1u << 24}) {
        r.seed(n);
        EXPECT_EQ(r.s, 1u) << n;
    }
    r.seed(0x12345678u);
    EXPECT_EQ(r.s, 0x345678u);
    // White samples stay within -1 .. 1 and the register never sticks at 0.
    for (int i = 0; i < 100000; ++i) {
        float x = r.step();
        // The lowest state gives exactly -1, while the highest, 0x7FFFFF, stays just under 1.
        ASSERT_GE(x, -1.0f);
        ASSERT_LT(x, 1.0f);
        ASSERT_NE(r.s, 0u);
    }
}

} // namespace
