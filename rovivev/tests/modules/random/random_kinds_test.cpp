// The legacy random kinds: their value sequences against the generators, the
// start rules, probabilities, patterns and output ranges.

#include "modules/ctl_rig.hpp"
#include "modules/random/fixed24.hpp"
#include "modules/random/random_ab.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

using ctl_test::Rig;
using namespace rovivev::modules::random;

namespace {

std::uint64_t ref_splitmix(std::uint64_t& s) {
    s += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The values that follow one another on an output (each change of value once).
std::vector<float> changes(const std::vector<float>& out) {
    std::vector<float> v;
    for (float x : out)
        if (v.empty() || v.back() != x)
            v.push_back(x);
    return v;
}

const OutScale bipolar = out_scale(0);

// Ticks a clocked kind with a clock of `period` samples, high for half of it.
std::vector<float> clocked(Rig& r, std::size_t clocks, std::size_t period = 8) {
    std::vector<float> out;
    for (std::size_t k = 0; k < clocks * period; ++k) {
        r.in[0] = k % period < period / 2 ? 0.25f : 0.0f;
        out.push_back(r.tick());
    }
    return out;
}

} // namespace

TEST(LegacyRandomKinds, RandomAFreeStartAndSequence) {
    for (std::uint32_t seed : {1u, 77u, 0xDEADBEEFu}) {
        Rig r("RandomA");
        r.knobs({{3, 2}, {0, 127}}); // 392 Hz: a new value every 122 samples
        r.m->seed(seed);
        // The start: one SplitMix64 output gives the phase and the generator state,
        // then warm-up draws of the walk.
        std::uint64_t sm = seed;
        const std::uint64_t z = ref_splitmix(sm);
        const double phase = static_cast<double>(z >> 11) * 0x1p-53;
        std::int64_t state =
            rovivev::modules::common::signed24(static_cast<std::uint32_t>(z >> 40));
        std::int64_t m = 0, target = 0;
        const std::uint64_t n = random_ab::warm_up(max24);
        EXPECT_EQ(n, 10u);
        for (std::uint64_t i = 0; i < n; ++i)
            target = walk(m, state = clocked_next(state), max24, 2048);
        std::vector<float> want = {out_value(target, bipolar, true)};
        for (int i = 0; i < 20; ++i)
            want.push_back(
                out_value(walk(m, state = clocked_next(state), max24, 2048), bipolar, true));

        const float f = 10.300840377807617f * std::exp2(63.0f / 12.0f);
        ASSERT_LT(phase + f / 48000.0, 1.0) << "pick another seed";
        const std::vector<float> got = changes(r.run(20 * 123));
        ASSERT_GE(got.size(), 20u);
        for (std::size_t i = 0; i < 20; ++i)
            EXPECT_EQ(got[i], want[i]) << "seed " << seed << " value " << i;
    }
}

TEST(LegacyRandomKinds, RandomALockedFollowsTheSampleCount) {
    for (std::uint64_t count : {0ull, 100ull, 48000ull * 60}) {
        Rig a("RandomA"), b("RandomA");
        for (Rig* r : {&a, &b}) {
            r->knobs({{1, 1}, {3, 2}, {0, 100}});
            r->ctx.sample_count = count;
        }
        a.m->seed(5);
        b.m->seed(6);
        EXPECT_EQ(a.run(5000), b.run(5000)) << count;
    }
    // After o whole cycles the target is the o-th value of the walk from state 0,
    // of which only the last warm-up draws count.
    Rig r("RandomA");
    r.knobs({{1, 1}, {3, 2}, {0, 64}, {6, 0}}); // "Step" 0: k = 32
    r.ctx.sample_count = 48000 * 10;
    const double e = 480000.0 * static_cast<double>(10.300840377807617f) / 48000.0;
    const auto o = static_cast<std::uint64_t>(std::floor(e));
    const std::int64_t g = step_coefficient(32), gain = step_gain(g);
    const std::uint64_t n = std::min<std::uint64_t>(random_ab::warm_up(g), o);
    EXPECT_EQ(random_ab::warm_up(g), 148u);
    std::int64_t state = 0, m = 0, target = 0;
    for (std::uint64_t i = 0; i < o - n; ++i)
        state = clocked_next(state);
    for (std::uint64_t i = 0; i < n; ++i)
        target = walk(m, state = clocked_next(state), g, gain);
    EXPECT_EQ(r.tick(), out_value(target, bipolar, true));
}

TEST(LegacyRandomKinds, RandomBSmallStepWarmsUpLonger) {
    EXPECT_EQ(random_ab::warm_up(step_coefficient(0)), 4096u);
    EXPECT_EQ(random_ab::warm_up(step_coefficient(127)), 10u);
    Rig r("RandomB");
    r.knob(4, 0);
    r.m->seed(9);
    const std::vector<float> out = r.run(1000);
    for (float v : out)
        ASSERT_LE(std::abs(v), 0.25f);
}

TEST(LegacyRandomKinds, StepSizeSetsHowFarValuesMove) {
    // "Step" 3 gives independent values, "Step" 0 a slow walk; both stay within ±0.25.
    auto mean_jump = [](float step) {
        Rig r("RandomA");
        r.knobs({{3, 2}, {0, 127}, {6, step}});
        r.m->seed(1234);
        const std::vector<float> v = changes(r.run(48000 * 2));
        double sum = 0;
        for (std::size_t i = 1; i < v.size(); ++i) {
            EXPECT_LE(std::abs(v[i]), 0.25f);
            sum += std::abs(v[i] - v[i - 1]);
        }
        return sum / static_cast<double>(v.size() - 1);
    };
    const double independent = mean_jump(3), walk_small = mean_jump(0);
    EXPECT_GT(independent, 0.1);
    EXPECT_LT(walk_small, independent / 2);
}

TEST(LegacyRandomKinds, OutTypeRanges) {
    struct Case {
        const char* kind;
        std::size_t knob;
        float type, lo, hi;
    } cases[] = {
        {"RandomA", 2, 1, 0.0f, 0.25f},  {"RandomA", 2, 2, -0.25f, 0.0f},
        {"RandomB", 6, 1, 0.0f, 0.25f},  {"RndClkA", 3, 1, 0.0f, 0.25f},
        {"RndClkB", 1, 2, -0.25f, 0.0f}, {"RndPattern", 5, 1, 0.0f, 0.25f},
    };
    for (const auto& c : cases) {
        Rig r(c.kind);
        r.knob(c.knob, c.type);
        if (c.knob == 2 || c.knob == 6)
            r.knobs({{std::string_view(c.kind) == "RandomA" ? 3u : 7u, 2}, {0, 127}});
        r.m->seed(31);
        const std::vector<float> out =
            std::string_view(c.kind).starts_with("Rnd") ? clocked(r, 3000) : r.run(48000);
        const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
        EXPECT_GE(*lo, c.lo) << c.kind;
        EXPECT_LE(*hi, c.hi) << c.kind;
        EXPECT_GT(*hi - *lo, 0.15f) << c.kind;
    }
}

TEST(LegacyRandomKinds, RndClkASequenceFromTheSeed) {
    // Mode 0: the unpatched "Rst" rises at the first sample and starts the
    // generator at the seed's lowest byte, read signed, times 2^16.
    for (std::uint32_t seed : {0x12345680u, 0x7Fu, 0u}) {
        Rig r("RndClkA");
        r.m->seed(seed);
        std::int64_t state = std::int64_t{static_cast<std::int8_t>(seed & 0xFF)} * 65536, m = 0;
        const std::vector<float> got = changes(clocked(r, 50));
        std::vector<float> want;
        for (int i = 0; i < 50; ++i)
            want.push_back(
                out_value(walk(m, state = clocked_next(state), max24, 2048), bipolar, true));
        want = changes(want);
        EXPECT_EQ(got, want) << "seed " << seed;
    }
    // Mode 1: the first seed decides; later seeds do not.
    Rig a("RndClkA"), b("RndClkA");
    for (Rig* r : {&a, &b}) {
        r->knob(1, 1);
        r->m->seed(0x42);
    }
    b.m->seed(0x99); // a voice's reseed
    EXPECT_EQ(clocked(a, 40), clocked(b, 40));
    // A patched "Seed" input gives the state instead.
    Rig c("RndClkA"), d("RndClkA");
    const bool connected[] = {true, true, true};
    c.m->set_connected(connected);
    d.m->set_connected(connected);
    c.m->seed(1);
    d.m->seed(2);
    c.in[2] = d.in[2] = 0.1f;
    EXPECT_EQ(clocked(c, 40), clocked(d, 40));
}

TEST(LegacyRandomKinds, RndClkADiceDrawsWithoutAClock) {
    Rig r("RndClkA");
    r.m->seed(3);
    r.in[0] = 0.0f;
    const float before = r.tick();
    r.knob(2, 1);
    const float after = r.tick();
    EXPECT_NE(before, after);
    EXPECT_EQ(r.tick(), after); // one draw only
    r.knob(2, 1);               // still on: nothing
    EXPECT_EQ(r.tick(), after);
}

TEST(LegacyRandomKinds, RndClkBCharacterPicksTheGenerator) {
    for (std::uint8_t character : {0, 1}) {
        Rig r("RndClkB");
        r.m->set_mode(0, character);
        r.knob(0, 64); // "Step" level 2^22: g = 2^21 + 512
        r.m->seed(0x55);
        std::int64_t state = 0x55 * 65536, m = 0;
        const std::int64_t level = 1 << 22;
        const std::int64_t g = ((level * level) >> 23) + 512;
        std::vector<float> want;
        for (int i = 0; i < 60; ++i) {
            state = character ? shift_next(state) : clocked_next(state);
            want.push_back(out_value(walk(m, state, g, approx_gain(g)), bipolar, true));
        }
        EXPECT_EQ(changes(clocked(r, 60)), changes(want)) << "Character " << int{character};
    }
}

TEST(LegacyRandomKinds, RndTrigProbability) {
    struct Case {
        float prob;
        double lo, hi;
    } cases[] = {{127, 1.0, 1.0}, {0, 0.0, 0.001}, {64, 0.45, 0.55}, {32, 0.2, 0.3}};
    for (const auto& c : cases) {
        Rig r("RndTrig");
        r.knob(0, c.prob);
        r.m->seed(17);
        const std::vector<float> out = clocked(r, 4000);
        std::size_t passed = 0;
        for (std::size_t k = 0; k < out.size(); k += 8) {
            passed += out[k] > 0 ? 1 : 0;
            // A passed pulse lasts as long as the clock pulse, just under 0.25.
            if (out[k] > 0) {
                EXPECT_EQ(out[k + 3], static_cast<float>((1 << 21) - 1) * 0x1p-23f);
                EXPECT_EQ(out[k + 4], 0.0f);
            }
        }
        const double share = static_cast<double>(passed) / 4000;
        EXPECT_GE(share, c.lo) << "Prob " << c.prob;
        EXPECT_LE(share, c.hi) << "Prob " << c.prob;
    }
    // A full "ProbMod" input adds the depth in knob steps.
    Rig r("RndTrig");
    r.knobs({{0, 0}, {1, 127}});
    r.in[3] = 0.25f;
    r.m->seed(17);
    const std::vector<float> out = clocked(r, 400);
    for (std::size_t k = 0; k < out.size(); k += 8)
        EXPECT_GT(out[k], 0.0f);
}

TEST(LegacyRandomKinds, RndPatternLoopsAndBanks) {
    auto values = [](float pattern, float bank, float loop, std::size_t clocks) {
        Rig r("RndPattern");
        r.knobs({{0, pattern}, {1, bank}, {3, loop}});
        std::vector<float> v;
        const std::vector<float> out = clocked(r, clocks);
        for (std::size_t k = 1; k < out.size(); k += 8)
            v.push_back(out[k]); // the value after each clock edge
        return v;
    };
    // "Loop" 15 repeats the same 16 values.
    const std::vector<float> v = values(64, 64, 15, 48);
    for (std::size_t i = 16; i < v.size(); ++i)
        EXPECT_EQ(v[i], v[i - 16]) << i;
    EXPECT_GT(std::set<float>(v.begin(), v.end()).size(), 10u);
    // "Loop" 3 repeats 4.
    const std::vector<float> four = values(64, 64, 3, 12);
    for (std::size_t i = 4; i < four.size(); ++i)
        EXPECT_EQ(four[i], four[i - 4]);
    // Another pattern is another sequence.
    EXPECT_NE(values(65, 64, 15, 16), values(64, 64, 15, 16));
    // The start state is the bank and pattern offsets: "Bank" 65 starts 256 higher.
    for (float bank : {64.0f, 65.0f, 0.0f}) {
        std::int64_t state = clamp24(bank_offset(knob_k(bank)) + pattern_offset(64)), m = 0;
        const float first =
            out_value(walk(m, state = clocked_next(state), max24, 2048), bipolar, true);
        EXPECT_EQ(values(64, bank, 15, 1)[0], first) << bank;
    }
}

TEST(LegacyRandomKinds, RndPatternTriggerMode) {
    Rig r("RndPattern");
    r.m->set_mode(0, 1);
    r.knobs({{2, 64}, {3, 127}}); // threshold 0: about half of 128 draws
    const std::vector<float> out = clocked(r, 2000);
    std::size_t passed = 0;
    for (std::size_t k = 0; k < out.size(); k += 8) {
        passed += out[k] > 0 ? 1 : 0;
        EXPECT_EQ(out[k + 5], 0.0f); // low while the clock is low
    }
    EXPECT_GT(passed, 700u);
    EXPECT_LT(passed, 1300u);
    // Passing or not is the draw against the threshold: "Step" 127 passes all.
    r.knob(2, 127);
    const std::vector<float> all = clocked(r, 100);
    for (std::size_t k = 0; k < all.size(); k += 8)
        EXPECT_GT(all[k], 0.0f);
}

TEST(LegacyRandomKinds, ModulationKnobMoves) {
    struct Case {
        const char* kind;
        std::size_t depth_knob, input, moved_knob;
    } cases[] = {{"RndTrig", 1, 3, 0}, {"RndClkB", 4, 3, 0}, {"RndPattern", 4, 4, 2}};
    for (const auto& c : cases) {
        Rig r(c.kind);
        r.knob(c.depth_knob, 64);
        r.in[c.input] = 0.25f;
        std::size_t reports = 0;
        r.m->knob_moves(r.in, r.ctx, [&](std::size_t knob, std::size_t input, float offset) {
            EXPECT_EQ(knob, c.moved_knob);
            EXPECT_EQ(input, c.input);
            EXPECT_FLOAT_EQ(offset, 64.0f) << c.kind;
            ++reports;
        });
        EXPECT_EQ(reports, 1u) << c.kind;
    }
}
