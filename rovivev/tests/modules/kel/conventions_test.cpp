#include "modules/kel/conventions.hpp"
#include "modules/kel/delay_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace rovivev;
using namespace rovivev::modules::kel;

namespace {

TEST(KelConventions, SchmittTurnsOnAtOneVoltAndOffBelowHalf) {
    struct Case {
        std::vector<float> volts;
        std::vector<int> high; // the state after each sample
        int rises;
    };
    const Case cases[] = {
        {{0.7f, 0.9f, 0.99f}, {0, 0, 0}, 0},                   // never reaches 1 V
        {{1.0f, 0.6f, 0.5f, 0.49f}, {1, 1, 1, 0}, 1},          // holds down to 0.5 V
        {{2.0f, 0.4f, 1.0f, 10.0f, 0.0f}, {1, 0, 1, 1, 0}, 2}, // two edges
        {{NAN, 5.0f, NAN}, {0, 1, 1}, 1},                      // NaN never switches
    };
    for (const Case& c : cases) {
        Schmitt s;
        int rises = 0;
        for (std::size_t i = 0; i < c.volts.size(); ++i) {
            rises += s.step(c.volts[i]) ? 1 : 0;
            EXPECT_EQ(s.high, c.high[i] != 0) << "sample " << i;
        }
        EXPECT_EQ(rises, c.rises);
    }
}

TEST(KelConventions, PulseLastsCeilOfAMillisecond) {
    const std::pair<float, int> cases[] = {
        {48000.0f, 48}, {44100.0f, 45}, {96000.0f, 96}, {22050.0f, 23}};
    for (auto [rate, samples] : cases) {
        Pulse p;
        p.start(rate);
        int high = 0;
        for (int i = 0; i < 200; ++i)
            high += p.step() == gate_high ? 1 : 0;
        EXPECT_EQ(high, samples) << rate;
    }
}

TEST(KelConventions, XorShiftSeedsAndDraws) {
    XorShift r;
    EXPECT_EQ(r.state, 0x9e3779b9u);
    r.seed(0);
    EXPECT_EQ(r.state, 1u); // never a stuck zero state
    r.seed(2);
    EXPECT_EQ(r.state, (2u * 0x9e3779b9u) | 1u);

    r.state = 1;
    EXPECT_EQ(r.next(), 0x42021u); // 1 ^ 1<<13, then >>17, then <<5
    r.state = 0xffffffffu;
    // The state after one step is the draw; check the float range.
    for (int i = 0; i < 10000; ++i) {
        float u = r.uniform();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
}

TEST(KelConventions, DivisionsAndHelpers) {
    EXPECT_DOUBLE_EQ(division_to_beats(0), 32.0);
    EXPECT_DOUBLE_EQ(division_to_beats(5), 1.0);
    EXPECT_DOUBLE_EQ(division_to_beats(9), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(division_to_beats(13), 0.75);
    EXPECT_DOUBLE_EQ(division_to_beats(99), 0.75);

    EXPECT_EQ(choice_index(2.5f), 3u);
    EXPECT_EQ(choice_index(-3.0f), 0u);
    EXPECT_EQ(choice_index(NAN), 0u);

    EXPECT_DOUBLE_EQ(frac(2.25), 0.25);
    EXPECT_DOUBLE_EQ(frac(-0.25), 0.75);
    EXPECT_FLOAT_EQ(key_volts(Context{}), 1.0f / 3.0f); // note 64 is E4, 4 semitones over C4

    Context c;
    c.pitch = -4.0f / 256.0f; // note 60
    EXPECT_NEAR(key_volts(c), 0.0f, 1e-6f);

    EXPECT_FLOAT_EQ(soft_limit(4.0f, 5.0f), 4.0f);
    EXPECT_NEAR(soft_limit(-1e9f, 5.0f), -10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(one_pole_coef(NAN, 48000.0f), one_pole_coef(21600.0f, 48000.0f));

    MixGains g = MixGains::of(0.3f);
    EXPECT_NEAR(g.dry, 0.8910065f, 1e-6f);
    EXPECT_NEAR(g.wet, 0.45399055f, 1e-6f);
    EXPECT_EQ(MixGains::of(1.0f).dry, 0.0f);
}

TEST(KelDelayLine, WholeAndFractionalReads) {
    DelayLine line(16);
    for (int i = 1; i <= 20; ++i)
        line.write(static_cast<float>(i)); // wraps; newest is 20
    struct Case {
        float d;
        float want;
    };
    const Case cases[] = {
        {1.0f, 20.0f}, {0.0f, 20.0f}, {-5.0f, 20.0f}, {0.5f, 20.0f}, // at or below 1: newest
        {2.0f, 19.0f}, {3.5f, 17.5f}, {13.0f, 8.0f},                 // a ramp interpolates exactly
        {14.0f, 8.0f}, {1e9f, 8.0f},  {NAN, 20.0f},                  // beyond n - 3: clamped
    };
    for (const Case& c : cases)
        EXPECT_NEAR(line.read(c.d), c.want, 1e-4f) << c.d;
    EXPECT_EQ(line.at(16), 5.0f); // the oldest sample
}

TEST(KelDelayLine, CubicReadOfASine) {
    DelayLine line(64);
    for (int i = 0; i < 64; ++i)
        line.write(std::sin(0.1f * static_cast<float>(i)));
    // Newest is i = 63 at delay 1; delay d is i = 64 - d. Below 2 the first tap
    // repeats the newest sample, so the curve is checked from 2 on.
    for (float d : {2.25f, 7.5f, 30.3f}) {
        float want = std::sin(0.1f * (64.0f - d));
        EXPECT_NEAR(line.read(d), want, 2e-4f) << d;
    }
}

TEST(KelDelayLine, Lengths) {
    EXPECT_EQ(line_length(0.0), 5u);
    EXPECT_EQ(line_length(NAN), 5u);
    EXPECT_EQ(line_length(192004.0), 192008u);
    EXPECT_EQ(line_length(10.2), 15u);
    EXPECT_GE(line_length(1e300), std::numeric_limits<std::size_t>::max() - 4);
    EXPECT_EQ(DelayLine(1).size(), 4u);
}

} // namespace
