// The 24-bit arithmetic of the legacy random generators against their
// definitions, written out independently here.

#include "modules/random/fixed24.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace rovivev::modules::random;

namespace {

// The mask comes first, so negative and overlong values wrap too: 0xFFFFFF reads as -1 and
// 0x800000 as -8388608.
std::int64_t as_signed24(std::int64_t u) {
    u &= 0xFFFFFF;
    return u >= 0x800000 ? u - 0x1000000 : u;
}

std::int64_t ref_clocked(std::int64_t s) {
    // With the state back in 0..2^24 - 1 the product stays below 2^44, so the modulo acts on an
    // exact value.
    const auto u = static_cast<std::uint64_t>(s) & 0xFFFFFF;
    return as_signed24(static_cast<std::int64_t>((u * 732573 + 3545443) % 0x1000000));
}

std::int64_t ref_shift(std::int64_t s) {
    std::int64_t t = (2 * (s & 0xFFFFFF)) % 0x1000000;
    // Only 0 and 0x800000 double to 0. The replacement must precede the XOR, since 0x800000 takes
    // both.
    if (t == 0)
        t = 15677143;
    if (s & 0x800000)
        t ^= 8858433;
    return as_signed24(t);
}

// Built-in division truncates toward zero, so a remainder with differing signs needs one step
// down: -7 / 2 gives -3, then -4.
__int128 floor_div(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The walk with exact wide arithmetic: m' = m + floor(g (X - m) / 2^23), then
// y = floor(W) with W = clamp(64 m') / 2^17, mirrored as floor(+-2^24 - W).
std::int64_t ref_walk(std::int64_t& m, std::int64_t t, std::int64_t g, std::int64_t gain) {
    // x is the target X; m closes g / 2^23 of the distance to it and carries over to the caller's
    // next step.
    const __int128 x = __int128{2} * gain * t;
    m = static_cast<std::int64_t>(m + floor_div(__int128{g} * (x - m), __int128{1} << 23));
    __int128 wide = __int128{m} * 64;
    const __int128 lo = -(__int128{1} << 47), hi = (__int128{(1 << 23) - 1}) << 24;
    wide = wide < lo ? lo : wide > hi ? hi : wide;
    const __int128 unit = __int128{1} << 17;
    __int128 y = floor_div(wide, unit);
    // Mirrors the unrounded W, not y: W = 2^23 + 0.5 must give 2^23 - 1, while mirroring the
    // floored y would give 2^23.
    if (y >= (1 << 23))
        y = floor_div((__int128{1} << 24) * unit - wide, unit);
    else if (y < -(1 << 23))
        y = floor_div(-(__int128{1} << 24) * unit - wide, unit);
    // W = 2^23 mirrors onto itself, one past the 24-bit maximum, and W near 2^30 mirrors far below
    // the minimum, so the fold alone does not bound y.
    return clamp24(static_cast<std::int64_t>(y));
}

} // namespace

TEST(LegacyRandomFixed, GeneratorsFollowTheirDefinitions) {
    for (std::int64_t s0 : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, min24, max24,
                            std::int64_t{-1100073}}) {
        std::int64_t a = s0, b = s0, c = s0, d = s0;
        for (int i = 0; i < 5000; ++i) {
            a = clocked_next(a);
            b = ref_clocked(b);
            ASSERT_EQ(a, b) << "clocked from " << s0 << " draw " << i;
            c = shift_next(c);
            d = ref_shift(d);
            ASSERT_EQ(c, d) << "shift from " << s0 << " draw " << i;
            // Zero cannot arise from the XOR either: a doubled state is even and 8858433 is odd.
            ASSERT_NE(c, 0);
        }
    }
    // A zero shift result is replaced: 0 becomes 15677143, read as -1100073.
    EXPECT_EQ(shift_next(0), -1100073);
    EXPECT_EQ(shift_next(min24), as_signed24(15677143 ^ 8858433));
}

TEST(LegacyRandomFixed, JumpEqualsSteppingOneByOne) {
    std::int64_t s = 0;
    for (std::uint64_t n = 0; n <= 3000; ++n) {
        if (n % 7 == 0) {
            // Compared before the step below, so s has had exactly n draws; n = 0 checks the empty
            // jump.
            ASSERT_EQ(rovivev::modules::common::signed24(clocked_lcg.jump(0, n)), s) << n;
        }
        s = clocked_next(s);
    }
    // The generator has full period, as its increment is odd and its multiplier is 1 modulo 4, so
    // 2^24 draws lead back to the start.
    EXPECT_EQ(clocked_lcg.jump(4242, std::uint64_t{1} << 24), 4242u);
}

TEST(LegacyRandomFixed, KnobConversions) {
    // The top knob position is often a special case: the formula for g would give 8258560 at 127,
    // but max24 is expected, and the bank offset counts 127 as 64 steps of 256, not 63.
    struct Case {
        const char* what;
        std::int64_t got, want;
    } cases[] = {
        {"g at 0", step_coefficient(0), 512},
        {"g at 32", step_coefficient(32), 512 * 32 * 32 + 512},
        {"g at 126", step_coefficient(126), 512 * 126 * 126 + 512},
        {"g at 127", step_coefficient(127), max24},
        {"G at the top", step_gain(max24), 2048},
        {"G at 512", step_gain(512), 262144},
        {"G at 2^21", step_gain(1 << 21), 4096},
        {"prob at 0", prob_threshold(0), min24},
        {"prob at 64", prob_threshold(64), 0},
        {"prob at 127", prob_threshold(127), max24},
        {"depth at 64", mod_depth(64), 1 << 22},
        {"depth at 127", mod_depth(127), max24},
        {"pattern at 64", pattern_offset(64), 0},
        {"pattern at 127", pattern_offset(127), 1 << 21},
        {"pattern at 0", pattern_offset(0), -(1 << 21)},
        {"bank at 65", bank_offset(65), 256},
        {"bank at 127", bank_offset(127), 1 << 14},
        {"k rounds", knob_k(63.5f), 64},
        {"k clamps", knob_k(300.0f), 127},
        {"input rounds", to_fix(0.25f), 1 << 21},
        {"input clamps", to_fix(2.0f), max24},
        {"input NaN", to_fix(NAN), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(LegacyRandomFixed, ApproximateGainFollowsTheSquareRoot) {
    EXPECT_EQ(approx_gain(max24), 2048);
    EXPECT_EQ(approx_gain(1 << 21), 4096);
    EXPECT_EQ(approx_gain(512), 262144);
    // Exact at the ends of every factor-4 band, a chord above the curve between.
    for (std::int64_t g = 512; g < (1 << 23); g *= 4) {
        // At these g the ratio is a power of 4, so the cast drops nothing: g = 2048 gives 2048 *
        // 64 = 131072.
        EXPECT_EQ(approx_gain(g), static_cast<std::int64_t>(2048.0 * std::sqrt(8388608.0 / g)))
            << g;
    }
    std::int64_t last = approx_gain(512);
    for (std::int64_t g = 513; g < max24; g += g / 97 + 1) {
        const double exact = 2048.0 * std::sqrt(8388608.0 / static_cast<double>(g));
        const auto gain = static_cast<double>(approx_gain(g));
        EXPECT_GE(gain, exact - 1) << g;
        // A chord over a factor-4 band exceeds the curve most at 7/3 of the band's start, by a
        // factor of about 1.188.
        EXPECT_LE(gain, exact * 1.19) << g;
        EXPECT_LE(approx_gain(g), last) << g;
        last = approx_gain(g);
    }
}

TEST(LegacyRandomFixed, WalkMatchesWideArithmetic) {
    for (int k : {0, 1, 32, 64, 96, 126, 127}) {
        const std::int64_t g = step_coefficient(k), gain = step_gain(g);
        std::int64_t m = 0, m_ref = 0, s = 12345;
        for (int i = 0; i < 4000; ++i) {
            s = clocked_next(s);
            const std::int64_t y = walk(m, s, g, gain);
            ASSERT_EQ(y, ref_walk(m_ref, s, g, gain)) << "k " << k << " step " << i;
            // The fold and clamp can hide a difference in m from y, so the state is compared as
            // well.
            ASSERT_EQ(m, m_ref);
            ASSERT_GE(y, min24);
            ASSERT_LE(y, max24);
        }
    }
    // The extremes of the draw, where the fold and the clamp act.
    for (std::int64_t t : {min24, max24, std::int64_t{0}, std::int64_t{1 << 22}}) {
        // At this g, min24 drives m to -2^35, where W = -2^24 mirrors to 0; 2^22 settles at m =
        // 2^34 - 1, just short of the fold.
        std::int64_t m = 0, m_ref = 0;
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(walk(m, t, max24, 2048), ref_walk(m_ref, t, max24, 2048)) << t;
    }
}

TEST(LegacyRandomFixed, OutputStage) {
    // Type 0 spans both signs up to a quarter, type 1 runs from 0 up to nearly 0.25, and type 2
    // from -0.25 up to one step below 0.
    struct Case {
        float type;
        std::int64_t v;
        float out;
    } cases[] = {
        {0, max24, static_cast<float>((1 << 21) - 1) / 8388608.0f},
        {0, min24, -0.25f},
        {0, 0, 0.0f},
        {1, min24, 0.0f},
        {1, max24, static_cast<float>((1 << 21) - 1) / 8388608.0f},
        {2, max24, -1.0f / 8388608.0f}, // -1 >> 2 stays -1
        {2, min24, -0.25f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(out_value(c.v, out_scale(c.type), true), c.out)
            << "type " << c.type << " v " << c.v;
    // With the last argument false, even a full-scale value gives exactly 0.
    EXPECT_EQ(out_value(max24, out_scale(0), false), 0.0f);
}
