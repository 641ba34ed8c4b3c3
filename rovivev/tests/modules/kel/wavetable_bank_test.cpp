/*
 * Checks the wavetable banks from the transform up to the drawn picture. A Bank turns each source,
 * a list of harmonics or a sampled cycle, into ten levels with fewer and fewer partials, and
 * stores every frame with a few wrapped samples around it. Playback first fills a Spot with
 * choose_levels and choose_frames, then Bank::read blends the cycles it names. Most tests look at
 * the stored cycles through cycle_of, and some turn them back into partials with magnitudes.
 */
#include "rovivev/modules/kel/wavetables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <thread>

namespace wt = rovivev::modules::kel::wavetables;

namespace {

constexpr double pi = std::numbers::pi;

// The stored cycle of one frame at one level, without the wrapped samples.
std::vector<float> cycle_of(const wt::Bank& bank, std::size_t level, std::size_t frame) {
    const auto& l = bank.levels[level];
    // A frame takes up size + 3 floats, and the + 1 steps over the copy of the last sample in
    // front. Frame 2 of level 0 starts at 2 * 4099 + 1 = 8199.
    const auto* start = l.data.data() + frame * (l.size + 3) + 1;
    return {start, start + l.size};
}

// Magnitudes of partials 0 .. n/2 of a cycle.
std::vector<double> magnitudes(const std::vector<float>& cycle) {
    std::vector<double> re(cycle.begin(), cycle.end()), im(cycle.size(), 0.0);
    wt::fft(re, im, false);
    // A sine of amplitude a gives a magnitude of a * n / 2, so the factor 2 / n returns a itself.
    // The two end entries, 0 and n/2, have no mirror partial and come out doubled, which does not
    // matter where they are expected to be zero.
    std::vector<double> out(cycle.size() / 2 + 1);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = std::hypot(re[k], im[k]) * 2.0 / static_cast<double>(cycle.size());
    return out;
}

float peak(const std::vector<float>& v) {
    float p = 0.0f;
    for (float x : v)
        p = std::max(p, std::fabs(x));
    return p;
}

// The cycle holds `partial` whole periods in n samples, so its spectrum has one line, at that
// number.
wt::Source sine_cycle(std::size_t n, double amplitude = 1.0, std::size_t partial = 1) {
    wt::Cycle c;
    for (std::size_t j = 0; j < n; ++j)
        c.samples.push_back(amplitude * std::sin(2.0 * pi * partial * j / n));
    return c;
}

} // namespace

// Neither direction divides by the length, so a forward and an inverse transform of 64 values
// return them 64 times as large. Code that needs the original scale has to divide by itself.
TEST(WavetableFft, InverseOfForwardScalesByLength) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> re(64), im(64);
    for (auto& x : re)
        x = u(rng);
    for (auto& x : im)
        x = u(rng);
    // The transform works in place, so the input is copied for the comparison.
    const auto re0 = re, im0 = im;
    wt::fft(re, im, false);
    wt::fft(re, im, true);
    for (std::size_t i = 0; i < re.size(); ++i) {
        EXPECT_NEAR(re[i], 64 * re0[i], 1e-9);
        EXPECT_NEAR(im[i], 64 * im0[i], 1e-9);
    }
    // A delta at 1 transforms into e^(-2 pi i k / n).
    std::vector<double> dr(8, 0.0), di(8, 0.0);
    // The round trip would also pass with the sign of the exponent swapped in both directions; a
    // single impulse settles which sign the forward one has.
    dr[1] = 1.0;
    wt::fft(dr, di, false);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_NEAR(dr[k], std::cos(2 * pi * k / 8), 1e-12);
        EXPECT_NEAR(di[k], -std::sin(2 * pi * k / 8), 1e-12);
    }
}

TEST(WavetableBank, FrameLayoutWrapsEachCycle) {
    // One frame has only the first partial and the other only the second, so it is easy to tell at
    // which level each disappears.
    const std::vector<wt::Source> sources = {wt::Harmonics{{1.0}}, wt::Harmonics{{0.0, 1.0}}};
    const wt::Bank bank(sources, false);
    ASSERT_EQ(bank.frames, 2u);
    // The size halves from level to level and stops at 512, although the partials go on thinning
    // out.
    const std::size_t sizes[] = {4096, 2048, 1024, 512, 512, 512, 512, 512, 512, 512};
    for (std::size_t l = 0; l < wt::level_count; ++l) {
        const auto& level = bank.levels[l];
        ASSERT_EQ(level.size, sizes[l]);
        ASSERT_EQ(level.data.size(), 2 * (sizes[l] + 3));
        for (std::size_t f = 0; f < 2; ++f) {
            const float* b = level.data.data() + f * (level.size + 3);
            // The cubic needs one sample before its position and two after it. With these three
            // copies it can read across the ends of the cycle without wrapping its index.
            EXPECT_EQ(b[0], b[level.size]);
            EXPECT_EQ(b[level.size + 1], b[1]);
            EXPECT_EQ(b[level.size + 2], b[2]);
        }
    }
    // A sine is the same sine at every level; the second partial is gone from level 9.
    for (std::size_t l = 0; l < wt::level_count; ++l) {
        const auto c = cycle_of(bank, l, 0);
        for (std::size_t j = 0; j < c.size(); j += 37)
            EXPECT_NEAR(c[j], std::sin(2 * pi * j / c.size()), 1e-6);
    }
    // Exact zero: the partial is left out of the level, not merely weakened. One level earlier it
    // still has its full height.
    EXPECT_EQ(peak(cycle_of(bank, 9, 1)), 0.0f);
    EXPECT_NEAR(peak(cycle_of(bank, 8, 1)), 1.0f, 1e-6);
}

TEST(WavetableBank, CyclesOfAnyLengthGiveTheirPartials) {
    // 600 samples take the direct sum: partial 5 stays, the half-rate term (300) is dropped.
    wt::Cycle odd;
    // cos(pi * j) alternates between 1 and -1, which is partial 300 of 600 samples.
    for (std::size_t j = 0; j < 600; ++j)
        odd.samples.push_back(std::sin(2 * pi * 5 * j / 600) + std::cos(pi * j));
    // The same fifth partial comes three ways: with the half-rate term, from a power-of-two length
    // and from 600 plain samples. All three must give one stored cycle.
    const std::vector<wt::Source> sources = {odd, sine_cycle(512, 1.0, 5), sine_cycle(600, 1.0, 5)};
    const wt::Bank bank(sources, false);
    const auto a = cycle_of(bank, 0, 0), b = cycle_of(bank, 0, 1), c = cycle_of(bank, 0, 2);
    for (std::size_t j = 0; j < a.size(); ++j) {
        EXPECT_NEAR(a[j], b[j], 1e-5);
        EXPECT_NEAR(c[j], b[j], 1e-5);
    }
    const auto m = magnitudes(cycle_of(bank, 0, 0));
    EXPECT_NEAR(m[5], 1.0, 1e-6);
    EXPECT_NEAR(m[300], 0.0, 1e-6);

    // 0, 1 or 2 samples hold no partial: silent at every level.
    const std::vector<wt::Source> tiny = {wt::Cycle{}, wt::Cycle{{1.0}}, wt::Cycle{{1.0, -1.0}}};
    const wt::Bank silent(tiny, true);
    for (std::size_t f = 0; f < 3; ++f)
        for (std::size_t l = 0; l < wt::level_count; ++l)
            EXPECT_EQ(peak(cycle_of(silent, l, f)), 0.0f);
}

TEST(WavetableBank, TogetherKeepsTheFramesRatios) {
    // With one common factor the loudest frame sets the scale: 1 / 0.4 = 2.5 takes 0.4 to 1.0 and
    // 0.2 to 0.5, and the empty frame stays at zero. Scaled apart, the 0.2 frame is raised by 5
    // and reaches 1.0 too.
    const std::vector<wt::Source> sources = {sine_cycle(256, 0.4), sine_cycle(256, 0.2),
                                             wt::Cycle{std::vector<double>(256, 0.0)}};
    const wt::Bank together(sources, true);
    EXPECT_NEAR(peak(cycle_of(together, 0, 0)), 1.0f, 1e-6);
    EXPECT_NEAR(peak(cycle_of(together, 0, 1)), 0.5f, 1e-6);
    EXPECT_NEAR(peak(cycle_of(together, 5, 1)), 0.5f, 1e-3);
    EXPECT_EQ(peak(cycle_of(together, 0, 2)), 0.0f);
    const wt::Bank apart(sources, false);
    EXPECT_NEAR(peak(cycle_of(apart, 0, 1)), 1.0f, 1e-6);
}

TEST(WavetableBank, BuiltInBanksPeakAtOneAndEndInASine) {
    const auto& banks = wt::built_in();
    // One frame count for each built-in bank, in bank order. The loop indexes this list up to
    // built_in_count, so a new bank needs an entry here.
    const std::size_t frames[] = {4, 32, 32, 32, 32, 32, 32, 5, 24};
    for (std::size_t b = 0; b < wt::built_in_count; ++b) {
        ASSERT_EQ(banks[b].frames, frames[b]) << b;
        for (std::size_t f = 0; f < banks[b].frames; ++f) {
            EXPECT_NEAR(peak(cycle_of(banks[b], 0, f)), 1.0f, 1e-6) << b << "/" << f;
            // Level 9 keeps the first partial only (silent where a frame has none).
            const auto m = magnitudes(cycle_of(banks[b], 9, f));
            for (std::size_t k = 0; k < m.size(); ++k) {
                if (k != 1) {
                    EXPECT_LT(m[k], 1e-6) << b << "/" << f << " partial " << k;
                }
            }
        }
    }
    // "Basic" holds sine, triangle, saw and square: their third partials differ.
    const auto tri = magnitudes(cycle_of(banks[0], 3, 1));
    const auto saw = magnitudes(cycle_of(banks[0], 3, 2));
    const auto square = magnitudes(cycle_of(banks[0], 3, 3));
    // Ratios to the first partial are compared because scaling each frame to a peak of 1 changes
    // the absolute strengths. A triangle falls off as 1/n^2, a saw as 1/n, and a square has the
    // odd partials only, also as 1/n.
    EXPECT_NEAR(tri[3] / tri[1], 1.0 / 9, 1e-6);
    EXPECT_NEAR(saw[2] / saw[1], 0.5, 1e-6);
    EXPECT_NEAR(square[2], 0.0, 1e-6);
    EXPECT_NEAR(square[3] / square[1], 1.0 / 3, 1e-6);
}

TEST(WavetableBank, BuiltOnceAcrossThreads) {
    // Each thread writes its own element and both are joined before the reads, so the array needs
    // no lock. Two separate builds would show as different addresses.
    const wt::Bank* seen[2] = {};
    std::thread a([&] { seen[0] = wt::built_in().data(); });
    std::thread b([&] { seen[1] = wt::built_in().data(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], wt::built_in().data());
}

TEST(WavetableRead, InterpolatesAndBlends) {
    const auto& bank = wt::built_in()[2]; // "Additive": frames differ
    // Level 0 has 4096 samples, a power of two, so the phases i / 4096 below are exact in a float
    // and an exact comparison holds.
    const auto& l0 = bank.levels[0];
    // At a sample position the cubic gives the stored sample.
    for (std::size_t i : {0u, 1u, 100u, 4095u})
        EXPECT_EQ(bank.at(0, 7, static_cast<float>(i) / 4096.0f), l0.data[7 * (4096 + 3) + i + 1]);
    // Between samples it stays between its neighbours for a smooth cycle.
    const float mid = bank.at(0, 0, 100.5f / 4096.0f);
    EXPECT_NEAR(mid, std::sin(2 * pi * 100.5 / 4096), 1e-5);

    const float phase = 0.3f;
    // frame_mix is left at its default; with both mixes at zero only level 2 of frame 4 may be
    // heard.
    wt::Spot spot{.level_a = 2, .level_b = 3, .level_mix = 0.0f, .frame_a = 4, .frame_b = 5};
    EXPECT_EQ(bank.read(spot, phase), bank.at(2, 4, phase));
    spot.level_mix = 0.25f;
    spot.frame_mix = 0.5f;
    // The first letter stands for the level and the second for the frame: ba is level b of frame
    // a.
    const float aa = bank.at(2, 4, phase), ba = bank.at(3, 4, phase);
    const float ab = bank.at(2, 5, phase), bb = bank.at(3, 5, phase);
    // The levels are blended within each frame first, then the two results across the frames.
    const float h = aa + (ba - aa) * 0.25f;
    EXPECT_FLOAT_EQ(bank.read(spot, phase), h + 0.5f * (ab + 0.25f * (bb - ab) - h));
    // A mix that is not a number counts as 0, so only level 2 remains while the frames are still
    // blended.
    spot.level_mix = NAN;
    EXPECT_FLOAT_EQ(bank.read(spot, phase), aa + 0.5f * (ab - aa));
}

// With x = log2(1024 * |inc|), level_a is x rounded up and held within 0 to 9, and the blend to
// the next level runs over the last 0.3 octave before it. For 3/1024, x = 1.585 gives level 2, too
// early for a blend. For 0.45, x = 8.848 gives level 9 and a mix of (8.848 - 8.7) / 0.3 = 0.493,
// with no higher level left to blend to. The sign of the increment has no effect.
TEST(WavetableRead, ChoosesLevelsByIncrement) {
    struct Case {
        float inc;
        std::size_t a, b;
        float mix;
    };
    const Case cases[] = {
        {0.0f, 0, 0, 0.0f},
        {1.0f / 2048, 0, 0, 0.0f},
        {-1.0f / 2048, 0, 0, 0.0f},
        {std::exp2(-0.3f) / 1024, 0, 1, 0.0f},
        {std::exp2(-0.15f) / 1024, 0, 1, 0.5f},
        {1.0f / 1024, 0, 1, 1.0f},
        {-1.0f / 1024, 0, 1, 1.0f},
        {3.0f / 1024, 2, 3, 0.0f},
        {0.45f, 9, 9, 0.4933f},
        {NAN, 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        wt::Spot s;
        wt::choose_levels(s, c.inc);
        EXPECT_EQ(s.level_a, c.a) << c.inc;
        EXPECT_EQ(s.level_b, c.b) << c.inc;
        EXPECT_NEAR(s.level_mix, c.mix, 2e-3) << c.inc;
    }
}

TEST(WavetableRead, ChoosesFramesByPosition) {
    struct Case {
        float position;
        bool step;
        std::size_t frames, a, b;
        float mix;
    };
    // The position is held to 0..1 and multiplied by frames - 1: 0.5 over 4 frames is 1.5, so
    // frames 1 and 2 share equally. With step set it goes to the nearest frame instead, and 0.4 *
    // 3 = 1.2 gives frame 1. A count of 0 needs its own answer, because 0 - 1 wraps around in an
    // unsigned type.
    const Case cases[] = {
        {0.5f, false, 4, 1, 2, 0.5f}, {0.5f, true, 4, 2, 2, 0.0f},   {1.0f, false, 4, 3, 3, 0.0f},
        {2.0f, false, 4, 3, 3, 0.0f}, {-1.0f, false, 4, 0, 1, 0.0f}, {0.4f, true, 4, 1, 1, 0.0f},
        {0.7f, false, 1, 0, 0, 0.0f}, {0.7f, false, 0, 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        wt::Spot s;
        wt::choose_frames(s, c.position, c.step, c.frames);
        EXPECT_EQ(s.frame_a, c.a) << c.position;
        EXPECT_EQ(s.frame_b, c.b) << c.position;
        EXPECT_NEAR(s.frame_mix, c.mix, 1e-6) << c.position;
    }
}

TEST(WavetablePicture, DrawsOneCycleOfLevelThree) {
    std::vector<float> out(96), bits(96);
    // The 96 points do not fall evenly on the 512 samples of level 3, so they are interpolated,
    // hence the tolerance.
    wt::picture(0, false, out, 0.0f);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], std::sin(2 * pi * i / 96), 1e-5);
    // A bank number past the end draws the last bank: there are 9, so 20 gives the same picture as
    // 8.
    wt::picture(20, true, out, 0.6f);
    wt::picture(8, true, bits, 0.6f);
    EXPECT_EQ(out, bits);
}
