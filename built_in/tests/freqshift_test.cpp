/*
 * Checks a single-sideband frequency shifter in two layers. The Hilbert splitter is run alone, to
 * see that its two lanes stay 90 degrees apart, and then the whole module is played with a 1 kHz
 * tone and the energy at the shifted and mirrored frequencies is compared. play and above carry
 * the sideband tests; the feedback test looks at the peak of the outputs instead.
 */
#include "built_in/freqshift.hpp"

#include "harness.hpp"
#include "measure.hpp"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

using built_in_test::Made;
using built_in_test::magnitude_at;
using freqshift::FreqShift;
using freqshift::Hilbert;

enum { in_l, in_r, in_fm };
enum { out_l, out_r, up, down };
enum { shift, range, feedback, spread, mix };

constexpr double pi = std::numbers::pi;

// The phase of `hz` in x, in degrees.
double phase_of(const std::vector<double>& x, double hz, double rate) {
    std::complex<double> sum = 0;
    const double n = double(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The Hann window fades both ends, so a tone that does not fit a whole number of cycles
        // leaks little into the sum.
        const double w = 0.5 - 0.5 * std::cos(2 * pi * double(i) / n);
        sum += x[i] * w * std::polar(1.0, -2 * pi * hz * double(i) / rate);
    }
    return std::arg(sum) * 180 / pi;
}

TEST(FreqShift, SplitterLanesAreNinetyDegreesApartAcrossTheBand) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        const FreqShift module(rate);
        for (double hz : {30.0, 100.0, 1000.0, 10000.0, rate / 2 - 30.0}) {
            // A new splitter per tone keeps the tail of the previous tone out of the measurement.
            Hilbert split;
            const auto settle = std::size_t(rate);
            const std::size_t n = 1 << 17;
            std::vector<double> a, b;
            for (std::size_t i = 0; i < settle + n; ++i) {
                const auto [re, im] =
                    split.run(std::sin(2 * pi * hz * double(i) / rate), module.coefficients());
                if (i >= settle) {
                    a.push_back(re);
                    b.push_back(im);
                }
            }
            double lead = phase_of(a, hz, rate) - phase_of(b, hz, rate);
            // The difference of two angles can be a full turn off: -170 - 100 = -270 comes back as
            // 90.
            lead = std::remainder(lead, 360.0);
            EXPECT_NEAR(lead, 90.0, 0.05) << hz << " Hz at " << rate;
        }
    }
}

struct Shifted {
    std::vector<float> l, r, up, down;
};

Shifted play(float s, float sprd, float hz = 1000) {
    Made<FreqShift> m(48000);
    // Both audio inputs count as patched and FM as open.
    m.connect({1, 1, 0});
    m.set(shift, s);
    m.set(spread, sprd);
    Shifted o;
    for (int i = 0; i < 48000 + 32768; ++i) {
        m.in()[in_l] = m.in()[in_r] = 5 * std::sin(float(2 * pi * hz * i / 48000));
        const auto& y = m.tick();
        // The first second is dropped as settling time; the 32768 samples after it are kept.
        if (i >= 48000) {
            o.l.push_back(y[out_l]);
            o.r.push_back(y[out_r]);
            o.up.push_back(y[up]);
            o.down.push_back(y[down]);
        }
    }
    return o;
}

// How far the wanted tone stands above the other sideband, in dB.
double above(const std::vector<float>& x, double wanted, double other) {
    // A ratio of amplitudes, so the 60 dB asked for below means 1000 to 1.
    return 20 * std::log10(magnitude_at(x, wanted, 48000) / magnitude_at(x, other, 48000));
}

TEST(FreqShift, ShiftsBySingleSideband) {
    // The expected tones show that a shift of 0.5 is 12.5 Hz here: up gives 1012.5 and down 987.5.
    const Shifted o = play(0.5f, 0);
    EXPECT_GE(above(o.l, 1012.5, 987.5), 60);
    EXPECT_GE(above(o.up, 1012.5, 987.5), 60);
    EXPECT_GE(above(o.down, 987.5, 1012.5), 60);
    EXPECT_NEAR(magnitude_at(o.l, 1012.5, 48000), 5, 0.1);
    // A negative shift swaps the sidebands on the main output.
    const Shifted d = play(-0.5f, 0);
    EXPECT_GE(above(d.l, 987.5, 1012.5), 60);
}

TEST(FreqShift, SpreadOneShiftsTheRightChannelTheOtherWay) {
    const Shifted o = play(0.5f, 1);
    EXPECT_GE(above(o.l, 1012.5, 987.5), 60);
    EXPECT_GE(above(o.r, 987.5, 1012.5), 60);
}

TEST(FreqShift, ShiftZeroPassesTheSplitterWithItsMagnitude) {
    const Shifted o = play(0, 0);
    EXPECT_NEAR(magnitude_at(o.l, 1000, 48000), 5, 0.05);
}

TEST(FreqShift, FeedbackStaysBounded) {
    Made<FreqShift> m(48000);
    m.set(feedback, 0.95f);
    // With 10 V held and a loop gain of 0.95, a purely linear loop could build up to 10 / (1 -
    // 0.95) = 200 V, so the 12 V bound shows that the loop is limited.
    m.in()[in_l] = 10;
    float worst = 0;
    for (int i = 0; i < 96000; ++i)
        for (float v : m.tick())
            worst = std::max(worst, std::fabs(v));
    EXPECT_LE(worst, 12.0f);
}

TEST(FreqShift, FeedsLeftToBothSidesWhenRIsOpen) {
    built_in_test::feeds_left_to_both<FreqShift>(in_l, in_r);
}

TEST(FreqShift, SurvivesNoiseAtEveryRateAndCorner) {
    built_in_test::survives_noise<FreqShift>(12.0f);
}

TEST(FreqShift, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<FreqShift>();
}

} // namespace
