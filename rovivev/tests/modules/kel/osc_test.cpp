#include "rig.hpp"

#include "rovivev/modules/kel/wavetables.hpp"
#include "support/wav_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using kel_rig::Rig;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double c4 = 261.62558;

double frac(double x) {
    return x - std::floor(x);
}

// A rig whose voice plays middle C, so that V/Oct 0 V is C4.
Rig at_middle_c(std::string_view kind, float rate = 48000.0f) {
    Rig r(kind, rate);
    r.ctx.pitch = kel_rig::legacy_pitch(60.0f);
    return r;
}

// The frequency of a signal from its first and last rising zero crossings.
double frequency(const std::vector<float>& x, double rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

double max_error(const std::vector<float>& got, const std::function<double(std::size_t)>& want,
                 std::size_t from = 2) {
    double worst = 0.0;
    for (std::size_t i = from; i < got.size(); ++i)
        worst = std::max(worst, std::fabs(got[i] - want(i)));
    return worst;
}

} // namespace

TEST(KelVco, MiddleCIsC4AndOneVoltAnOctave) {
    for (float volts : {0.0f, 1.0f, -2.0f}) {
        Rig r = at_middle_c("kel/VCO");
        r.input("V/Oct") = volts;
        const double inc = c4 * std::exp2(volts) / 48000.0;
        const auto sine = r.run(48000, "Sine");
        EXPECT_NEAR(frequency(sine, 48000.0), c4 * std::exp2(volts), 0.01) << volts;
        // The output lags by one sample: output n shows the phase after n - 1 steps.
        EXPECT_LT(max_error(std::vector<float>(sine.begin(), sine.begin() + 2000),
                            [&](std::size_t n) { return 5 * std::sin(2 * pi * frac(n * inc)); }),
                  1e-3)
            << volts;
    }
    // KBT off ignores the voice; Tune and Fine add semitones and cents.
    Rig r = at_middle_c("kel/VCO");
    r.ctx.pitch = kel_rig::legacy_pitch(72.0f);
    r.knob("KBT", 0).knob("Tune", 12).knob("Fine", -50);
    const double inc = c4 * std::exp2(1.0 - 0.5 / 12) / 48000.0;
    const auto sine = r.run(4800, "Sine");
    EXPECT_LT(max_error(sine, [&](std::size_t n) { return 5 * std::sin(2 * pi * frac(n * inc)); }),
              2e-3);
}

TEST(KelVco, ThroughZeroFm) {
    Rig stopped = at_middle_c("kel/VCO");
    stopped.input("FM") = -5.0f;
    const auto still = stopped.run(1000, "Saw");
    for (std::size_t n = 1; n < still.size(); ++n)
        EXPECT_EQ(still[n], -5.0f);

    Rig backwards = at_middle_c("kel/VCO");
    backwards.input("FM") = -10.0f;
    const double inc = -c4 / 48000.0;
    const auto sine = backwards.run(2000, "Sine");
    EXPECT_LT(max_error(sine, [&](std::size_t n) { return 5 * std::sin(2 * pi * frac(n * inc)); }),
              2e-3);
    // The FM knob scales the input; at 0 the input does nothing.
    Rig off = at_middle_c("kel/VCO");
    off.knob("FM", 0.0f);
    off.input("FM") = -5.0f;
    const auto moving = off.run(100, "Saw");
    EXPECT_NE(moving[50], moving[99]);
}

TEST(KelVco, SquareEdgesAreSpreadOverTwoSamples) {
    Rig r = at_middle_c("kel/VCO", 44100.0f);
    r.input("V/Oct") = static_cast<float>(std::log2(1000.0 / c4));
    const auto square = r.run(4410, "Square");
    const float inc = static_cast<float>(1000.0 / 44100.0);
    int edges = 0;
    for (std::size_t n = 2; n < square.size(); ++n) {
        EXPECT_LE(std::fabs(square[n]), 5.0f + 1e-4f);
        // Away from the edges the output is the naive square one sample late.
        const double p = frac((n - 1) * static_cast<double>(inc));
        const double distance = std::min({p, std::fabs(p - 0.5), 1.0 - p});
        if (distance > 2.5 * inc) {
            EXPECT_NEAR(square[n], p < 0.5 ? 5.0f : -5.0f, 1e-3) << n;
        } else if (std::fabs(square[n]) < 4.999f) {
            ++edges;
        }
    }
    // 100 periods, two edges each, each smoothed on at most two samples.
    EXPECT_LE(edges, 400);
    EXPECT_GE(edges, 360);
}

TEST(KelVco, CorrectionsLowerAliasing) {
    // At 2750 Hz the 12th partial (33 kHz) folds to 15 kHz, which no partial hits.
    const double hz = 2750.0, rate = 48000.0, alias = 15000.0;
    Rig r = at_middle_c("kel/VCO");
    r.input("V/Oct") = static_cast<float>(std::log2(hz / c4));
    std::vector<float> saw, square, tri;
    for (int i = 0; i < 48000; ++i) {
        r.tick();
        saw.push_back(r.output("Saw"));
        square.push_back(r.output("Square"));
        tri.push_back(r.output("Tri"));
    }
    std::vector<float> naive_saw, naive_square, naive_tri;
    for (int i = 0; i < 48000; ++i) {
        const double p = frac(i * hz / rate);
        naive_saw.push_back(static_cast<float>(5 * (2 * p - 1)));
        naive_square.push_back(p < 0.5 ? 5.0f : -5.0f);
        naive_tri.push_back(static_cast<float>(5 * (p < 0.5 ? 4 * p - 1 : 3 - 4 * p)));
    }
    using kel_rig::amplitude_at;
    // The wanted partial keeps its level.
    EXPECT_NEAR(amplitude_at(saw, hz, rate), amplitude_at(naive_saw, hz, rate), 0.1);
    EXPECT_LT(amplitude_at(saw, alias, rate), 0.25 * amplitude_at(naive_saw, alias, rate));
    // The odd 13th partial (35750 Hz) of square and triangle folds to 12250 Hz.
    EXPECT_LT(amplitude_at(square, 12250.0, rate),
              0.25 * amplitude_at(naive_square, 12250.0, rate));
    EXPECT_LT(amplitude_at(tri, 12250.0, rate), 0.25 * amplitude_at(naive_tri, 12250.0, rate));
}

TEST(KelVco, SyncRestartsTheCycleWithinTheSample) {
    Rig r = at_middle_c("kel/VCO");
    r.input("Sync") = -1.0f;
    r.run(200, "Saw");
    const double inc = c4 / 48000.0;
    r.input("Sync") = 1.0f; // crosses 0 V halfway through this sample
    r.tick();
    r.tick();
    // Output now shows the phase after the restart: half a sample of travel.
    EXPECT_NEAR(r.output("Saw"), 5 * (2 * (0.5 * inc) - 1), 0.25);
    std::vector<float> after = r.run(300, "Saw");
    for (std::size_t n = 0; n < after.size(); ++n) {
        const double p = frac((n + 1.5) * inc);
        if (p > 2 * inc && p < 1 - 2 * inc) { // the natural wraps are smoothed
            EXPECT_NEAR(after[n], 5 * (2 * p - 1), 1e-3) << n;
        }
    }
    // A sync input that stays high restarts nothing.
    r.input("Sync") = 3.0f;
    const auto high = r.run(50, "Saw");
    EXPECT_NEAR(high[49] - high[48], 10 * inc, 1e-4);
}

TEST(KelWavetable, PlaysTheChosenBankAtPitch) {
    Rig r = at_middle_c("kel/Wavetable");
    const double inc = c4 / 48000.0;
    const auto sine = r.run(48000, "Out"); // "Basic" frame 0 is a sine
    EXPECT_NEAR(frequency(sine, 48000.0), c4, 0.01);
    EXPECT_LT(max_error(std::vector<float>(sine.begin(), sine.begin() + 2000),
                        [&](std::size_t n) { return 5 * std::sin(2 * pi * frac(n * inc)); }),
              1e-3);
    EXPECT_EQ(r.m->n_lights(), 1u);
}

TEST(KelWavetable, ScanStepNeverBlendsFrames) {
    namespace wt = rovivev::modules::kel::wavetables;
    const auto& basic = wt::built_in()[0];
    const float inc = static_cast<float>(c4 / 48000.0);
    wt::Spot spot;
    wt::choose_levels(spot, inc);
    for (float scan : {0.0f, 1.0f}) {
        Rig r = at_middle_c("kel/Wavetable");
        r.knob("Pos", 0.4f).knob("Scan", scan);
        const auto out = r.run(200, "Out");
        // Frames 1 (triangle) and 2 (saw) lie around 0.4 of 4 frames: q = 1.2.
        float phase = 0.0f;
        for (std::size_t n = 1; n < out.size(); ++n) {
            phase = static_cast<float>(frac(phase + inc));
            wt::Spot a = spot, b = spot;
            a.frame_a = a.frame_b = 1;
            b.frame_a = b.frame_b = 2;
            const float va = basic.read(a, phase), vb = basic.read(b, phase);
            const float want = scan > 0.5f ? va : va + 0.2f * (vb - va);
            EXPECT_NEAR(out[n], 5 * want, 1e-4) << scan << " " << n;
        }
    }
}

TEST(KelWavetable, PositionInputMovesTheLight) {
    Rig r = at_middle_c("kel/Wavetable");
    r.knob("Pos", 0.5f).knob("CV", -1.0f);
    r.input("Pos") = 2.0f;
    r.tick();
    float light = -1.0f;
    r.m->lights(std::span<float>(&light, 1));
    EXPECT_FLOAT_EQ(light, 0.3f);
    r.input("Pos") = 10.0f;
    r.tick();
    r.m->lights(std::span<float>(&light, 1));
    EXPECT_EQ(light, 0.0f);
}

TEST(KelWavetable, FileChoiceWithoutATableFallsSilent) {
    rovivev::modules::kel::wavetables::set_folder(std::nullopt);
    Rig r = at_middle_c("kel/Wavetable");
    r.knob("Pos", 0.0f);
    r.run(100, "Out");
    r.tick();
    const float last = r.output("Out");
    EXPECT_NE(last, 0.0f);
    EXPECT_EQ(r.m->set_file("t.wav"), "no modules folder");
    r.knob("Table", 9.0f);
    r.tick();
    EXPECT_NE(r.output("Out"), 0.0f); // the held sample, once
    r.tick();
    EXPECT_EQ(r.output("Out"), 0.0f);
    r.tick();
    EXPECT_EQ(r.output("Out"), 0.0f);
}

TEST(KelWavetable, PlaysItsTableFile) {
    using namespace kel_test;
    namespace wt = rovivev::modules::kel::wavetables;
    TempDir dir;
    wt::set_folder(dir.path());
    std::vector<double> square(2048);
    for (std::size_t j = 0; j < square.size(); ++j)
        square[j] = j < 1024 ? 0.5 : -0.5;
    write_file(dir.path() / "sq.wav", wav_file(square, 1, 48000, 3, 32));
    Rig r = at_middle_c("kel/Wavetable");
    r.knob("Table", 9.0f);
    ASSERT_EQ(r.m->set_file("sq.wav"), std::nullopt);
    const auto out = r.run(2000, "Out");
    const float peak = std::fabs(*std::max_element(
        out.begin(), out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    EXPECT_GT(peak, 4.5f); // one frame, normalised to peak 1 (with the ripple of its partials)
    EXPECT_LT(peak, 6.0f);
    EXPECT_EQ(r.m->set_file("../sq.wav"), "'../sq.wav' is not a file of the modules folder");
    wt::set_folder(std::nullopt);
}
