/*
 * Tests pitch and frequency shifters, a variable-speed effect and a bit and rate reducer. Where
 * the result can be worked out exactly, an impulse, a phase or an integer step is compared. The
 * frequency shifter's sound is judged by measuring the level at chosen frequencies over one
 * second. Most cases set knobs before ticking. Tests of gliding values call reset() after setting
 * the knob, because the reset makes the glide jump to its target.
 */
#include "modules/fx/freq_shift.hpp"
#include "modules/fx/p_shift.hpp"
#include "modules/fx/scratch.hpp"

#include "impulse.hpp"
#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <tuple>
#include <vector>

using namespace rovivev::modules::fx;
using rovivev::testkit::impulse_response;
using rovivev::testkit::ModuleHarness;
using rovivev::testkit::taps;

namespace {

constexpr double pi = std::numbers::pi;
using Reports = std::vector<std::tuple<std::size_t, std::size_t, float>>;

// The amplitude of the component at `hz` in `x` (a single-bin transform).
double amplitude(const std::vector<float>& x, double hz, double rate) {
    // Correlates x with a complex wave at hz. Other frequencies cancel out well only over a long
    // stretch: one second resolves about 1 Hz.
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * std::polar(1.0, -2.0 * pi * hz * i / rate);
    // A real sine splits its level between hz and -hz, so the one half found here is doubled.
    return 2.0 * std::abs(sum) / static_cast<double>(x.size());
}

} // namespace

// Pitch knobs stay at their defaults, which mean no shift, so the window stands still and a single
// inverted tap is left. Delay knob 3 doubles the time of knob 2: 2 * 2413 = 4826.
TEST(PShift, UnshiftedIsInvertedAndDelayedByHalfAWindow) {
    struct Case {
        float delay_knob;
        std::size_t at;
    } cases[] = {{2, 2413}, {3, 4826}};
    for (const Case& c : cases) {
        ModuleHarness h("PShift", 96000);
        h.knob(3, c.delay_knob);
        const auto got = taps(impulse_response(h, 0, 0.5f, 0, c.at + 10), 1e-6f);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].at, c.at);
        EXPECT_FLOAT_EQ(got[0].value, -0.5f);
        EXPECT_EQ(h.as<p_shift::PShift>().phase(), 0.0);
    }
}

// The phase moves by -2 * (ratio - 1) / 1200 * 24000 / rate per sample. Four knob steps make a
// semitone: 112 is 48 above the centre 64, an octave up, so ratio - 1 is 1 and the phase falls. 16
// is an octave down, ratio 0.5, and the phase rises. Fine 127 adds 63/128 of a semitone.
TEST(PShift, SemitonesSetTheWindowSpeed) {
    struct Case {
        float semi, fine;
        float rate;
        double step; // window phase change per sample
    } cases[] = {
        {112, 64, 96000, -2.0 / 1200 * 0.25},
        {64, 64, 96000, 0.0},
        {16, 64, 48000, -2.0 * (0.5 - 1) / 1200 * 0.5},
        {64, 127, 96000, -2.0 * (std::exp2(63.0 / 128 / 12) - 1) / 1200 * 0.25},
    };
    for (const Case& c : cases) {
        ModuleHarness h("PShift", c.rate);
        h.knob(0, c.semi);
        h.knob(1, c.fine);
        // The phase starts at 0, so after one tick it equals one step.
        h.tick();
        EXPECT_NEAR(h.as<p_shift::PShift>().phase(), c.step, 1e-12) << c.semi << " " << c.fine;
    }
}

TEST(PShift, ResetAndOff) {
    ModuleHarness h("PShift", 48000);
    h.knob(0, 100);
    h.input(0, 0.5f);
    h.run(3000);
    h.module().reset();
    EXPECT_EQ(h.as<p_shift::PShift>().phase(), 0.0);
    h.input(0, 0.0f);
    // Back to no shift, so the window stays put during the silent run. The last of its 5000
    // outputs is the one checked.
    h.knob(0, 64);
    h.run(5000);
    EXPECT_EQ(h.out(0), 0.0f);
    h.knob(4, 0);
    h.input(0, 3.0f);
    h.tick();
    // Off still clips: 3.0 becomes 1 - 2^-23.
    EXPECT_EQ(h.out(0), 0.99999988f);
}

TEST(Scratch, SpeedGlidesAndGatesTheOutput) {
    ModuleHarness stopped("scratch", 48000);
    stopped.knob(0, 64);
    stopped.input(0, 0.5f);
    stopped.run(3000);
    EXPECT_EQ(stopped.out(0), 0.0f) << "silent once the glide has stopped it";

    ModuleHarness slow("scratch", 96000);
    slow.knob(0, 66);
    // Without the reset the ratio would still be gliding. After it the ratio is (66 - 64) / 512.
    slow.module().reset();
    EXPECT_DOUBLE_EQ(slow.as<scratch::Scratch>().smoothed_ratio(), 2.0 / 512);

    ModuleHarness normal("scratch", 96000);
    normal.module().reset();
    const auto got = taps(impulse_response(normal, 0, 0.5f, 0, 2420), 1e-6f);
    ASSERT_EQ(got.size(), 1u) << "normal speed: the pitch shifter's half window";
    EXPECT_EQ(got[0].at, 2413u);
    EXPECT_FLOAT_EQ(got[0].value, -0.5f);
}

// The target is (knob - 64) / 512 after rounding the knob: 80 gives 16 / 512 = 0.03125. 127 counts
// as 128, which makes the top 0.125 and mirrors the bottom. 126.6 rounds to 127 and gives the
// same.
TEST(Scratch, KnobValues) {
    struct Case {
        float knob;
        double target;
    } cases[] = {{0, -0.125}, {64, 0.0}, {80, 0.03125}, {127, 0.125}, {126.6f, 0.125}};
    for (const Case& c : cases) {
        ModuleHarness h("scratch");
        h.module().set_param(0, c.knob);
        // Has to follow set_param, since the jump goes to the target set at that moment.
        h.module().reset();
        EXPECT_DOUBLE_EQ(h.as<scratch::Scratch>().smoothed_ratio(), c.target) << c.knob;
    }
}

// A full turn is 2^24 phase units, so the step halves when the rate doubles. In range 2, 547966 at
// 48 kHz is about 1567.7 Hz. Range 1 cubes the knob as a fraction of 2^23: 64 << 16 is one half,
// its cube one eighth, and 17088 / 8 = 2136.
TEST(FreqShift, OscillatorStep) {
    struct Case {
        float shift;
        float range;
        float rate;
        // 64 bits wide, as products of two 2^22 factors in the table already reach 2^44.
        std::int64_t step;
    } cases[] = {
        {127, 2, 48000, 547966},
        {127, 2, 96000, 273983},
        {0, 2, 48000, 0},
        {127, 0, 96000, 127},
        {64, 1, 96000,
         ((((std::int64_t{64} << 16) * (64 << 16)) >> 23) * (64 << 16) >> 23) * 17088 >> 23},
    };
    for (const Case& c : cases) {
        ModuleHarness h("FreqShift", c.rate);
        h.knob(0, c.shift);
        h.knob(2, c.range);
        h.tick();
        EXPECT_EQ(h.as<freq_shift::FreqShift>().step(), c.step) << c.shift << " " << c.range;
    }
}

// Input 2^23 stands for a quarter turn, and results are scaled by 2^23. The ends fall slightly
// short of 1, and the negative one is a single unit of 2^-23 larger in size. The tolerance of 1e-7
// is below that unit.
TEST(FreqShift, SineApproximation) {
    struct Case {
        std::int64_t t;
        double value;
        double tolerance;
    } cases[] = {{0, 0, 0},
                 {1 << 22, std::sin(pi / 4), 1e-4},
                 {-(1 << 22), -std::sin(pi / 4), 1e-4},
                 {1 << 23, 0.99999714, 1e-7},
                 {-(1 << 23), -0.99999726, 1e-7}};
    for (const Case& c : cases)
        EXPECT_NEAR(freq_shift::sine(c.t) / 8388608.0, c.value, c.tolerance) << c.t;
}

TEST(FreqShift, ShiftsASineUpAndDown) {
    ModuleHarness h("FreqShift", 48000);
    h.knob(0, 127);
    std::vector<float> down, up;
    const int n = 48000;
    // The first 4800 samples let the filters settle and are not kept. The 48000 after them make up
    // exactly one second.
    for (int i = 0; i < n + 4800; ++i) {
        h.input(0, 0.25f * static_cast<float>(std::sin(2 * pi * 1000.0 * i / 48000)));
        h.tick();
        if (i >= 4800) {
            down.push_back(h.out(0));
            up.push_back(h.out(1));
        }
    }
    // The oscillator's frequency in Hz, about 1567.7, from its step at this rate. Up should then
    // lie near 2567.7 Hz. Down falls at 1000 - 1567.7, a negative frequency heard at 567.7 Hz.
    const double shift = 547966.0 * 48000 / 16777216;
    EXPECT_NEAR(amplitude(up, 1000 + shift, 48000), 0.25, 0.01);
    EXPECT_NEAR(amplitude(down, shift - 1000, 48000), 0.25, 0.01);
    // Each output must be free of the other one's sideband, and Up of the original 1000 Hz as
    // well.
    EXPECT_LT(amplitude(up, shift - 1000, 48000), 0.01);
    EXPECT_LT(amplitude(down, 1000 + shift, 48000), 0.01);
    EXPECT_LT(amplitude(up, 1000, 48000), 0.01);
}

TEST(FreqShift, UnshiftedAndOff) {
    // Shift 0: the oscillator stands still, Up is the second all-pass chain at
    // the input level and Down the same inverted, keeping eight more bits.
    ModuleHarness h("FreqShift", 48000);
    std::vector<float> up;
    for (int i = 0; i < 48000; ++i) {
        h.input(0, 0.25f * static_cast<float>(std::sin(2 * pi * 1000.0 * i / 48000)));
        h.tick();
        up.push_back(h.out(1));
        // The two outputs cancel except for the eight extra low bits, so their sum lies between 0
        // and 255 units of 2^-23.
        EXPECT_GE(h.out(0) + h.out(1), 0.0f);
        EXPECT_LT(h.out(0) + h.out(1), 256 * 0x1p-23f);
    }
    const auto& f = h.as<freq_shift::FreqShift>();
    // Neither phase has moved in 48000 ticks. phase_b rests at 2^22, a quarter turn ahead of
    // phase_a.
    EXPECT_EQ(f.phase_a(), 0);
    EXPECT_EQ(f.phase_b(), 1 << 22);
    EXPECT_NEAR(amplitude(up, 1000, 48000), 0.25, 0.005);

    ModuleHarness off("FreqShift", 48000);
    off.knob(3, 0);
    off.input(0, 0.3f);
    off.tick();
    // Off rounds to the 2^-23 grid. 0.3f * 2^23 is exactly 2516582.5, a tie that std::round takes
    // away from zero to 2516583.
    EXPECT_EQ(off.out(0), std::round(0.3f * 8388608.0f) / 8388608.0f);
    EXPECT_EQ(off.out(1), off.out(0));
}

// Values are rounded down to multiples of 2^-bits: with 3 bits the step is 0.125, so 0.3 becomes
// 0.25 and -0.3 becomes -0.375. With 0 bits the step is 1, so -0.2 falls to -1. At 12 the rounding
// is off and only the clipping remains.
TEST(Digitizer, BitsAndHold) {
    struct Case {
        float bits, rate_knob;
        float in;
        float out;
    } cases[] = {
        {12, 127, 0.123456f, 0.123456f}, {12, 127, 1.5f, 0.99999988f}, {0, 127, 0.7f, 0.0f},
        {0, 127, -0.2f, -1.0f},          {3, 127, 0.3f, 0.25f},        {3, 127, -0.3f, -0.375f},
        {11, 127, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        ModuleHarness h("Digitizer", 48000);
        h.knob(0, c.bits);
        h.knob(1, c.rate_knob);
        h.input(0, c.in);
        h.tick();
        EXPECT_EQ(h.out(0), c.out) << c.bits << " " << c.in;
    }

    ModuleHarness h("Digitizer", 48000);
    h.knob(0, 12);
    int holds = 0;
    float last = 0.0f;
    for (int i = 0; i < 48000; ++i) {
        // The ramp rises on every tick and ends near 0.73, below clipping, so each newly held
        // sample differs from the last and can be counted.
        h.input(0, static_cast<float>(i + 1) / 65536.0f);
        h.tick();
        holds += h.out(0) != last;
        last = h.out(0);
    }
    EXPECT_NEAR(holds, 1318, 1) << "Rate 64 holds 1318.5 times a second";

    h.knob(3, 0);
    h.input(0, 0.9f);
    h.tick();
    EXPECT_EQ(h.out(0), 0.9f) << "off passes the input";
    h.knob(3, 1);
    // A hold lasts about 36 samples (48000 / 1318.5), so this tick is expected to repeat the old
    // value and not take up -0.9.
    h.input(0, -0.9f);
    h.tick();
    EXPECT_EQ(h.out(0), last) << "the held sample survives an off period";
}

// The move is 4 * depth * input, and depth 127 is not raised to 128: 4 * 127 * 0.25 = 127. In
// Digitizer the moved knob is 1, in the other kinds 0.
TEST(PitchEffects, ModulationInputsMoveTheirKnobs) {
    struct Case {
        const char* kind;
        std::size_t depth_knob;
        float depth;
        float input;
        Reports reports;
    } cases[] = {
        {"PShift", 2, 64, 0.25f, {{0, 1, 64.0f}}},    {"PShift", 2, 127, 0.25f, {{0, 1, 127.0f}}},
        {"scratch", 1, 64, 0.25f, {{0, 1, 64.0f}}},   {"FreqShift", 1, 64, 0.5f, {{0, 1, 128.0f}}},
        {"Digitizer", 2, 64, 0.25f, {{1, 1, 64.0f}}},
    };
    for (const auto& c : cases) {
        ModuleHarness h(c.kind, 48000);
        h.knob(c.depth_knob, c.depth);
        h.input(1, c.input);
        h.tick();
        EXPECT_EQ(h.knob_moves(), c.reports) << c.kind;
    }
}
