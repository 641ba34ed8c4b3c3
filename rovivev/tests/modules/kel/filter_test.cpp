// Filters, resonator, compressor and shapers: responses measured from rendered
// sines against the filters' transfer functions.

#include "rig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string_view>
#include <vector>

using kel_rig::Rig;
using cd = std::complex<double>;

namespace {

constexpr float sr = 48000.0f;
constexpr double pi = std::numbers::pi;

// Renders a sine of `volts` peak at hz through the module's input 0 and returns
// the gain of each listed output at hz, after the transient has died away.
std::vector<double> measured_gains(Rig& r, double hz, double volts,
                                   const std::vector<std::string_view>& outputs) {
    const std::size_t settle = 24000, window = 48000;
    std::vector<std::vector<float>> y(outputs.size());
    for (std::size_t i = 0; i < settle + window; ++i) {
        r.in[0] = static_cast<float>(
            volts * std::sin(2.0 * pi * hz * static_cast<double>(i) / static_cast<double>(sr)));
        r.tick();
        if (i >= settle)
            for (std::size_t o = 0; o < outputs.size(); ++o)
                y[o].push_back(r.output(outputs[o]));
    }
    std::vector<double> gains;
    for (auto& v : y) {
        // Restart the phase reference at the window start: amplitude only.
        gains.push_back(kel_rig::amplitude_at(v, hz, sr) / volts);
    }
    return gains;
}

// --- SVF -----------------------------------------------------------------------

TEST(KelSvf, ResponsesMatchTheTrapezoidalPrototype) {
    struct Case {
        float cutoff, res;
    };
    const Case cases[] = {{1000.0f, 0.0f}, {1000.0f, 0.5f}, {3000.0f, 0.9f}, {200.0f, 0.2f}};
    const double ratios[] = {0.25, 0.7, 1.0, 1.4, 4.0};
    for (const Case& c : cases) {
        for (double ratio : ratios) {
            Rig r("kel/SVF", sr);
            r.knob("Freq", c.cutoff).knob("Res", c.res);
            const double hz = c.cutoff * ratio;
            auto got = measured_gains(r, hz, 0.05, {"LP", "BP", "HP", "Notch"});

            const double g = std::tan(pi * c.cutoff / sr);
            const double k = 2.0 - 2.1 * c.res;
            const cd s(0.0, std::tan(pi * hz / sr) / g);
            const cd den = s * s + k * s + 1.0;
            const double want[] = {std::abs(1.0 / den), std::abs(s / den), std::abs(s * s / den),
                                   std::abs((s * s + 1.0) / den)};
            for (std::size_t o = 0; o < 4; ++o)
                EXPECT_NEAR(got[o], want[o], 0.01 * std::max(want[o], 0.5))
                    << "cutoff " << c.cutoff << " res " << c.res << " at " << hz << " out " << o;
        }
    }
}

TEST(KelSvf, PitchInputKeyTrackingAndClamps) {
    // One volt up on "V/Oct" moves a 500 Hz cutoff to 1 kHz; KBT 1 at note 72 likewise.
    struct Case {
        float volts, kbt, note;
    };
    const Case cases[] = {{1.0f, 0.0f, 60.0f}, {0.0f, 1.0f, 72.0f}, {0.5f, 0.5f, 72.0f}};
    for (const Case& c : cases) {
        Rig r("kel/SVF", sr);
        r.knob("Freq", 500.0f).knob("Res", 0.0f).knob("KBT", c.kbt);
        r.input("V/Oct") = c.volts;
        r.ctx.pitch = kel_rig::legacy_pitch(c.note);
        auto got = measured_gains(r, 1000.0, 0.05, {"LP"});
        EXPECT_NEAR(got[0], 0.5, 0.005) << c.volts << " " << c.kbt; // 1/k at the cutoff, k = 2
    }
    // A cutoff far above the rate is held at 0.45 of it and stays stable.
    Rig hi("kel/SVF", sr);
    hi.knob("Freq", 20000.0f);
    hi.input("V/Oct") = 10.0f;
    auto lp = measured_gains(hi, 1000.0, 1.0, {"LP"});
    EXPECT_NEAR(lp[0], 1.0, 0.01);
}

TEST(KelSvf, FullResonanceRingsButStaysBounded) {
    Rig r("kel/SVF", sr);
    r.knob("Res", 1.0f);
    r.input("In") = 5.0f;
    r.run(10, "BP");
    r.input("In") = 0.0f;
    float peak = 0.0f, late = 0.0f;
    for (int i = 0; i < 96000; ++i) {
        r.tick();
        for (float v : r.out)
            ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(r.output("BP")));
        if (i > 90000)
            late = std::max(late, std::fabs(r.output("BP")));
    }
    EXPECT_GT(late, 1.0f); // still ringing two seconds after the input stopped
    EXPECT_LT(peak, 26.0f);
}

TEST(KelSvf, DriveShapesOnlyWhenOn) {
    Rig clean("kel/SVF", sr), driven("kel/SVF", sr);
    driven.knob("Drive", 1.0f);
    for (Rig* r : {&clean, &driven})
        r->knob("Freq", 20000.0f).knob("Res", 0.0f);
    clean.input("In") = driven.input("In") = 4.0f;
    clean.run(2000, "LP");
    driven.run(2000, "LP");
    EXPECT_NEAR(clean.output("LP"), 4.0f, 1e-3f);
    const float q = 10.0f;
    EXPECT_NEAR(driven.output("LP"), 5.0f * std::tanh(4.0f * q / 5.0f) / std::sqrt(q), 1e-3f);
}

// --- Ladder --------------------------------------------------------------------

TEST(KelLadder, ResponsesMatchTheLinearLadder) {
    struct Case {
        float cutoff, res, drive, bass;
    };
    const Case cases[] = {{1000.0f, 0.0f, 0.0f, 0.0f},
                          {1000.0f, 0.5f, 0.0f, 0.5f},
                          {2500.0f, 0.8f, 0.25f, 1.0f},
                          {300.0f, 0.3f, 0.0f, 0.0f}};
    const double ratios[] = {0.1, 0.5, 1.0, 2.0};
    for (const Case& c : cases) {
        for (double ratio : ratios) {
            Rig r("kel/Ladder", sr);
            r.knob("Freq", c.cutoff).knob("Res", c.res).knob("Drive", c.drive).knob("Bass", c.bass);
            const double hz = c.cutoff * ratio;
            // Small enough that the saturation in the loop plays no part.
            auto got = measured_gains(r, hz, 0.002, {"LP24", "LP12", "BP", "HP"});

            const double g = std::tan(pi * c.cutoff / sr);
            const cd zi = std::polar(1.0, -2.0 * pi * hz / sr); // z^-1
            const cd h = g * (1.0 + zi) / ((1.0 + g) - (1.0 - g) * zi);
            const double k = 4.8 * c.res;
            const double d = 1.0 + 4.0 * c.drive;
            const double b = 1.0 + 0.5 * k * c.bass;
            const double rr = 1.0 / std::sqrt(d);
            const cd u = b * d / (1.0 + k * std::pow(h, 4)); // per volt of input
            const double want[] = {
                std::abs(rr * std::pow(h, 4) * u), std::abs(rr * h * h * u),
                std::abs(4.0 * rr * (h * h - 2.0 * std::pow(h, 3) + std::pow(h, 4)) * u),
                std::abs(rr * std::pow(1.0 - h, 4) * u)};
            for (std::size_t o = 0; o < 4; ++o)
                EXPECT_NEAR(got[o], want[o], 0.01 * std::max(want[o], 0.05))
                    << "cutoff " << c.cutoff << " res " << c.res << " at " << hz << " out " << o;
        }
    }
}

TEST(KelLadder, UnityBelowTheCutoffAndSaturatedFeedback) {
    Rig r("kel/Ladder", sr);
    r.knob("Drive", 0.0f).knob("Res", 0.0f).knob("Freq", 5000.0f);
    auto got = measured_gains(r, 100.0, 0.5, {"LP24"});
    EXPECT_NEAR(got[0], 1.0, 0.01);

    // Full resonance with a loud input: the feedback sum is held at +-10 V.
    Rig loud("kel/Ladder", sr);
    loud.knob("Res", 1.0f).knob("Drive", 1.0f);
    for (int i = 0; i < 48000; ++i) {
        loud.input("In") = 20.0f * std::sin(0.05f * static_cast<float>(i));
        loud.tick();
        ASSERT_LT(std::fabs(loud.output("LP24")), 20.0f);
    }
}

// --- Resonator -----------------------------------------------------------------

TEST(KelResonator, AStruckModeRingsAtPitchAndFallsSixtyDecibelsInDecay) {
    // 1 kHz, harmonic modes: windows of whole periods keep the modes apart.
    Rig r("kel/Resonator", sr);
    r.knob("KBT", 0.0f).knob("Decay", 0.3f).knob("Model", 0.0f);
    r.input("V/Oct") = std::log2(1000.0f / 261.62558f);
    r.input("Strike") = 10.0f;
    auto y = r.run(24000, "Out");
    std::vector<float> first(y.begin() + 96, y.begin() + 1056);
    std::vector<float> later(y.begin() + 4896, y.begin() + 5856); // 0.1 s later: -20 dB
    const double a = kel_rig::amplitude_at(first, 1000.0, sr);
    const double b = kel_rig::amplitude_at(later, 1000.0, sr);
    EXPECT_GT(a, 1.0);
    EXPECT_NEAR(20.0 * std::log10(a / b), 20.0, 0.5);
    EXPECT_GT(kel_rig::amplitude_at(first, 2000.0, sr), 0.1); // the second mode sounds too
    EXPECT_LT(kel_rig::amplitude_at(first, 1500.0, sr), 0.05 * a);
}

TEST(KelResonator, AudioAtPitchPassesAtUnityAndTheKeyStrikes) {
    Rig r("kel/Resonator", sr);
    r.knob("KBT", 1.0f).knob("KB", 0.0f).knob("Decay", 0.05f);
    r.ctx.pitch = kel_rig::legacy_pitch(60.0f + 12.0f * std::log2(12000.0f / 261.62558f));
    auto got = measured_gains(r, 12000.0, 1.0, {"Out"});
    EXPECT_NEAR(got[0], 1.0, 0.02);

    // KB On: the voice gate strikes; Off: it does not.
    for (bool kb : {true, false}) {
        Rig k("kel/Resonator", sr);
        k.knob("KB", kb ? 1.0f : 0.0f);
        k.ctx.gate = 1.0f;
        auto y = k.run(2000, "Out");
        float peak = 0.0f;
        for (float v : y)
            peak = std::max(peak, std::fabs(v));
        EXPECT_EQ(peak > 0.1f, kb);
    }
}

TEST(KelResonator, HighPitchesStayStableWithSilentUpperModes) {
    for (float model : {0.0f, 1.0f, 2.0f, 3.0f}) {
        Rig r("kel/Resonator", sr);
        r.knob("Model", model).knob("Decay", 20.0f).knob("Damping", 0.0f);
        r.input("V/Oct") = 7.0f; // far above the rate: held at 0.45 x rate
        r.input("Strike") = 10.0f;
        auto y = r.run(48000, "Out");
        for (float v : y)
            ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100.0f) << model;
    }
}

// --- Compressor ----------------------------------------------------------------

TEST(KelCompressor, StaticCurve) {
    struct Case {
        float in_volts, thresh, ratio, knee;
        float want_reduction_db;
    };
    const Case cases[] = {
        {5.0f, -20.0f, 4.0f, 0.0f, 15.0f},  // 20 dB over at 4:1
        {0.5f, -12.0f, 4.0f, 6.0f, 0.0f},   // far below
        {5.0f, 0.0f, 4.0f, 6.0f, 0.5625f},  // at the threshold, inside the knee
        {5.0f, -3.0f, 2.0f, 6.0f, 1.5f},    // the knee's upper edge meets the line
        {5.0f, -40.0f, 20.0f, 0.0f, 38.0f}, // GR limited to 10 V
        {50.0f, 0.0f, 1.0f, 0.0f, 0.0f},    // ratio 1: no compression
    };
    for (const Case& c : cases) {
        Rig r("kel/Compressor", sr);
        r.knob("Thresh", c.thresh).knob("Ratio", c.ratio).knob("Knee", c.knee);
        r.input("L") = c.in_volts;
        r.run(48000, "L");
        const float gain_db = 20.0f * std::log10(r.output("L") / c.in_volts);
        EXPECT_NEAR(-gain_db, c.want_reduction_db, 0.01f) << c.thresh << " " << c.ratio;
        EXPECT_NEAR(r.output("GR"), std::min(c.want_reduction_db / 3.0f, 10.0f), 0.01f);
        EXPECT_EQ(r.output("R"), r.output("L")); // R follows L when unpatched
    }
}

TEST(KelCompressor, AttackSidechainMakeupAndMix) {
    // The reduction reaches 1 - 1/e of its target in the attack time.
    Rig a("kel/Compressor", sr);
    a.knob("Thresh", -20.0f).knob("Knee", 0.0f).knob("Attack", 0.01f);
    a.input("L") = 5.0f;
    a.run(480, "L");
    EXPECT_NEAR(a.output("GR"), 5.0f * (1.0f - std::exp(-1.0f)), 0.02f);

    // With "Side" patched only the sidechain is detected.
    Rig s("kel/Compressor", sr);
    s.connect({"L", "R", "Side"});
    s.knob("Thresh", -20.0f).knob("Knee", 0.0f).knob("Makeup", 6.0f);
    s.input("L") = 5.0f;
    s.input("R") = 2.0f;
    s.input("Side") = 0.0f;
    s.run(4800, "L");
    EXPECT_NEAR(s.output("L"), 5.0f * std::pow(10.0f, 6.0f / 20.0f), 1e-3f);
    EXPECT_NEAR(s.output("R"), 2.0f * std::pow(10.0f, 6.0f / 20.0f), 1e-3f);
    EXPECT_EQ(s.output("GR"), 0.0f);

    Rig dry("kel/Compressor", sr);
    dry.knob("Thresh", -40.0f).knob("Mix", 0.0f);
    dry.input("L") = 5.0f;
    dry.run(4800, "L");
    EXPECT_EQ(dry.output("L"), 5.0f);
    EXPECT_NEAR(dry.output("GR"), 10.0f, 1e-3f); // 30 dB or more
}

// --- Folder / Ring -------------------------------------------------------------

TEST(KelFolder, ConstantInputsFoldAlongTheSine) {
    struct Case {
        float in, fold, bias, mix, want;
    };
    const Case cases[] = {
        {5.0f, 1.0f, 0.0f, 1.0f, 5.0f},   // u = 1: the top of the sine
        {10.0f, 1.0f, 0.0f, 1.0f, 0.0f},  // u = 2: folded back to zero
        {2.5f, 2.0f, 0.0f, 1.0f, 5.0f},   // fold doubles u
        {0.0f, 1.0f, -5.0f, 1.0f, -5.0f}, // bias alone
        {3.0f, 4.0f, 0.0f, 0.0f, 3.0f},   // dry
        {1.0f, 1.0f, 0.0f, 0.5f, 0.5f + 2.5f * std::sin(3.14159265f / 10.0f)},
    };
    for (const Case& c : cases) {
        Rig r("kel/Folder", sr);
        r.knob("Fold", c.fold).knob("Bias", c.bias).knob("Mix", c.mix);
        r.input("In") = c.in;
        r.run(3, "Out");
        EXPECT_NEAR(r.output("Out"), c.want, 1e-4f) << c.in << " " << c.fold;
    }
}

TEST(KelFolder, SlowSineFollowsTheFoldCurve) {
    Rig r("kel/Folder", sr);
    r.knob("Fold", 3.0f);
    float worst = 0.0f;
    for (int i = 0; i < 4800; ++i) {
        const float x = 5.0f * std::sin(2.0f * 3.14159265f * 50.0f * static_cast<float>(i) / sr);
        r.input("In") = x;
        r.tick();
        const float naive = 5.0f * std::sin(3.14159265f / 2.0f * 3.0f * x / 5.0f);
        if (i > 0)
            worst = std::max(worst, std::fabs(r.output("Out") - naive));
    }
    EXPECT_LT(worst, 0.1f); // about half a sample late, never far off
}

TEST(KelRing, MixesTowardTheProduct) {
    const std::array<std::array<float, 4>, 4> cases = {{
        {5.0f, 5.0f, 1.0f, 5.0f},
        {2.0f, -5.0f, 1.0f, -2.0f},
        {3.0f, 4.0f, 0.0f, 3.0f},
        {5.0f, 0.0f, 0.5f, 2.5f},
    }};
    for (auto [x, y, mix, want] : cases) {
        Rig r("kel/Ring", sr);
        r.knob("Mix", mix);
        r.in = {x, y};
        r.tick();
        EXPECT_FLOAT_EQ(r.output("Out"), want);
    }
}

} // namespace
