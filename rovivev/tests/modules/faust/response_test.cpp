// Frequency responses of the compiled-in Faust filters, measured on rendered
// sines and compared with the transfer functions of their difference equations.

#include "measure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>

using rovivev::testkit::db;
using rovivev::testkit::ModuleHarness;
using rovivev::testkit::sine_gain;
using rovivev::testkit::sine_gains;
using rovivev::testkit::z_inverse;
using cplx = std::complex<double>;

namespace {

constexpr double rate = 48000.0;
constexpr double pi = std::numbers::pi;

// The stage coefficient: 2 pi Freq/rate up to nine tenths of the top, where
// the whole filter's gain at half the rate is 1, then bent towards that top.
double moog_coef(double freq, double res) {
    const double w = 2.0 * pi * freq / rate;
    const double r = std::pow(1.0 + 4.0 * std::min(res, 0.999999), -0.25);
    const double top = 2.0 * r / (1.0 + r);
    const double knee = 0.9 * top;
    if (w <= knee)
        return w;
    const double u = (w - knee) / (top - knee);
    return knee + (top - knee) * u / (1.0 + u);
}

// Four one-pole stages c/(1 - p z^-1) with the previous output fed back by -4*res.
cplx moog(double freq, double res, double hz) {
    const double c = moog_coef(freq, res);
    const double p = 1.0 - c;
    const double q = -4.0 * std::min(res, 0.999999);
    const cplx zi = z_inverse(hz, rate);
    const cplx g = std::pow(c, 4) / std::pow(1.0 - p * zi, 4);
    return g / (1.0 - q * zi * g);
}

// Band part k*s/(s^2 + k*s + 1) of a bilinear state-variable section, with s
// prewarped so that the centre lands on fc.
cplx notch_band(double fc, double width, double hz) {
    const double g = std::tan(pi * fc / rate);
    const double k = 2.0 * std::sinh(std::numbers::ln2 / 2.0 * width);
    const cplx s(0.0, std::tan(pi * hz / rate) / g);
    return k * s / (s * s + k * s + 1.0);
}

} // namespace

TEST(FaustMoogLP, ResponseFollowsTheLadderEquation) {
    struct Case {
        double freq, res, hz;
    } cases[] = {
        {1000, 0, 20},    {1000, 0, 1000},   {1000, 0, 3000},   {1000, 0, 8000},
        {1000, 0.5, 100}, {1000, 0.5, 700},  {1000, 0.5, 1000}, {1000, 0.9, 800},
        {300, 0.7, 250},  {4000, 0.3, 6000}, {6000, 0.5, 5000}, {12000, 0, 10000},
    };
    for (const Case& c : cases) {
        ModuleHarness h("faust/MoogLP");
        ASSERT_TRUE(h.made());
        h.knob(0, static_cast<float>(c.freq));
        h.knob(1, static_cast<float>(c.res));
        const double want = db(std::abs(moog(c.freq, c.res, c.hz)));
        EXPECT_NEAR(db(sine_gain(h, c.hz)), want, 0.05)
            << "Freq " << c.freq << " Res " << c.res << " at " << c.hz << " Hz";
    }
    // Without resonance the gain at 0 Hz is exactly 1.
    EXPECT_DOUBLE_EQ(std::abs(moog(1000, 0, 0)), 1.0);
}

TEST(FaustMoogLP, ResonanceFromOneUpPlaysAsJustBelowOne) {
    auto render = [](float res) {
        ModuleHarness h("faust/MoogLP");
        h.knob(1, res);
        std::vector<float> out;
        for (int n = 0; n < 4000; ++n) {
            h.input(0, (n % 97) < 48 ? 0.5f : -0.5f);
            h.tick();
            out.push_back(h.out(0));
        }
        return out;
    };
    const std::vector<float> limit = render(0.999999f);
    for (float res : {1.0f, 1.5f, 100.0f})
        EXPECT_EQ(render(res), limit) << "Res " << res;
}

// Loud white noise through every corner of the knobs at every rate: the
// output never carries more power than the input, nor peaks much above it, and
// settings out of the knobs' ranges play like their ends.
TEST(FaustMoogLP, NoiseNeverComesOutLouder) {
    for (float r : {1000.0f, 8000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 768000.0f})
        for (float freq : {-100.0f, 20.0f, 200.0f, 1000.0f, 5000.0f, 7000.0f, 10000.0f, 15000.0f,
                           20000.0f, 1e9f})
            for (float res : {0.0f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f}) {
                ModuleHarness h("faust/MoogLP", r);
                h.knob(0, freq);
                h.knob(1, res);
                std::uint32_t noise = 1;
                double in_power = 0.0;
                double out_power = 0.0;
                float peak = 0.0f;
                constexpr int samples = 24000;
                for (int n = 0; n < samples; ++n) {
                    noise = noise * 1664525u + 1013904223u;
                    const float x = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
                    h.input(0, x);
                    h.tick();
                    in_power += static_cast<double>(x) * x;
                    out_power += static_cast<double>(h.out(0)) * h.out(0);
                    peak = std::fmax(peak, std::fabs(h.out(0)));
                }
                EXPECT_LE(out_power, in_power) << r << " Hz, Freq " << freq << ", Res " << res;
                EXPECT_LE(peak, 1.5f) << r << " Hz, Freq " << freq << ", Res " << res;
            }
}

// Towards the top of its range Freq still opens the filter further: more of
// the noise passes at every step up, at full resonance too.
TEST(FaustMoogLP, FreqActsUpToTheTopOfItsRange) {
    for (float res : {0.0f, 0.5f, 1.0f}) {
        double last = 0.0;
        for (float freq : {5000.0f, 7000.0f, 10000.0f, 15000.0f, 20000.0f}) {
            ModuleHarness h("faust/MoogLP");
            h.knob(0, freq);
            h.knob(1, res);
            std::uint32_t noise = 7;
            double power = 0.0;
            for (int n = 0; n < 24000; ++n) {
                noise = noise * 1664525u + 1013904223u;
                h.input(0, static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
                h.tick();
                power += static_cast<double>(h.out(0)) * h.out(0);
            }
            EXPECT_GT(power, last * 1.01) << "Freq " << freq << ", Res " << res;
            last = power;
        }
    }
}

// A burst of non-numbers at the input leaves no trace once it has passed.
TEST(FaustMoogLP, ANonNumberAtTheInputDoesNotStay) {
    ModuleHarness h("faust/MoogLP");
    h.knob(1, 0.9f);
    for (float x : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        h.input(0, x);
        h.tick();
    }
    h.input(0, 0.5f);
    for (int n = 0; n < 1000; ++n) {
        h.tick();
        ASSERT_TRUE(std::isfinite(h.out(0))) << n;
    }
    EXPECT_NEAR(h.out(0), 0.5f / (1.0f + 4.0f * 0.9f), 1e-3f);
}

TEST(FaustNotch, ResponseFollowsTheStateVariableEquations) {
    struct Case {
        double freq, width, depth;
        bool steep;
        double hz;
    } cases[] = {
        {1000, 1, 100, false, 250},  {1000, 1, 100, false, 707},  {1000, 1, 100, false, 1000},
        {1000, 1, 100, false, 1300}, {1000, 1, 100, false, 4000}, {1000, 1, 100, true, 800},
        {1000, 1, 100, true, 1000},  {1000, 1, 100, true, 1500},  {1000, 1, 50, false, 1000},
        {250, 0.2, 100, false, 240}, {5000, 3, 100, true, 2000},  {15000, 0.5, 100, false, 14000},
    };
    for (const Case& c : cases) {
        const cplx b = notch_band(c.freq, c.width, c.hz);
        const cplx band = (c.steep ? b * (2.0 - b) : b) * (c.depth / 100.0);
        const double want[2] = {std::abs(1.0 - band), std::abs(band)};
        for (std::size_t port : {0u, 1u}) {
            ModuleHarness h("faust/Notch");
            ASSERT_TRUE(h.made());
            h.knob(0, static_cast<float>(c.freq));
            h.knob(1, static_cast<float>(c.width));
            h.knob(2, static_cast<float>(c.depth));
            h.knob(3, c.steep ? 1.0f : 0.0f);
            EXPECT_NEAR(sine_gain(h, c.hz, 0, port), want[port], 1e-3 + 1e-3 * want[port])
                << "output " << port << ", Freq " << c.freq << " Width " << c.width << " Depth "
                << c.depth << (c.steep ? " steep" : "") << " at " << c.hz << " Hz";
        }
    }
}

namespace {

// One comb of the bank (Combs 1, Mix 100): fractional delay read, first-order
// damping low-pass and feedback, in their small-signal (linear) range.
cplx comb(double f0, double feedback, double damp, double hz) {
    const double d = std::clamp(rate / f0, 2.0, 16382.0) - 1.0;
    const double i = std::floor(d);
    const double phi = d - i;
    const double fc = std::min(20000.0 * std::exp2(-6.0 * damp), 0.45 * rate);
    const double a = std::tan(pi * fc / rate);
    const cplx zi = z_inverse(hz, rate);
    const cplx lowpass = a * (1.0 + zi) / ((a + 1.0) + (a - 1.0) * zi);
    const cplx delay = std::pow(zi, i + 1.0) * ((1.0 - phi) + phi * zi);
    return std::sqrt(1.0 - feedback * feedback) / (1.0 - feedback * lowpass * delay);
}

} // namespace

TEST(FaustComb, OneCombFollowsTheDelayLoopEquation) {
    struct Case {
        double freq, feedback, damp, hz;
    } cases[] = {
        {220, 80, 30, 220}, {220, 80, 30, 110},  {220, 80, 30, 330},    {220, 80, 30, 440},
        {220, 80, 30, 550}, {220, 80, 30, 1000}, {220, 80, 30, 2500},   {500, -60, 0, 250},
        {500, -60, 0, 500}, {500, -60, 0, 750},  {4000, 95, 100, 4000}, {20, 50, 50, 30},
    };
    for (const Case& c : cases) {
        ModuleHarness h("faust/Comb");
        ASSERT_TRUE(h.made());
        h.knob(0, static_cast<float>(c.freq));
        h.knob(1, 1);
        h.knob(3, static_cast<float>(c.feedback));
        h.knob(4, static_cast<float>(c.damp));
        h.input(1, 0.0f); // V/Oct plugged at 0 V, so the voice's key does not tune it
        const double want = db(std::abs(comb(c.freq, c.feedback / 100, c.damp / 100, c.hz)));
        EXPECT_NEAR(db(sine_gain(h, c.hz, 0, 0, 0.05f, 96000)), want, 0.05)
            << "Freq " << c.freq << " Feedback " << c.feedback << " Damp " << c.damp << " at "
            << c.hz << " Hz";
    }
}

namespace {

struct BankCase {
    double freq, combs, spread, feedback, damp, mix;
};

// The whole bank: combs spread by `spread` semitones, gated by Combs, summed
// into Out, L (even combs) and R (odd combs), each sum scaled by the root of
// its size, then mixed with the dry input.
std::array<cplx, 3> bank(const BankCase& c, double hz) {
    cplx all = 0.0, even = 0.0, odd = 0.0;
    for (int k = 0; k < 8; ++k) {
        if (c.combs <= k)
            continue;
        const cplx h =
            comb(c.freq * std::exp2(k * c.spread / 12.0), c.feedback / 100, c.damp / 100, hz);
        all += h;
        (k % 2 == 0 ? even : odd) += h;
    }
    const double mix = c.mix / 100;
    const cplx wet[3] = {all / std::sqrt(c.combs), even / std::sqrt(std::ceil(c.combs / 2)),
                         (c.combs <= 1 ? even : odd) /
                             std::sqrt(std::max(std::floor(c.combs / 2), 1.0))};
    return {wet[0] * mix + (1.0 - mix), wet[1] * mix + (1.0 - mix), wet[2] * mix + (1.0 - mix)};
}

} // namespace

TEST(FaustComb, BankSpreadsItsCombsAndSplitsThemIntoLeftAndRight) {
    const BankCase defaults{220, 3, 7, 80, 30, 100};
    struct Case {
        BankCase bank;
        double hz;
    } cases[] = {
        {defaults, 200},
        {defaults, 220},
        {defaults, 330},
        {defaults, 440},
        {defaults, 660},
        {defaults, 1000},
        {{150, 8, 2, 50, 20, 50}, 150},
        {{150, 8, 2, 50, 20, 50}, 400},
        {{150, 8, 2, 50, 20, 50}, 1200},
        {{300, 2, 12, -70, 40, 100}, 300},
        {{300, 2, 12, -70, 40, 100}, 450},
        {{300, 2, 12, -70, 40, 100}, 600},
    };
    for (const Case& c : cases) {
        ModuleHarness h("faust/Comb");
        const double knobs[] = {c.bank.freq,     c.bank.combs, c.bank.spread,
                                c.bank.feedback, c.bank.damp,  c.bank.mix};
        for (std::size_t k = 0; k < 6; ++k)
            h.knob(k, static_cast<float>(knobs[k]));
        h.input(1, 0.0f); // V/Oct at 0 V
        const std::vector<double> got = sine_gains(h, c.hz, 0, 0.05f, 96000);
        const std::array<cplx, 3> want = bank(c.bank, c.hz);
        for (std::size_t o = 0; o < 3; ++o)
            EXPECT_NEAR(db(got[o]), db(std::abs(want[o])), 0.05)
                << "output " << o << ", Freq " << c.bank.freq << " Combs " << c.bank.combs
                << " Spread " << c.bank.spread << " Feedback " << c.bank.feedback << " Mix "
                << c.bank.mix << " at " << c.hz << " Hz";
    }
}
