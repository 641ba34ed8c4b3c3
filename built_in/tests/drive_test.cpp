/*
 * Measures the Drive module by the RMS of sines sent through it, with the expected levels worked
 * out by hand or from a filter formula, and compares its half-band coefficients with the design
 * routine. Most tests set knobs on a fresh instance, call reset and then measure, so no test
 * inherits another's filter state. The type change is the exception: it happens in mid-signal on
 * purpose.
 */
#include "built_in/drive.hpp"
#include "built_in/halfband.hpp"

#include "harness.hpp"
#include "measure.hpp"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

using built_in_test::Made;
using built_in_test::rms;
using drive::Drive;

enum { type, drive_db, bias, tone, level, mix };

constexpr double pi = std::numbers::pi;

TEST(Drive, HalfBandCoefficientsComeFromTheDesign) {
    // The fixed numbers tie down both sides: the module's own table to 1e-15, and the computed
    // design to 1e-13, which leaves room for rounding in its arithmetic.
    const double expected[] = {0.03583278843106211, 0.1340901419430669, 0.2720401433964578,
                               0.4243248712718685,  0.5720571972357003, 0.7062921421386397,
                               0.827124761997324,   0.9415030941737551};
    const auto designed = built_in::halfband::design<8>(0.05);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(drive::coefficients()[i], expected[i], 1e-15) << i;
        EXPECT_NEAR(designed[i], expected[i], 1e-13) << i;
    }
}

// The RMS of output L over the last half of a second of a sine of `volts`.
double sine_rms(Made<Drive>& m, double hz, float volts, int output = 0) {
    // The first half second is played but left out of the RMS, giving filters and smoothing time
    // to settle.
    std::vector<float> y;
    for (int i = 0; i < 48000; ++i) {
        m.in()[0] = volts * float(std::sin(2 * pi * hz * i / 48000));
        y.push_back(m.tick()[std::size_t(output)]);
    }
    return rms(y, 24000);
}

double db(double ratio) {
    return 20 * std::log10(ratio);
}

TEST(Drive, MixZeroKeepsTheMagnitude) {
    for (double hz : {100.0, 1000.0, 10000.0}) {
        Made<Drive> m(48000);
        m.set(mix, 0);
        m.reset();
        // A 1 V sine has an RMS of 0.707 V. Magnitude alone is compared, so a phase shift in the
        // dry path is allowed.
        EXPECT_NEAR(db(sine_rms(m, hz, 1) / (1 / std::sqrt(2.0))), 0, 0.01) << hz << " Hz";
    }
}

TEST(Drive, SilenceGivesSilenceForEveryCurve) {
    for (int t = 0; t < 4; ++t) {
        Made<Drive> m(48000);
        m.set(type, float(t));
        m.reset();
        float worst = 0;
        for (int i = 0; i < 4800; ++i)
            worst = std::max(worst, std::fabs(m.tick()[0]));
        EXPECT_EQ(worst, 0.0f) << "curve " << t;
    }
}

TEST(Drive, MakeupKeepsAFullScaleSineAtItsLevel) {
    for (int t = 0; t < 4; ++t)
        for (float d : {0.0f, 12.0f, 24.0f, 40.0f})
            for (float b : {-2.5f, 0.0f, 2.5f}) {
                // Settings that need a makeup of 8 or more are left out of the level check. The
                // bias knob is in volts and makeup takes it as a fraction of 5 V, so 2.5 becomes
                // 0.5.
                if (drive::makeup(std::uint32_t(t), d, b / 5.0) >= 8)
                    continue;
                Made<Drive> m(48000);
                m.set(type, float(t));
                m.set(drive_db, d);
                m.set(bias, b);
                m.reset();
                EXPECT_NEAR(db(sine_rms(m, 200, 5) / (5 / std::sqrt(2.0))), 0, 1)
                    << "curve " << t << ", drive " << d << ", bias " << b;
            }
}

// The tilt's gain at `hz` against a flat tone: the 800 Hz one-pole's lows
// times 1 / D, the rest times D.
double tilt_gain_db(double tilt_db, double hz) {
    const double a = 1 - std::exp(-2 * pi * 800 / 48000);
    const std::complex<double> z = std::polar(1.0, -2 * pi * hz / 48000);
    // z already stands for a delay of one sample, so this is the response of low += a * (x - low),
    // with a about 0.099 at 48 kHz.
    const std::complex<double> low = a / (1.0 - (1 - a) * z);
    // A tilt of 12 dB gives d = 10^0.3, about 2: lows are halved and highs doubled, 6 dB each way.
    const double d = std::pow(10.0, tilt_db / 40);
    return db(std::abs(low / d + (1.0 - low) * d));
}

TEST(Drive, ToneTiltsAroundTheSplit) {
    auto level_at = [](float tilt, double hz) {
        Made<Drive> m(48000);
        m.set(tone, tilt);
        m.reset();
        return sine_rms(m, hz, 0.05f);
    };
    for (float tilt : {-12.0f, 12.0f})
        for (double hz : {30.0, 10000.0}) {
            // Dividing by the flat setting cancels the gain that drive and makeup add to both; the
            // 0.05 V input keeps the curve close to linear.
            const double measured = db(level_at(tilt, hz) / level_at(0, hz));
            EXPECT_NEAR(measured, tilt_gain_db(tilt, hz), 0.05) << tilt << " dB at " << hz;
            // Lows and highs move half the tilt apart, the one-pole's leak aside.
            EXPECT_NEAR(measured, (hz < 800 ? -0.5 : 0.5) * tilt, 1.6) << tilt << " dB at " << hz;
        }
}

TEST(Drive, TypeChangeCrossfadesWithoutAClick) {
    Made<Drive> m(48000);
    std::vector<float> y;
    for (int i = 0; i < 9600; ++i) {
        if (i == 4800)
            m.set(type, 3);
        m.in()[0] = 2 * float(std::sin(2 * pi * 100 * i / 48000));
        y.push_back(m.tick()[0]);
    }
    float jump = 0;
    // Starts 800 samples before the change, so the step at the switch itself is included. The
    // input moves by at most about 0.026 V per sample, far below the 1 V limit.
    for (std::size_t i = 4000; i < y.size(); ++i)
        jump = std::max(jump, std::fabs(y[i] - y[i - 1]));
    EXPECT_LT(jump, 1.0f);
}

TEST(Drive, FeedsLeftToBothSidesWhenRIsOpen) {
    built_in_test::feeds_left_to_both<Drive>(0, 1);
}

TEST(Drive, SurvivesNoiseAtEveryRateAndCorner) {
    built_in_test::survives_noise<Drive>(12.0f);
}

TEST(Drive, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<Drive>();
}

} // namespace
