// Delay, chorus, phaser, plate reverb and plucked string.

#include "rig.hpp"

#include "modules/kel/delay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using kel_rig::Rig;

namespace {

constexpr float sr = 48000.0f;

// Index of the largest magnitude in v at or after `from`.
std::size_t peak_at(const std::vector<float>& v, std::size_t from = 0) {
    std::size_t best = from;
    for (std::size_t i = from; i < v.size(); ++i)
        if (std::fabs(v[i]) > std::fabs(v[best]))
            best = i;
    return best;
}

// Feeds a one-sample impulse into input 0 (and "R" when given), returns n samples of an output.
std::vector<float> impulse_response(Rig& r, std::string_view output, std::size_t n) {
    std::vector<float> y(n);
    const std::size_t o = r.output_index(output);
    for (std::size_t i = 0; i < n; ++i) {
        r.in[0] = i == 0 ? 1.0f : 0.0f;
        r.tick();
        y[i] = r.out[o];
    }
    return y;
}

// --- Delay ---------------------------------------------------------------------

TEST(KelDelay, EchoTimes) {
    struct Case {
        float sync;
        float division;
        double tempo;
        float time;
        std::size_t want; // samples
    };
    const Case cases[] = {
        {0.0f, 13.0f, 120.0, 0.1f, 4800},
        {1.0f, 5.0f, 120.0, 0.1f, 24000},  // "1/4" at 120 bpm: 0.5 s
        {1.0f, 13.0f, 120.0, 0.1f, 18000}, // "1/8 .": 0.375 s
        {1.0f, 0.0f, 40.0, 0.1f, 192005},  // "8 bars" at 40 bpm: held to the 4 s line
    };
    for (const Case& c : cases) {
        Rig r("kel/Delay", sr);
        r.knob("Sync", c.sync).knob("Division", c.division).knob("Time", c.time);
        r.knob("Mix", 1.0f).knob("Feedback", 0.0f);
        r.ctx.tempo = c.tempo;
        auto y = impulse_response(r, "L", c.want + 100);
        EXPECT_EQ(peak_at(y), c.want) << c.sync << " " << c.division;
        EXPECT_NEAR(y[c.want], 1.0f, 1e-4f);
    }
}

TEST(KelDelay, FeedbackPingPongAndMix) {
    // Stereo: echoes at T, 2T, 3T, each Feedback times the one before.
    Rig s("kel/Delay", sr);
    s.knob("Time", 0.01f).knob("Feedback", 0.5f).knob("Mix", 1.0f);
    auto y = impulse_response(s, "R", 1500); // R unpatched follows L
    EXPECT_NEAR(y[480], 1.0f, 1e-3f);
    EXPECT_NEAR(y[960], 0.5f, 0.02f);
    EXPECT_NEAR(y[1440], 0.25f, 0.02f);

    // Ping-pong with only L: left echoes at T, 3T ...; right at 2T, 4T ...
    Rig p("kel/Delay", sr);
    p.knob("Time", 0.01f).knob("Feedback", 1.0f).knob("Mix", 1.0f).knob("Mode", 1.0f);
    std::vector<float> l(2000), rr(2000);
    for (std::size_t i = 0; i < l.size(); ++i) {
        p.in[0] = i == 0 ? 1.0f : 0.0f;
        p.tick();
        l[i] = p.output("L");
        rr[i] = p.output("R");
    }
    EXPECT_NEAR(l[480], 1.0f, 1e-3f);
    EXPECT_NEAR(rr[480], 0.0f, 1e-3f);
    EXPECT_NEAR(rr[960], 1.0f, 0.02f);
    EXPECT_NEAR(l[960], 0.0f, 1e-3f);
    EXPECT_NEAR(l[1440], 1.0f, 0.03f);

    // Mix 0.3: equal-power gains.
    Rig m("kel/Delay", sr);
    m.input("L") = 1.0f;
    m.tick();
    EXPECT_NEAR(m.output("L"), 0.8910065f, 1e-6f);
}

TEST(KelDelay, FirstSampleJumpsLaterChangesGlide) {
    Rig r("kel/Delay", sr);
    r.knob("Time", 0.1f).knob("Mix", 1.0f).knob("Feedback", 0.0f);
    r.tick();
    r.knob("Time", 0.2f);
    // A DC step written now is read back once the smoothed delay has passed it.
    r.input("L") = 1.0f;
    auto y = r.run(9600, "L");
    // The smoothed delay moves 1 - 1/e of the way in 80 ms: the step shows up
    // between the old 4800 and the new 9600 samples.
    const auto first = std::find_if(y.begin(), y.end(), [](float v) { return v > 0.5f; });
    const auto at = static_cast<std::size_t>(first - y.begin());
    EXPECT_GT(at, 4800u);
    EXPECT_LT(at, 9600u);
}

TEST(KelDelay, ToneDarkensTheEchoes) {
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {-1.0f, 0.1f}};
    for (auto [tone, most] : cases) {
        Rig r("kel/Delay", sr);
        r.knob("Time", 0.01f).knob("Feedback", 1.0f).knob("Mix", 1.0f).knob("Tone", tone);
        r.connect({"L"});
        std::vector<float> y(2000);
        for (std::size_t i = 0; i < y.size(); ++i) {
            r.in[0] =
                5.0f *
                std::sin(2.0f * std::numbers::pi_v<float> * 5000.0f * static_cast<float>(i) / sr) *
                (i < 480 ? 1.0f : 0.0f);
            r.tick();
            y[i] = r.output("L");
        }
        // The second echo has gone through the feedback filters once.
        std::vector<float> second(y.begin() + 980, y.begin() + 1420);
        const double a = kel_rig::amplitude_at(second, 5000.0, sr);
        EXPECT_LE(a, 5.0 * most * 1.01) << tone;
        EXPECT_GE(a, 5.0 * most * 0.2) << tone;
    }
}

TEST(KelDelay, LinesAreSizedForFourSecondsAtTheRate) {
    for (float rate : {44100.0f, 96000.0f}) {
        kel_rig::Rig r("kel/Delay", rate);
        auto* d = dynamic_cast<rovivev::modules::kel::delay::Delay*>(r.m.get());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->line_size(), static_cast<std::size_t>(std::ceil(4.0 * rate + 4.0)) + 4);
    }
}

// Voice-area delays are made per voice; a rate whose lines cannot be had leaves
// the module out rather than ending the process.
TEST(KelDelay, KindsWithLinesAreLeftOutWhenTheirMemoryCannotBeHad) {
    const rovivev::Context huge(1e17f);
    for (std::string_view kind : {"kel/Delay", "kel/Chorus", "kel/Plate", "kel/Pluck"})
        EXPECT_EQ(rovivev::modules::create(kind, huge), nullptr) << kind;
    EXPECT_NE(rovivev::modules::create("kel/Phaser", huge), nullptr); // no lines
}

// --- Chorus --------------------------------------------------------------------

TEST(KelChorus, ThreeVoicesAtTheirDelays) {
    Rig r("kel/Chorus", sr);
    r.knob("Depth", 0.0f).knob("Mix", 1.0f).knob("Delay", 10.0f); // 480 samples
    auto y = impulse_response(r, "L", 1000);
    const float g = 0.57735026f;
    EXPECT_NEAR(y[480], g, 1e-5f);
    // 1.23 x 480 = 590.4 and 1.47 x 480 = 705.6 fall between samples: the cubic
    // weights 0.696 of the impulse onto its nearest sample in both cases.
    EXPECT_NEAR(y[590], g * 0.696f, 1e-3f);
    EXPECT_NEAR(y[706], g * 0.696f, 1e-3f);
    float sum = 0.0f;
    for (float v : y)
        sum += v;
    EXPECT_NEAR(sum, 3.0f * g, 0.01f);
}

TEST(KelChorus, WidthSpreadsTheSides) {
    for (float width : {0.0f, 1.0f}) {
        Rig r("kel/Chorus", sr);
        r.knob("Width", width).knob("Depth", 1.0f).knob("Rate", 5.0f);
        float diff = 0.0f;
        for (int i = 0; i < 9600; ++i) {
            r.input("L") = std::sin(0.05f * static_cast<float>(i));
            r.tick();
            diff = std::max(diff, std::fabs(r.output("L") - r.output("R")));
        }
        EXPECT_EQ(diff > 0.01f, width > 0.0f) << width;
    }
}

// --- Phaser --------------------------------------------------------------------

TEST(KelPhaser, AllPassChainKeepsTheLevel) {
    Rig r("kel/Phaser", sr);
    r.knob("Mix", 1.0f).knob("FB", 0.0f).knob("Depth", 0.0f);
    std::vector<float> y;
    for (int i = 0; i < 48000; ++i) {
        r.input("L") =
            std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * static_cast<float>(i) / sr);
        r.tick();
        if (i >= 24000)
            y.push_back(r.output("L"));
    }
    EXPECT_NEAR(kel_rig::amplitude_at(y, 440.0, sr), 1.0, 0.01);

    Rig dry("kel/Phaser", sr);
    dry.knob("Mix", 0.0f);
    dry.input("L") = 2.0f;
    dry.tick();
    EXPECT_EQ(dry.output("L"), 2.0f);
    EXPECT_EQ(dry.output("R"), 2.0f);
}

TEST(KelPhaser, RightLfoRunsAQuarterCycleAheadAtFullWidth) {
    Rig wide("kel/Phaser", sr), late("kel/Phaser", sr);
    wide.knob("Width", 1.0f).knob("Rate", 10.0f);
    late.knob("Width", 0.0f).knob("Rate", 10.0f);
    late.run(1200, "L"); // a quarter of a 10 Hz cycle of silence: states stay at zero
    float worst = 0.0f;
    for (int i = 0; i < 9600; ++i) {
        const float x = std::sin(0.03f * static_cast<float>(i));
        wide.input("L") = late.input("L") = x;
        wide.tick();
        late.tick();
        worst = std::max(worst, std::fabs(wide.output("R") - late.output("L")));
    }
    EXPECT_LT(worst, 1e-3f);
}

// --- Plate ---------------------------------------------------------------------

TEST(KelPlate, TailFollowsDecayAndStaysBounded) {
    struct Case {
        float decay;
        double tail_min, tail_max; // RMS of the tail 0.5 to 1 s after a 0.1 s burst
    };
    const Case cases[] = {{0.0f, 0.0, 0.01}, {0.9f, 0.05, 5.0}};
    for (const Case& c : cases) {
        Rig r("kel/Plate", sr);
        r.knob("Decay", c.decay).knob("Mix", 1.0f);
        double tail = 0.0;
        for (int i = 0; i < 48000; ++i) {
            r.input("L") = i < 4800 ? 5.0f * std::sin(0.1f * static_cast<float>(i)) : 0.0f;
            r.tick();
            ASSERT_TRUE(std::isfinite(r.output("L")));
            if (i >= 24000)
                tail += static_cast<double>(r.output("L")) * r.output("L");
        }
        tail = std::sqrt(tail / 24000.0);
        EXPECT_GE(tail, c.tail_min) << c.decay;
        EXPECT_LE(tail, c.tail_max) << c.decay;
    }
}

TEST(KelPlate, LoudInputAtFullDecayStaysBounded) {
    Rig r("kel/Plate", sr);
    r.knob("Decay", 1.0f).knob("Damping", 0.0f).knob("Size", 2.0f).knob("Mix", 1.0f);
    r.connect({"L", "R"});
    float peak = 0.0f;
    for (int i = 0; i < 5 * 48000; ++i) {
        r.input("L") = 50.0f * std::sin(0.01f * static_cast<float>(i));
        r.input("R") = -50.0f * std::sin(0.013f * static_cast<float>(i));
        r.tick();
        peak = std::max({peak, std::fabs(r.output("L")), std::fabs(r.output("R"))});
    }
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_LT(peak, 500.0f);
}

TEST(KelPlate, UnpatchedRightMirrorsLeftIntoTheDryPath) {
    Rig r("kel/Plate", sr);
    r.input("L") = 1.0f;
    r.input("R") = 7.0f; // ignored without a cable
    r.tick();
    EXPECT_NEAR(r.output("L"), 0.8910065f, 1e-6f); // the wet path is still silent
    EXPECT_NEAR(r.output("R"), 0.8910065f, 1e-6f);
}

// --- Pluck ---------------------------------------------------------------------

// The frequency near `hz` (within a semitone) with the most energy, by search.
double strongest_near(const std::vector<float>& y, double hz) {
    double best = hz, best_a = -1.0;
    for (double cents = -100.0; cents <= 100.0; cents += 0.5) {
        const double f = hz * std::exp2(cents / 1200.0);
        const double a = kel_rig::amplitude_at(y, f, sr);
        if (a > best_a) {
            best_a = a;
            best = f;
        }
    }
    return best;
}

TEST(KelPluck, SoundsAtItsPitch) {
    struct Case {
        float tune, note;
        double hz;
    };
    const Case cases[] = {
        {0.0f, 60.0f, 261.62558},
        {9.0f, 60.0f, 440.0},
        {0.0f, 84.0f, 1046.5023},
        {-24.0f, 55.0f, 48.999429},
    };
    for (const Case& c : cases) {
        Rig r("kel/Pluck", sr);
        r.m->seed(1);
        r.knob("Tune", c.tune).knob("Decay", 20.0f);
        r.ctx.pitch = kel_rig::legacy_pitch(c.note);
        r.ctx.gate = 1.0f; // the key plucks
        auto y = r.run(48000, "Out");
        std::vector<float> window(y.begin() + 4800, y.end());
        const double f = strongest_near(window, c.hz);
        EXPECT_NEAR(1200.0 * std::log2(f / c.hz), 0.0, 3.0) << c.hz;
    }
}

TEST(KelPluck, DecaysSixtyDecibelsInDecay) {
    Rig r("kel/Pluck", sr);
    r.m->seed(2);
    r.knob("Decay", 0.5f).knob("KB", 0.0f).knob("Damping", 0.0f);
    r.ctx.pitch = kel_rig::legacy_pitch(60.0f);
    r.input("Trig") = 10.0f;
    auto y = r.run(48000, "Out");
    // The fundamental, 0.25 s apart: 30 dB (the upper partials fall faster).
    // Windows of whole periods keep the partials from leaking into each other.
    const double f = 261.62558;
    const auto n = static_cast<std::ptrdiff_t>(std::lround(26.0 * sr / f));
    auto fundamental = [&](std::ptrdiff_t from) {
        return kel_rig::amplitude_at(std::vector<float>(y.begin() + from, y.begin() + from + n), f,
                                     sr);
    };
    EXPECT_NEAR(20.0 * std::log10(fundamental(2400) / fundamental(2400 + 12000)), 30.0, 0.5);
}

TEST(KelPluck, TriggerAndKeyTogetherPluckOnce) {
    Rig both("kel/Pluck", sr), one("kel/Pluck", sr);
    both.ctx.gate = 1.0f;
    both.input("Trig") = 10.0f;
    one.input("Trig") = 10.0f;
    one.knob("KB", 0.0f);
    EXPECT_EQ(both.run(4800, "Out"), one.run(4800, "Out"));
}

} // namespace
