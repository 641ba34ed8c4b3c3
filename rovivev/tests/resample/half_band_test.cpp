/*
 * Checks a filter that doubles or halves the sample rate. Interpolator and Decimator work on
 * slices and count the inputs taken in pos, while halve reduces a whole interleaved buffer at
 * once. An impulse shows the delay and ties the output to the taps, constants show the gain, and
 * odd lengths show where the work stops.
 */
#include "rovivev/resample.hpp"

#include "kel_testing/alloc_trap.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace rovivev::resample;

TEST(HalfBand, TapsSumToAQuarter) {
    auto t = taps();
    double sum = std::accumulate(t.begin(), t.end(), 0.0);
    // Each tap is used on both sides of the centre and doubled when interpolating, so a constant
    // gains 2 * 2 * 0.25 = 1.
    EXPECT_NEAR(sum, 0.25, 1e-7);
    EXPECT_NEAR(t[0], 0.317073, 1e-6);
    EXPECT_NEAR(t[1], -0.102443, 1e-6);
    EXPECT_NEAR(t[2], 0.057724, 1e-6);
    EXPECT_NEAR(t[15], -0.000024, 1e-6);
}

TEST(HalfBand, InterpolatorDelaysAnImpulseBy16Inputs) {
    Interpolator up;
    std::vector<float> in(40, 0.0f), out(80, 0.0f);
    in[0] = 1.0f;
    EXPECT_NO_HEAP(up.process(in, out));
    auto t = taps();
    for (std::size_t i = 0; i < out.size(); i += 2)
        EXPECT_EQ(out[i], i == 32 ? 1.0f : 0.0f) << i;
    // The odd outputs around the impulse are the taps times 2.
    for (std::size_t j = 0; j < 16; ++j) {
        // j runs outwards from output 32: 33 and 31 take t[0], 63 and 1 take t[15].
        EXPECT_FLOAT_EQ(out[33 + 2 * j], 2.0f * t[j]) << j;
        EXPECT_FLOAT_EQ(out[31 - 2 * j], 2.0f * t[j]) << j;
    }
}

TEST(HalfBand, ConstantsPassAtUnitGain) {
    Interpolator up;
    Decimator down;
    std::vector<float> ones(100, 1.0f), doubled(200), halved(50);
    up.process(ones, doubled);
    down.process(ones, halved);
    // The last outputs are checked because the first ones still mix in the silence before the
    // input; 198 and 199 cover an even and an odd one.
    EXPECT_NEAR(doubled[198], 1.0f, 1e-6);
    EXPECT_NEAR(doubled[199], 1.0f, 1e-6);
    EXPECT_NEAR(halved[49], 1.0f, 1e-6);
}

TEST(HalfBand, ShortSlicesLimitTheWork) {
    Interpolator up;
    std::vector<float> in(10, 1.0f), out(7, -1.0f);
    up.process(in, out); // 3 input samples
    EXPECT_EQ(up.pos, 3u);
    EXPECT_EQ(out[6], -1.0f);
    Decimator down;
    std::vector<float> odd(5, 1.0f), res(10, -1.0f);
    down.process(odd, res); // the last input is left out
    EXPECT_EQ(down.pos, 4u);
    EXPECT_EQ(res[2], -1.0f);
}

TEST(HalfBand, HalveKeepsConstantsAwayFromTheEnds) {
    EXPECT_TRUE(halve({}, 2).empty());
    std::vector<float> five(5, 1.0f);
    EXPECT_EQ(halve(five, 1).size(), 3u);
    EXPECT_EQ(halve(five, 0).size(), 3u);
    // Two channels of 200 frames; a trailing half frame is ignored.
    std::vector<float> stereo(401);
    for (std::size_t f = 0; f < 200; ++f) {
        stereo[2 * f] = 1.0f;
        stereo[2 * f + 1] = -2.0f;
    }
    auto h = halve(stereo, 2);
    ASSERT_EQ(h.size(), 200u);
    for (std::size_t k = 16; k < 84; ++k) {
        EXPECT_NEAR(h[2 * k], 1.0f, 1e-6) << k;
        EXPECT_NEAR(h[2 * k + 1], -2.0f, 1e-6) << k;
    }
    // The first frame reaches beyond the data, so it must miss the constant.
    EXPECT_GT(std::abs(h[0] - 1.0f), 1e-3);
}
