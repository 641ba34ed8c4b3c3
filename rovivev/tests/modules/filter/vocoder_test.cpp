/*
 * Checks the vocoder from its filter designs up to its sound. The designs are made for fixed
 * rates, 24 kHz for the bands and 96 kHz for the modulator low-pass, and the first tests compare
 * them with closed formulas. The next ones check that the running module moves them to its own
 * rate while keeping the response at a chosen frequency. The rest plays a modulator on input 0 and
 * a carrier on input 1 and judges the output level that vocoded returns.
 */
#include "modules/filter/vocoder.hpp"

#include "sine.hpp"
#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace rovivev::modules::filter::vocoder;
using rovivev::testkit::ModuleHarness;

namespace {

constexpr double pi = std::numbers::pi;

// Finds the centre as the geometric mean of the two edges after tan has warped them, then maps it
// back with atan. The bilinear transform bends frequencies this way, so a plain mean in Hz would
// miss the true centre. Band 0 is treated as a low-pass below and is measured at 0 Hz instead.
double centre_of(std::size_t band) {
    const double w1 = std::tan(pi * bands[band].lower / 24000);
    const double w2 = std::tan(pi * bands[band].upper / 24000);
    return std::atan(std::sqrt(w1 * w2)) * 24000 / pi;
}

// The output level (peak over the last quarter second) of a carrier sine with
// a modulator sine, after one second.
double vocoded(ModuleHarness& h, double carrier_hz, double modulator_hz) {
    // The number of ticks follows the harness's current rate, so one second stays one second after
    // a rate change. Module state is not reset here; a second call goes on from where the first
    // ended.
    const float rate = h.context().rate;
    double peak = 0.0;
    for (int i = 0; i < static_cast<int>(rate); ++i) {
        h.input(0, 0.5f * static_cast<float>(std::sin(2 * pi * modulator_hz * i / rate)));
        h.input(1, 0.5f * static_cast<float>(std::sin(2 * pi * carrier_hz * i / rate)));
        h.tick();
        // The first three quarters are left out so that filters and envelopes can settle before
        // the peak is taken.
        if (i > 3 * rate / 4)
            peak = std::fmax(peak, std::fabs(h.out(0)));
    }
    return peak;
}

} // namespace

TEST(Vocoder, DecimationByRate) {
    struct Case {
        float rate;
        std::uint32_t v;
    } cases[] = {{44100, 2}, {48000, 2}, {88200, 4}, {96000, 4}, {32000, 1},
                 {36000, 2}, {35999, 1}, {22050, 1}, {192000, 8}};
    for (const Case& c : cases) {
        ModuleHarness h("Vocoder", c.rate);
        EXPECT_EQ(h.as<Vocoder>().decimation(), c.v) << c.rate;
    }
}

TEST(Vocoder, ModulatorLowPassIsTheTextbookButterworth) {
    const double k = std::tan(pi * 8500.0 / 96000.0);
    const double norm = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
    EXPECT_NEAR(modulator_design.a1, 2.0 * (k * k - 1.0) * norm, 1e-15);
    EXPECT_NEAR(modulator_design.a2, (1.0 - std::sqrt(2.0) * k + k * k) * norm, 1e-15);
    EXPECT_NEAR(modulator_gain, k * k * norm, 1e-15);
    EXPECT_NEAR(modulator_design.a1, -1.2366418524720741, 1e-15);
    EXPECT_NEAR(modulator_design.a2, 0.4562396086277235, 1e-15);

    // Unchanged at 96 kHz; at 48 kHz the same response at 8600 Hz and 0 Hz.
    ModuleHarness at96("Vocoder", 96000);
    EXPECT_EQ(at96.as<Vocoder>().modulator_section().c.a1, modulator_design.a1);
    ModuleHarness at48("Vocoder", 48000);
    const Section& s = at48.as<Vocoder>().modulator_section();
    // The single section is padded with empty ones to the four that a Design holds. They must
    // count as a gain of 1, or the check at 0 Hz could not come to 1.0.
    const Design moved = {s.c, {}, {}, {}};
    const Design original = {modulator_design, {}, {}, {}};
    const double g = at48.as<Vocoder>().modulator_gain();
    EXPECT_NEAR(g * response(moved, 8600, 48000), modulator_gain * response(original, 8600, 96000),
                1e-12);
    EXPECT_NEAR(g * response(moved, 0, 48000), 1.0, 1e-12);
}

TEST(Vocoder, BandDesignsHaveEqualRippleEdgesAndTheBankLevel) {
    const double ripple_eps = 0.34931140018894796;
    // Walks through every band at 24 kHz. All must reach the same level at their centre, and their
    // edges must sit at that level too, because the centre of these designs lies at the bottom of
    // the ripple. The ripple constant stands for 0.5 dB: 1 + eps^2 = 10^0.05.
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const BandDesign b = band_design(k);
        const double at_centre = response(b.design, k == 0 ? 0.0 : centre_of(k), 24000);
        EXPECT_NEAR(b.gain * at_centre, 0.4720304381429617, 1e-12) << k;
        const double upper = response(b.design, bands[k].upper, 24000);
        EXPECT_NEAR(upper / at_centre, 1.0, 1e-9) << k << ": the upper edge at the ripple level";
        if (k == 0) {
            // The half-power point is counted from the top of the ripple, but the response is
            // divided by the centre, which is lower by sqrt(1 + eps^2). The expected ratio is
            // therefore 1.0593 / 1.4142, about 0.749, and not 0.707.
            const double half_power = std::sqrt(1 + ripple_eps * ripple_eps) / std::sqrt(2.0);
            EXPECT_NEAR(response(b.design, b.match, 24000) / at_centre, half_power, 1e-9);
        } else {
            const double lower = response(b.design, bands[k].lower, 24000);
            EXPECT_NEAR(lower / at_centre, 1.0, 1e-9) << k << ": the lower edge";
            EXPECT_NEAR(b.match, centre_of(k), 1e-9) << k;
        }
    }
    const Design smooth = smoothing_design();
    EXPECT_NEAR(response(smooth, 8500, 96000) / response(smooth, 0, 96000), 1.0, 1e-9);
}

TEST(Vocoder, ChainsMoveBetweenRates) {
    struct Case {
        std::size_t band;
        float rate;
    } cases[] = {{0, 48000}, {7, 48000}, {7, 44100}, {15, 44100}, {3, 32000}, {15, 88200}};
    for (const Case& c : cases) {
        ModuleHarness h("Vocoder", c.rate);
        const auto& v = h.as<Vocoder>();
        // 48000 / 2 is exactly the design rate, so those coefficients must be kept bit for bit.
        // 44100 / 2 and 88200 / 4 both give 22050, and 32000 stays undivided; there the chain has
        // to be moved.
        const double inner = c.rate / v.decimation();
        const BandDesign b = band_design(c.band);
        const Chain& chain = v.analysis(c.band);
        Design moved{};
        for (std::size_t i = 0; i < 4; ++i)
            moved[i] = chain.sections[i].c;
        if (inner == 24000.0) {
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(moved[i].a1, b.design[i].a1) << "kept exactly";
                EXPECT_EQ(moved[i].b2, b.design[i].b2) << "kept exactly";
            }
        }
        EXPECT_NEAR(chain.gain * response(moved, b.match, inner),
                    b.gain * response(b.design, b.match, 24000), 1e-9)
            << c.band << " " << c.rate << ": same response at the match frequency";
    }
}

TEST(Vocoder, RoutingChoosesTheEnvelope) {
    const double carrier = centre_of(7);
    struct Case {
        const char* what;
        double modulator;
        // The knob counts analysis bands from 1 and 0 means off, so 8 selects index 7 and 3
        // selects index 2. The carrier sits in synthesis band 8, whose routing is knob 7.
        float band8_knob; // routing of synthesis band 8
        bool loud;
    } cases[] = {
        {"same band", centre_of(7), 8, true},
        {"modulator elsewhere", centre_of(2), 8, false},
        {"routed to where the modulator is", centre_of(2), 3, true},
        {"band switched off", centre_of(7), 0, false},
    };
    for (const Case& c : cases) {
        ModuleHarness h("Vocoder", 48000);
        h.knob(7, c.band8_knob);
        const double level = vocoded(h, carrier, c.modulator);
        // The two limits lie a factor of 10 apart, so a level between them fails in either case.
        if (c.loud) {
            EXPECT_GT(level, 0.05) << c.what;
        } else {
            EXPECT_LT(level, 0.005) << c.what;
        }
    }
}

TEST(Vocoder, SilentRoutingIsExactlySilent) {
    ModuleHarness h("Vocoder", 44100);
    for (std::size_t k = 0; k < 16; ++k)
        h.knob(k, 0);
    // The comparison is exact: with all 16 routings at 0 not even rounding noise may reach the
    // output.
    EXPECT_EQ(vocoded(h, 1000, 1000), 0.0);
}

TEST(Vocoder, MonitorOutputsTheModulatorWhileTheBankRuns) {
    ModuleHarness h("Vocoder", 48000);
    // Knob 17 sends the modulator to the output, clipped to -1 and 1 - 2^-23: -2.0 gives -1 and
    // 1.5 gives 0.99999988. The carrier of 0.3 must not show.
    h.knob(17, 1);
    for (float x : {0.5f, -2.0f, 1.5f}) {
        h.input(0, x);
        h.input(1, 0.3f);
        h.tick();
        EXPECT_EQ(h.out(0), std::fmin(0.99999988f, std::fmax(-1.0f, x)));
    }
    h.knob(17, 0);
    EXPECT_GT(vocoded(h, centre_of(7), centre_of(7)), 0.05);
}

TEST(Vocoder, RateChangeRedesignsAndRestarts) {
    ModuleHarness h("Vocoder", 48000);
    EXPECT_GT(vocoded(h, centre_of(7), centre_of(7)), 0.05);
    h.context() = rovivev::Context(96000.0f);
    // The inputs are silent for this tick, so a nonzero output could come only from state left by
    // the run at 48 kHz.
    h.input(0, 0.0f);
    h.input(1, 0.0f);
    h.tick();
    EXPECT_EQ(h.as<Vocoder>().decimation(), 4u);
    EXPECT_EQ(h.out(0), 0.0f) << "all states cleared";
    EXPECT_GT(vocoded(h, centre_of(7), centre_of(7)), 0.05);
}
