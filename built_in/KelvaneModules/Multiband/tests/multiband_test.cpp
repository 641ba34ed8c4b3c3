/*
 * Runs the module sample by sample, and Shared by itself, against results worked out beforehand.
 * The audio tests set knobs by raw index, feed in() and read tick(), mostly letting the module
 * settle before they measure; the layout tests call put, split and merge directly and read back
 * freqs and value. Band settings begin at index 10 in groups of five, so 11 is the ratio of band 1
 * and 19 the solo of band 2. Unless set otherwise, there are three bands, divided at 200 and 2000
 * Hz.
 */
#include "Multiband/multiband.hpp"

#include "harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace multiband {
namespace {

using built_in_test::Made;

// |H| in dB at f of an impulse response.
double gain_db(const std::vector<float>& h, double f, double rate) {
    // Evaluates the Fourier sum at one frequency, so f need not fall on a bin of a transform.
    std::complex<double> sum;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += double(h[n]) * std::polar(1.0, -2 * std::numbers::pi * f * double(n) / rate);
    return 20 * std::log10(std::abs(sum));
}

TEST(Multiband, BandsAtUnitySumFlatForEveryBandCount) {
    constexpr float rate = 48000;
    for (int bands = 1; bands <= 6; ++bands) {
        SCOPED_TRACE("bands " + std::to_string(bands));
        Made<Multiband> m(rate);
        m.set(2, 0); // Mix 0: every band at unity
        m.set(4, float(bands));
        std::vector<float> h(16384);
        // A single 1 followed by zeros gives the impulse response. Only its magnitude is checked
        // afterwards, so phase shift from the crossovers is allowed.
        for (std::size_t n = 0; n < h.size(); ++n) {
            m.in()[0] = n == 0 ? 1.0f : 0.0f;
            h[n] = m.tick()[0];
        }
        double worst = 0;
        for (double f = 20; f <= 20000; f *= 1.05)
            worst = std::max(worst, std::fabs(gain_db(h, f, rate)));
        EXPECT_LT(worst, 0.01);
    }
}

// The output once a constant input has settled.
float settled(float input, std::vector<std::pair<std::uint32_t, float>> knobs, bool key = false,
              float key_level = 0) {
    Made<Multiband> m(48000);
    if (key)
        m.connect({1, 0, 1});
    for (auto [i, v] : knobs)
        m.set(i, v);
    float y = 0;
    // A second of constant input lets the filters and gain come to rest; only the last sample
    // counts.
    for (int n = 0; n < 48000; ++n) {
        m.in()[0] = input;
        m.in()[2] = key_level;
        y = m.tick()[0];
    }
    return y;
}

TEST(Multiband, CompressesTheLowestBandOfAConstant) {
    struct Case {
        const char* what;
        float input;
        std::vector<std::pair<std::uint32_t, float>> knobs;
        float want;
    };
    // An input of 5 counts as 0 dB, 20 dB over the default threshold of -20. Ratio 4 leaves a
    // quarter of that, a cut of 15 dB; limiting takes all 20 and gives 0.5. At the threshold
    // itself, 0.5625 dB is what a quadratic knee 6 dB wide gives: 0.75 * 3 * 3 / 12. The 0.05
    // cases lie at -40 dB, where only the gain acts. In the last case, 792 before the soft limit
    // comes out at practically 40.
    const Case cases[] = {
        {"ratio 4, 20 dB over", 5, {}, 5 * std::pow(10.0f, -15.0f / 20)},
        {"limiting from 99.9", 5, {{11, 100}}, 0.5f},
        {"ratio 1", 5, {{11, 1}}, 5},
        {"knee at the threshold", 0.5f, {}, 0.5f * std::pow(10.0f, -0.5625f / 20)},
        {"make-up gain", 0.05f, {{12, 6}}, 0.05f * std::pow(10.0f, 6.0f / 20)},
        {"bypass", 5, {{13, 1}, {12, 6}}, 5},
        {"output level", 0.05f, {{3, -6}}, 0.05f * std::pow(10.0f, -6.0f / 20)},
        {"soft limit above 20",
         50,
         {{11, 1}, {12, 24}},
         20 + 20 * std::tanh((50 * 15.848932f - 20) / 20)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(settled(c.input, c.knobs), c.want, 1e-3f * std::max(1.0f, c.want)) << c.what;
}

TEST(Multiband, KeyDrivesTheDetectors) {
    // A silent key leaves a loud input alone, and a loud key cuts a quiet input by 15 dB, so the
    // input's own level plays no part.
    EXPECT_NEAR(settled(5, {}, true, 0), 5, 1e-3);
    EXPECT_NEAR(settled(0.05f, {}, true, 5), 0.05f * std::pow(10.0f, -15.0f / 20), 1e-4);
}

TEST(Multiband, MetersFallAtTwentyDecibelsPerSecond) {
    Made<Multiband> m(48000);
    for (int n = 0; n < 4800; ++n) {
        m.in()[0] = 5;
        m.tick();
    }
    const float top = m.module().shared().levels[0].load();
    EXPECT_NEAR(top, 0, 0.01);
    // Half a second of silence at 20 dB per second is a fall of 10 dB.
    for (int n = 0; n < 24000; ++n) {
        m.in()[0] = 0;
        m.tick();
    }
    EXPECT_NEAR(m.module().shared().levels[0].load(), top - 10, 0.05);
    // Band 5 is not in use with three bands, so its meter keeps its starting value.
    EXPECT_EQ(m.module().shared().levels[4].load(), -120);
}

TEST(Multiband, SoloLetsOnlySoloedBandsThrough) {
    // Sines in the middle of bands 1, 2 and 3 of the new layout.
    const double freqs[] = {63, 632, 6325};
    struct Case {
        std::vector<std::uint32_t> solos;
        std::array<bool, 3> heard;
    };
    // Knobs 14, 19, 24 and 34 are the solos of bands 1, 2, 3 and 5. Band 5 is not among the three
    // in use, so its solo must silence nothing.
    const Case cases[] = {
        {{19}, {false, true, false}}, {{14, 24}, {true, false, true}}, {{34}, {true, true, true}}};
    for (const Case& c : cases)
        for (int band = 0; band < 3; ++band) {
            Made<Multiband> m(48000);
            m.set(2, 0);
            for (std::uint32_t s : c.solos)
                m.set(s, 1);
            double peak = 0;
            for (int n = 0; n < 48000; ++n) {
                m.in()[0] = float(std::sin(2 * std::numbers::pi * freqs[band] * n / 48000));
                const float y = m.tick()[0];
                // Skips the first half second, while the filters settle.
                if (n > 24000)
                    peak = std::max(peak, double(std::fabs(y)));
            }
            EXPECT_NEAR(peak, c.heard[std::size_t(band)] ? 1.0 : 0.0, 0.05)
                << "band " << band << " solo " << c.solos[0];
        }
}

TEST(Multiband, KnobValuesAreClampedAndRounded) {
    struct Case {
        std::uint32_t index;
        float value;
        float stored;
    };
    const Case cases[] = {{4, 2.5f, 3}, {4, 0.4f, 1},  {4, 7, 6},     {5, 5, 20},
                          {0, 1, 0.1f}, {11, 0.5f, 1}, {13, 0.6f, 1}, {10, 3, 0}};
    for (const Case& c : cases) {
        Made<Multiband> m(48000);
        m.set(c.index, c.value);
        EXPECT_EQ(m.module().shared().value(c.index), c.stored) << c.index << " " << c.value;
    }
    Made<Multiband> m(48000);
    const auto before = m.module().shared().version();
    // Neither a NaN nor an index past the last knob may store anything or move the counter.
    m.set(4, NAN);
    m.set(40, 1);
    EXPECT_EQ(m.module().shared().version(), before);
    EXPECT_EQ(m.module().shared().value(4), 3);
}

TEST(Multiband, CrossoversKeepAThirdOfAnOctaveAndStayBelowTheRate) {
    Shared s(44100);
    s.put(6, 100);
    auto f = s.freqs();
    EXPECT_FLOAT_EQ(f[1], 200 * 1.2599210f);
    for (std::size_t k = 0; k < 5; ++k)
        s.put(5 + k, 20000);
    f = s.freqs();
    for (float v : f)
        EXPECT_LE(v, 19845.0f);
    // 0.45 * 44100 = 19845; the cap takes precedence over the spacing, so crossovers may coincide
    // there.
    EXPECT_FLOAT_EQ(f[4], 19845.0f);
}

TEST(Multiband, CountChangeCrossFadesOverTenMilliseconds) {
    Made<Multiband> m(44100);
    auto sine = [](int n) { return 2 * std::sin(2 * std::numbers::pi * 440 * n / 44100.0f); };
    float last = 0, steady = 0;
    int n = 0;
    for (; n < 44100; ++n) {
        m.in()[0] = sine(n);
        const float y = m.tick()[0];
        // Takes the largest step between samples in normal running as the yardstick for a click
        // during the fade.
        if (n > 22050)
            steady = std::max(steady, std::fabs(y - last));
        last = y;
    }
    const float meter = m.module().shared().levels[1].load();
    m.set(4, 4);
    float jump = 0;
    // The count is tested first so that one tick runs before fading() is asked; the limit of 1000
    // ends the loop if the fade never does. n runs on from the loop above, so the sine has no
    // break of its own.
    int fade = 0;
    EXPECT_NO_HEAP({
        for (; fade < 1000 && (fade == 0 || m.module().fading()); ++fade, ++n) {
            m.in()[0] = sine(n);
            const float y = m.tick()[0];
            jump = std::max(jump, std::fabs(y - last));
            last = y;
        }
    });
    // 10 ms at 44100 Hz is 441 samples.
    EXPECT_NEAR(fade, 441, 1);
    EXPECT_LT(jump, 1.5f * steady);
    // 440 Hz stays in band 2 (200 Hz to 2 kHz): its meter carries on.
    EXPECT_NEAR(m.module().shared().levels[1].load(), meter, 1.0f);
}

TEST(Multiband, SplitsAndMergesTheLayout) {
    struct Case {
        const char* what;
        std::function<void(Shared&)> before;
        std::function<void(Shared&)> act;
        std::size_t bands;
        std::vector<float> crossovers;
    };
    auto split = [](float f) { return [f](Shared& s) { s.split(f); }; };
    auto none = [](Shared&) {};
    const float third = 1.2599210f;
    const Case cases[] = {
        {"split at 1 kHz", none, split(1000), 4, {200, 1000, 2000}},
        {"split near an edge", none, split(210), 4, {200, 200 * third, 2000}},
        {"band too narrow",
         [](Shared& s) {
             s.put(5, 1000);
             s.put(6, 1300);
         },
         split(1100),
         3,
         {1000, 1300}},
        {"six bands",
         [](Shared& s) { s.put(4, 6); },
         split(1000),
         6,
         {200, 2000, 5000, 9000, 14000}},
        {"merge the lower two", none, [](Shared& s) { s.merge(0, false); }, 2, {2000}},
        {"merge past the top", none, [](Shared& s) { s.merge(2, false); }, 3, {200, 2000}},
    };
    for (const Case& c : cases) {
        Shared s(48000);
        c.before(s);
        c.act(s);
        EXPECT_EQ(s.bands(), c.bands) << c.what;
        const auto f = s.freqs();
        for (std::size_t k = 0; k < c.crossovers.size(); ++k)
            EXPECT_NEAR(f[k], c.crossovers[k], 0.01f) << c.what << " crossover " << k;
    }
}

TEST(Multiband, SplitAndMergeMoveTheBandSettings) {
    Shared s(48000);
    for (std::size_t b = 0; b < 3; ++b)
        s.put(band_knob(b, thresh), -10 * float(b + 1));
    const auto version = s.version();
    EXPECT_EQ(s.split(1000), 2u);
    // A split stores many cells but announces them once.
    EXPECT_EQ(s.version(), version + 1);
    // Band 2 was divided, so its -20 appears in both halves and the old band 3 moves up.
    const float split[] = {-10, -20, -20, -30};
    for (std::size_t b = 0; b < 4; ++b)
        EXPECT_EQ(s.value(band_knob(b, thresh)), split[b]) << b;
    s.put(first_crossover + 2, 1300); // band 3 now runs 1000 to 1300 Hz
    EXPECT_EQ(s.split(1100), std::nullopt);
    EXPECT_EQ(s.version(), version + 1);

    for (bool upper : {false, true}) {
        Shared t(48000);
        for (std::size_t b = 0; b < 3; ++b)
            t.put(band_knob(b, thresh), -10 * float(b + 1));
        t.put(band_knob(2, solo), 1);
        t.merge(0, upper);
        EXPECT_EQ(t.value(band_knob(0, thresh)), upper ? -20 : -10);
        EXPECT_EQ(t.value(band_knob(1, thresh)), -30);
        EXPECT_EQ(t.value(band_knob(1, solo)), 1);
        // The freed band held -30 and a solo, so the default values show that it was reset.
        EXPECT_EQ(t.value(band_knob(2, thresh)), -20);
        EXPECT_EQ(t.value(band_knob(2, solo)), 0);
    }
}

TEST(Multiband, NonFiniteInputCountsAsSilence) {
    Made<Multiband> a(48000), b(48000);
    for (int n = 0; n < 2000; ++n) {
        const float x = std::sin(float(n) * 0.05f);
        // Exact equality on the samples after 700 and 900 shows that neither value lingers in the
        // module's state.
        a.in()[0] = n == 700 ? NAN : n == 900 ? INFINITY : x;
        b.in()[0] = n == 700 || n == 900 ? 0 : x;
        ASSERT_EQ(a.tick()[0], b.tick()[0]) << n;
    }
}

TEST(Multiband, SurvivesEveryRateAndKnobCorner) {
    built_in_test::survives_noise<Multiband>(40.0f, 0.5);
    built_in_test::feeds_left_to_both<Multiband>(0, 1, 4800);
    built_in_test::takes_params_from_another_thread<Multiband>();
}

} // namespace
} // namespace multiband
