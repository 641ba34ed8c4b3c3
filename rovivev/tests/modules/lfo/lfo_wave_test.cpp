// Waves, starting phase, random values and sync of the legacy LFOs.

#include "modules/ctl_rig.hpp"
#include "modules/lfo/core.hpp"
#include "modules/lfo/lfo_shp_a.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using ctl_test::Rig;
using namespace rovivev::modules::lfo;

namespace {

// The generator, written out: x' = (x * 732573 + 1772721) mod 2^24, read signed.
struct Reference {
    // The state stays below 2^24; whoever sets it has to mask a wider seed first.
    std::uint32_t x;
    float draw() {
        // The product can need 44 bits, so it is formed in 64 before the remainder is taken.
        x = static_cast<std::uint32_t>((std::uint64_t{x} * 732573u + 1772721u) % (1u << 24));
        // The upper half of the range reads as negative, which puts the draws in -1 up to, but not
        // including, 1. From state 0 the first state is 1772721, a draw of about 0.211.
        const std::int32_t s = x >= (1u << 23) ? static_cast<std::int32_t>(x) - (1 << 24)
                                               : static_cast<std::int32_t>(x);
        return static_cast<float>(s) / 8388608.0f;
    }
};

} // namespace

TEST(LegacyLfoWaves, GeneratorFollowsItsDefinition) {
    for (std::uint32_t seed : {0u, 1u, 0xABCDEFu, 0xFFFFFFFFu}) {
        Core core;
        core.seed(seed);
        // The core is given the full seed and the reference its low 24 bits, so 0xFFFFFFFF must
        // act as 0xFFFFFF.
        Reference ref{seed & 0xFFFFFF};
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(core.draw(), ref.draw()) << "seed " << seed << " draw " << i;
    }
    // The jump lands where stepping one by one does.
    Core stepped;
    // A core that was not seeded starts from state 0, which is why the jump below starts there
    // too.
    for (int i = 0; i < 5000; ++i)
        stepped.draw();
    EXPECT_EQ(Core::lcg.jump(0, 5000), stepped.random_state);
    EXPECT_EQ(Core::lcg.jump(0, 0), 0u);
    // The state has period 2^24.
    EXPECT_EQ(Core::lcg.jump(12345, std::uint64_t{1} << 24), 12345u);
}

TEST(LegacyLfoWaves, BasicWavesAtKeyPhases) {
    // The phase p counts cycles from 0 to 1. Wave 2 falls as -2p to just above -1, jumps to 1 at
    // exactly 0.5 and falls on as 2 - 2p, so 0.75 gives 0.5. Wave 3 also changes at 0.5, which
    // already belongs to its high half.
    struct Case {
        unsigned wave;
        double p;
        float v;
    } cases[] = {
        {0, 0, -1},  {0, 0.5, 1},    {0, 0.25, 0}, {1, 0, -1},      {1, 0.25, 0},
        {1, 0.5, 1}, {1, 0.75, 0},   {2, 0, 0},    {2, 0.25, -0.5}, {2, 0.4999, -0.9998f},
        {2, 0.5, 1}, {2, 0.75, 0.5}, {3, 0.2, -1}, {3, 0.5, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(basic_wave(c.wave, c.p), c.v, 1e-6) << "wave " << c.wave << " at " << c.p;
}

TEST(LegacyLfoWaves, OutputTypes) {
    struct Case {
        float type;
        // For an inverted type low is the larger of the two.
        float low, high; // "Out" for wave values -1 and 1
    } cases[] = {
        {0, 0, 0.25f},  {1, 0.25f, 0},      {2, -0.25f, 0},
        {3, 0, -0.25f}, {4, -0.25f, 0.25f}, {5, 0.25f, -0.25f},
    };
    for (const auto& c : cases) {
        Rig r("LfoA");
        r.knobs({{4, 3}, {6, c.type}, {0, 127}, {7, 2}}); // a fast square
        // Knob 127 in range 2 is about 392 Hz, a cycle of some 122 samples, so 2000 samples pass
        // both levels of the square many times.
        const std::vector<float> out = r.run(2000);
        // Putting the pair in order lets one check serve upright and inverted types.
        EXPECT_EQ(*std::min_element(out.begin(), out.end()), std::min(c.low, c.high))
            << "OutType " << c.type;
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), std::max(c.low, c.high))
            << "OutType " << c.type;
        r.knob(5, 0); // "On" off
        EXPECT_EQ(r.tick(), 0.0f);
    }
}

TEST(LegacyLfoWaves, FreeModeStartsAtARandomPhase) {
    // Wave 4: the first draw sets the phase, 24 more settle the held value.
    for (std::uint32_t seed : {7u, 99u, 0x654321u}) {
        Rig r("LfoA");
        r.knob(4, 4);
        r.m->seed(seed);
        // No mask is needed, as these seeds already fit in 24 bits.
        Reference ref{seed};
        // Maps a draw from -1..1 to a phase from 0 to 1.
        const double phase = (static_cast<double>(ref.draw()) + 1.0) * 0.5;
        // Each draw closes half the distance to it, so after 24 draws the starting value counts
        // for 2^-24 of itself and 0 will do.
        float value = 0.0f;
        for (int i = 0; i < 24; ++i)
            value = (ref.draw() - value) * 0.5f + value;
        EXPECT_EQ(r.tick(), value * 0.25f) << "seed " << seed;
        // The held value changes where the phase first wraps.
        const double f = 0.6437301635742188;
        // The samples left until the phase reaches 1. Half a cycle left, for example, is about
        // 37283 samples.
        const auto wrap = static_cast<std::size_t>(std::ceil((1.0 - phase) * 48000.0 / f));
        std::vector<float> out = r.run(wrap + 2);
        const float next = (ref.draw() - value) * 0.5f + value;
        // One tick has already been taken above, and rounding may shift the wrap by a sample, so
        // the checks stand a little to each side of it. The seeds must leave wrap at 3 or more, or
        // the index would underflow.
        EXPECT_EQ(out[wrap - 3], value * 0.25f) << "seed " << seed;
        EXPECT_EQ(out[wrap + 1], next * 0.25f) << "seed " << seed;
    }
    // Different seeds, different phases.
    Rig a("LfoA"), b("LfoA");
    a.m->seed(1);
    b.m->seed(2);
    EXPECT_NE(a.tick(), b.tick());
}

TEST(LegacyLfoWaves, LockedModeFollowsTheSampleCount) {
    for (float wave : {0.f, 4.f, 5.f}) {
        for (std::uint64_t count : {0ull, 1000ull, 48000ull * 3600}) {
            Rig a("LfoA"), b("LfoA");
            a.knobs({{1, 1}, {4, wave}, {0, 100}, {7, 2}});
            b.knobs({{1, 1}, {4, wave}, {0, 100}, {7, 2}});
            // The seeds differ on purpose: in locked mode the output must depend on the sample
            // count and not on the seed, even for the random waves 4 and 5.
            a.m->seed(1);
            b.m->seed(0xBADBAD);
            a.ctx.sample_count = b.ctx.sample_count = count;
            const std::vector<float> x = a.run(3000), y = b.run(3000);
            EXPECT_EQ(x, y) << "wave " << wave << " at " << count;
        }
    }
    // The held random value after the start: the last 24 of n draws from state 0.
    Rig r("LfoC");
    // LfoC takes its wave as a mode; 4 is the held random value.
    r.m->set_mode(0, 4);
    r.knobs({{1, 1}, {3, 2}, {0, 64}});
    r.ctx.sample_count = 480000; // 10 s at 10.3 Hz: 103 whole cycles
    // The rate is cast from float so that the cycle count uses the module's single precision
    // value. The product is about 103.008, which leaves n at 103.
    const double e = 480000.0 * static_cast<double>(10.300840377807617f) / 48000.0;
    const auto n = static_cast<std::uint64_t>(std::floor(e));
    Reference ref{0};
    // Skips the first 79 of 103 draws. Writing i + 24 < n instead of i < n - 24 keeps the unsigned
    // arithmetic right for n below 24.
    for (std::uint64_t i = 0; i + 24 < n; ++i)
        ref.draw();
    float value = 0.0f;
    for (int i = 0; i < 24; ++i)
        value = (ref.draw() - value) * 0.5f + value;
    EXPECT_EQ(r.tick(), value * 0.25f);
}

TEST(LegacyLfoWaves, SmoothRandomGlidesToItsTarget) {
    Rig r("LfoA");
    r.knobs({{4, 5}, {0, 127}, {7, 2}}); // smooth random, fast
    r.m->seed(42);
    const std::vector<float> out = r.run(48000);
    // A cycle is about 122 samples, so a glide across the whole output range of 0.5 moves about
    // 0.004 per sample on average. A jump to a new value would soon pass the limit.
    for (std::size_t k = 1; k < out.size(); ++k)
        ASSERT_LT(std::abs(out[k] - out[k - 1]), 0.02f) << k;
    // The step limit alone would be met by a constant, so the output must also cover some
    // distance.
    EXPECT_GT(*std::max_element(out.begin(), out.end()) - *std::min_element(out.begin(), out.end()),
              0.1f);
}

TEST(LegacyLfoWaves, RandomSquareTakesOnlyTheExtremes) {
    Rig r("LfoC");
    r.m->set_mode(0, 6);
    r.knobs({{0, 127}, {3, 2}});
    r.m->seed(3);
    const std::vector<float> out = r.run(10000);
    for (float v : out)
        ASSERT_TRUE(v == 0.25f || v == -0.25f) << v;
    // Both levels have to turn up, as a stuck output would pass the loop above.
    EXPECT_NE(std::count(out.begin(), out.end(), 0.25f), 0);
    EXPECT_NE(std::count(out.begin(), out.end(), -0.25f), 0);
}

TEST(LegacyLfoWaves, LfoBResetAndSync) {
    Rig r("LfoB");
    r.knobs({{4, 1}, {0, 127}, {2, 2}}); // triangle at 392 Hz
    // Moves the phase about 0.3 of a cycle away from 0, so that the reset has something to undo.
    r.run(37);
    r.in[2] = 0.25f; // "Rst"
    r.tick();
    EXPECT_EQ(r.out[1], 0.25f);
    EXPECT_NEAR(r.out[0], 0.0f, 1e-6f); // triangle at phase 0: 0, rising
    // The reset input is still high, yet the wave moves on: the reset acts on the rising edge and
    // does not hold the phase.
    r.tick();
    EXPECT_GT(r.out[0], 0.0f);
    // "Sync" high through the first half of each cycle, and the sample crossing it.
    r.in[2] = 0.0f;
    // About 122.4 samples. The extra sample at the crossing lifts the expected share of high
    // samples from 0.5 to about 0.508.
    const double per_cycle = 48000.0 / 392.0;
    std::size_t high = 0, total = 0;
    for (int k = 0; k < 4800; ++k) {
        r.tick();
        high += r.out[1] > 0 ? 1 : 0;
        ++total;
    }
    EXPECT_NEAR(static_cast<double>(high) / total, 0.5 + 1.0 / per_cycle, 0.01);
}

TEST(LegacyLfoWaves, LfoBPhaseKnobShiftsTheWave) {
    // "Phase" 32 is a quarter cycle ahead.
    Rig a("LfoB"), b("LfoB");
    // The reset input is high from the first tick, so both oscillators begin at the same phase and
    // differ by the knob alone.
    for (Rig* r : {&a, &b}) {
        r->knobs({{4, 1}, {0, 112}}); // triangle at 16 times 0.644 Hz
        r->in[2] = 0.25f;
    }
    b.knob(6, 32);
    // About 1165 samples. Running a that much longer should bring it to the phase b reaches after
    // 3000 samples.
    const double quarter = 48000.0 / (16 * 0.6437301635742188) / 4;
    const std::vector<float> x = a.run(3000 + static_cast<std::size_t>(std::round(quarter)));
    const std::vector<float> y = b.run(3000);
    // The quarter is rounded to whole samples, but the triangle moves only about 0.0002 per
    // sample, well within the tolerance.
    EXPECT_NEAR(x.back(), y.back(), 0.001f);
}

TEST(LegacyLfoWaves, LfoShpADirection) {
    struct Case {
        float dir;
        // A direction input of 0 stops the phase, a third case beside forwards and backwards.
        int sign; // of the phase's movement
    } cases[] = {{0.25f, 1}, {-0.25f, -1}, {0.0f, 0}};
    for (const auto& c : cases) {
        Rig r("LfoShpA");
        r.knobs({{11, 3}, {5, 127}, {0, 100}}); // a rising ramp
        r.in[2] = 0.25f;                        // reset: phase 0
        // Rate 100 is about 5.15 Hz, or 9320 samples a cycle. After 1000 samples there is room for
        // 200 more in either direction without crossing the cycle's ends.
        r.run(1000);                            // forwards into the ramp
        r.in[5] = c.dir;
        const std::vector<float> out = r.run(200);
        const float move = out.back() - out.front();
        if (c.sign == 0) {
            // Exact, because a stopped phase has to repeat the same sample.
            EXPECT_EQ(move, 0.0f);
        } else {
            EXPECT_GT(move * static_cast<float>(c.sign), 0.0f) << "Dir " << c.dir;
        }
    }
}

TEST(LegacyLfoWaves, LfoShpAShapes) {
    // Wave 5 at "Shape" 64 is a square of equal halves.
    Rig r("LfoShpA");
    r.knobs({{11, 5}, {0, 127}, {1, 2}});
    // One second at about 392 Hz, so a partial cycle at the end hardly shifts the share of high
    // samples.
    const std::vector<float> out = r.run(48000);
    const auto high = std::count(out.begin(), out.end(), 0.25f);
    EXPECT_NEAR(static_cast<double>(high) / out.size(), 0.5, 0.01);
    // Wave 4 at "Shape" 0: a triangle steepened by 2D + 3 (about 1.06) and clipped.
    struct Case {
        // J is the position in the cycle from -1 to 1, and D is the shape, with 0 in the middle.
        // Wave 5 is high while J is below D and low above it; wave 3 peaks where J meets D. With D
        // at -0.97 the factor 2D + 3 is 1.06.
        unsigned wave;
        double j, d;
        float h;
    } cases[] = {
        {4, 0.0, -0.97, -1.06f}, {4, 1.0, -0.97, 1.0f},       {4, -0.5, -0.97, 0.0f},
        {5, -0.1, 0.0, 1.0f},    {5, 0.1, 0.0, -1.0f},        {3, -1.0, 0.0, -1.0f},
        {3, 0.0, 0.0, 1.0f},     {3, 0.5, 0.0, 0.0f},         {2, -0.5, 0.0, 1.0f},
        {2, 0.5, 0.0, -1.0f},    {0, -1.0, 0.0, -0.9999917f}, {0, -0.5, 0.0, 0.0f},
    };
    for (const auto& c : cases) {
        const float h = lfo_shp_a::shaped_wave(c.wave, c.j, c.d);
        // The table may hold the value before clipping, such as -1.06, so the expectation is
        // clipped here.
        EXPECT_NEAR(h, std::clamp(c.h, -1.0f, 1.0f), 1e-5f)
            << "wave " << c.wave << " J " << c.j << " D " << c.d;
    }
}

TEST(LegacyLfoWaves, APhaseInputThatIsNoNumberReadsAsZero) {
    struct Kind {
        const char* kind;
        // Indices of the phase input, the knob for its depth and the wave knob, then the number of
        // waves to go through.
        std::size_t phase_in, phase_mod, wave, waves;
    } kinds[] = {{"LfoShpA", 4, 6, 11, 6}, {"LfoB", 3, 9, 4, 4}};
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const Kind& k : kinds)
        for (std::size_t wave = 0; wave < k.waves; ++wave)
            for (float v : odd) {
                // Names the combination in every failure message below, which the plain
                // comparisons would not show.
                SCOPED_TRACE(testing::Message() << k.kind << " wave " << wave << ", phase " << v);
                // The phase input counting fully; twins, one fed 0.
                Rig a(k.kind), b(k.kind);
                for (Rig* r : {&a, &b}) {
                    r->knobs({{k.wave, static_cast<float>(wave)}, {k.phase_mod, 127}, {0, 110}});
                    r->in[k.phase_in] = 0.1f;
                    // Both run on an ordinary phase input first, so the odd value meets an
                    // oscillator in mid-cycle.
                    r->run(300);
                }
                a.in[k.phase_in] = v;
                b.in[k.phase_in] = 0.0f;
                for (int i = 0; i < 3; ++i) {
                    const float x = a.tick(), y = b.tick();
                    EXPECT_TRUE(std::isfinite(x));
                    // An exact match with the twin that is fed 0; the second output must agree as
                    // well.
                    EXPECT_EQ(x, y);
                    EXPECT_EQ(a.out[1], b.out[1]);
                }
                // And on from the same phase.
                a.in[k.phase_in] = b.in[k.phase_in] = 0.1f;
                // The odd value must leave no trace: a NaN that reached the stored phase would
                // stay there and spoil these later samples.
                EXPECT_EQ(a.run(200), b.run(200));
            }
}

TEST(LegacyLfoWaves, KnobMoves) {
    struct Report {
        std::size_t knob, input;
        float offset;
    };
    // Collects the callbacks in the order they arrive; the checks below rely on that order.
    auto moves = [](Rig& r) {
        std::vector<Report> v;
        r.m->knob_moves(r.in, r.ctx, [&](std::size_t k, std::size_t i, float o) {
            v.push_back({k, i, o});
        });
        return v;
    };
    Rig a("LfoA");
    // Depth 127 passes the second input in full, so 4/256 becomes 4 steps, just as the first
    // input's 3/256 becomes 3.
    a.knob(3, 127);
    a.in[0] = 3.0f / 256;
    a.in[1] = 4.0f / 256;
    auto m = moves(a);
    // Asserted before the entries are indexed, here and for the other kinds.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_NEAR(m[0].offset, 3.0f, 1e-4f);
    EXPECT_NEAR(m[1].offset, 4.0f, 1e-4f);

    Rig b("LfoB");
    b.knob(9, 64); // "PhaseMod" 0.5
    b.in[3] = 0.25f;
    m = moves(b);
    // The phase report is the last of three: the two before it come although their inputs were
    // left alone.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[2].knob, 6u);
    // An input of 0.25 at full depth would be 64 steps, half a cycle of the knob's 128; half depth
    // makes it 32.
    EXPECT_FLOAT_EQ(m[2].offset, 32.0f);

    Rig s("LfoShpA");
    s.knobs({{8, 127}, {6, 64}});
    s.in[3] = 0.25f;
    s.in[4] = 0.25f;
    m = moves(s);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[2].knob, 5u);
    // Input 3 at full depth moves knob 5 by 128 steps, while input 4 at half depth moves the
    // phase, knob 7, by 32.
    EXPECT_FLOAT_EQ(m[2].offset, 128.0f);
    EXPECT_EQ(m[3].knob, 7u);
    EXPECT_FLOAT_EQ(m[3].offset, 32.0f);

    Rig c("LfoC");
    c.in[0] = 5.0f / 256;
    m = moves(c);
    // LfoC reports one movement, its rate input, at full strength without a depth knob being set.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NEAR(m[0].offset, 5.0f, 1e-4f);
}
