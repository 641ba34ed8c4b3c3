// Knob smoothing, output mixing, reset and robustness of the compiled-in Faust kinds.

#include "support/module_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <vector>

using namespace rovivev;
using rovivev::testkit::ModuleHarness;

namespace {

constexpr std::string_view all_kinds[] = {"faust/MoogLP", "faust/Comb", "faust/Notch"};

// Comb knobs.
enum : std::size_t { freq = 0, combs = 1, feedback = 3, mix = 5 };

} // namespace

// Comb with Feedback 0 passes 20*tanh(In/20) through every comb at once, so
// its outputs show the smoothed Mix directly: Out = mix*y + (1 - mix)*In.
TEST(FaustComb, MixGlidesSampleBySample) {
    struct Case {
        float from; // settled (or fresh, then the glide starts at 0)
        float to;   // set at sample 0
        bool fresh;
    } cases[] = {{0, 100, true}, {100, 0, false}, {100, 50, false}, {20, 80, false}};
    const float gain = 44.1f / 48000.0f;
    const float x = 40.0f;
    const float y = 20.0f * std::tanh(x / 20.0f);
    for (const Case& c : cases) {
        ModuleHarness h("faust/Comb");
        h.knob(combs, 1);
        h.knob(feedback, 0);
        h.input(0, x);
        if (!c.fresh) {
            h.knob(mix, c.from);
            h.run(96000);
        }
        h.knob(mix, c.to);
        const double start = c.fresh ? 0.0 : c.from / 100.0;
        for (int n = 1; n <= 6000; ++n) {
            h.tick();
            const double m = (x - h.out(0)) / (x - y);
            const double want = c.to / 100.0 + (start - c.to / 100.0) * std::pow(1.0 - gain, n);
            if (n == 1 || n == 10 || n == 100 || n == 1000 || n == 6000) {
                ASSERT_NEAR(m, want, 2e-4) << c.from << " -> " << c.to << " after " << n;
            }
        }
    }
}

// With Feedback 0 every comb outputs the same y; Combs gates them and the
// sums are scaled by the square roots of their sizes.
TEST(FaustComb, CombsGateAndScaleTheSums) {
    struct Case {
        float combs;
        float out, left, right; // in units of one comb's output
    } cases[] = {
        {1, 1, 1, 1},
        {2, std::sqrt(2.0f), 1, 1},
        {3, std::sqrt(3.0f), std::sqrt(2.0f), 1},
        {5, std::sqrt(5.0f), std::sqrt(3.0f), std::sqrt(2.0f)},
        {8, std::sqrt(8.0f), 2, 2},
    };
    const float x = 0.3f;
    const float y = 20.0f * std::tanh(x / 20.0f);
    for (const Case& c : cases) {
        ModuleHarness h("faust/Comb");
        h.knob(combs, c.combs);
        h.knob(feedback, 0);
        h.input(0, x);
        h.run(96000); // Mix has settled at 100
        // A float smoother settles within a few 1e-5 of its target.
        EXPECT_NEAR(h.out(0), c.out * y, 1e-4f * c.out * y) << "Combs " << c.combs;
        EXPECT_NEAR(h.out(1), c.left * y, 1e-4f * c.left * y) << "Combs " << c.combs;
        EXPECT_NEAR(h.out(2), c.right * y, 1e-4f * c.right * y) << "Combs " << c.combs;
    }
}

// Combs 1: L and R carry comb 0 unscaled and Out equals them, with feedback too.
TEST(FaustComb, OneCombSoundsOnBothSides) {
    ModuleHarness h("faust/Comb");
    h.knob(combs, 1);
    for (int n = 0; n < 20000; ++n) {
        h.input(0, std::sin(0.05f * static_cast<float>(n)));
        h.tick();
        ASSERT_EQ(h.out(1), h.out(0)) << n;
        ASSERT_EQ(h.out(2), h.out(0)) << n;
    }
}

TEST(FaustComb, MixZeroPassesTheInputUnchanged) {
    ModuleHarness h("faust/Comb");
    h.knob(mix, 0);
    for (int n = 0; n < 5000; ++n) {
        const float x = 3.0f * std::sin(0.01f * static_cast<float>(n));
        h.input(0, x);
        h.tick();
        for (std::size_t o = 0; o < 3; ++o)
            ASSERT_EQ(h.out(o), x) << "output " << o << " at " << n;
    }
}

TEST(FaustNotch, DepthSplitsTheInputBetweenOutAndBand) {
    for (float depth : {0.0f, 30.0f, 100.0f}) {
        ModuleHarness h("faust/Notch");
        h.knob(2, depth);
        for (int n = 0; n < 5000; ++n) {
            const float x = std::sin(0.13f * static_cast<float>(n));
            h.input(0, x);
            h.tick();
            ASSERT_NEAR(h.out(0) + h.out(1), x, 1e-6f) << "Depth " << depth << " at " << n;
            if (depth == 0.0f) {
                ASSERT_EQ(h.out(0), x) << n;
                ASSERT_EQ(h.out(1), 0.0f) << n;
            }
        }
    }
}

// At the notch's centre the band part equals the input, so the Band output
// shows the smoothed Depth: Band = depth * In.
TEST(FaustNotch, DepthGlidesSampleBySample) {
    struct Case {
        float from, to;
    } cases[] = {{100, 0}, {0, 100}, {100, 40}};
    const float gain = 44.1f / 48000.0f;
    const double w = 2.0 * std::numbers::pi * 1000.0 / 48000.0; // at the centre, 1000 Hz
    for (const Case& c : cases) {
        ModuleHarness h("faust/Notch");
        h.knob(2, c.from);
        int n = 0;
        auto x = [&] { return static_cast<float>(std::sin(w * n)); };
        for (; n < 96000; ++n) {
            h.input(0, x());
            h.tick();
        }
        h.knob(2, c.to);
        for (int t = 1; t <= 4000; ++t, ++n) {
            h.input(0, x());
            h.tick();
            if (std::fabs(x()) < 0.5f)
                continue;
            const double depth = h.out(1) / x();
            const double want = (c.to + (c.from - c.to) * std::pow(1.0 - gain, t)) / 100.0;
            ASSERT_NEAR(depth, want, 2e-3) << c.from << " -> " << c.to << " after " << t;
        }
    }
}

// The second section runs whether Steep is on or not, so switching Steep on
// sounds exactly like a module that had it on all along.
TEST(FaustNotch, SwitchingSteepKeepsTheSecondSectionRunning) {
    ModuleHarness switched("faust/Notch");
    ModuleHarness steep("faust/Notch");
    steep.knob(3, 1);
    for (int n = 0; n < 8000; ++n) {
        if (n == 3000)
            switched.knob(3, 1);
        const float x = std::sin(0.11f * static_cast<float>(n)) + 0.5f * std::sin(0.7f * n);
        switched.input(0, x);
        steep.input(0, x);
        switched.tick();
        steep.tick();
        if (n >= 3000) {
            ASSERT_EQ(switched.out(0), steep.out(0)) << n;
            ASSERT_EQ(switched.out(1), steep.out(1)) << n;
        } else if (n > 100) {
            ASSERT_NE(switched.out(0), steep.out(0)) << n;
        }
    }
}

// After reset a module plays exactly like a fresh one with the same knobs.
TEST(FaustKinds, ResetPlaysLikeAFreshModule) {
    auto signal = [](int n) { return std::sin(0.037f * n) + 0.3f * std::sin(0.41f * n); };
    for (std::string_view kind : all_kinds) {
        ModuleHarness used(kind);
        ModuleHarness fresh(kind);
        for (ModuleHarness* h : {&used, &fresh})
            for (std::size_t k = 0; k < h->spec().params.size(); ++k) {
                const spec::ParamSpec& p = h->spec().params[k];
                h->knob(k, p.min + 0.3f * (p.max - p.min));
            }
        for (int n = 0; n < 20000; ++n) {
            used.input(0, signal(n + 123));
            used.tick();
        }
        used.module().reset();
        for (int n = 0; n < 20000; ++n) {
            used.input(0, signal(n));
            fresh.input(0, signal(n));
            used.tick();
            fresh.tick();
            for (std::size_t o = 0; o < used.spec().outputs.size(); ++o)
                ASSERT_EQ(used.out(o), fresh.out(o)) << kind << " output " << o << " at " << n;
        }
    }
}

// A knob value that is not finite is ignored: the module plays on as before.
TEST(FaustKinds, KnobValuesThatAreNotFiniteAreIgnored) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (std::string_view kind : all_kinds) {
        ModuleHarness hit(kind);
        ModuleHarness clean(kind);
        for (int n = 0; n < 6000; ++n) {
            if (n == 1000)
                for (std::size_t k = 0; k < hit.spec().params.size(); ++k)
                    for (float v : bad)
                        hit.module().set_param(k, v);
            const float x = std::sin(0.05f * static_cast<float>(n));
            hit.input(0, x);
            clean.input(0, x);
            hit.tick();
            clean.tick();
            for (std::size_t o = 0; o < hit.spec().outputs.size(); ++o)
                ASSERT_EQ(hit.out(o), clean.out(o)) << kind << " output " << o << " at " << n;
        }
    }
}

// Knobs far outside their ranges, extreme inputs and any sample rate: the
// delay reads stay inside their lines and finite inputs give finite outputs.
TEST(FaustKinds, ExtremeSettingsStayFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float rate;
        float knob_value; // every knob
        float pitch_volts;
    } cases[] = {
        {48000, 1e9f, 0}, {48000, -1e9f, 0},   {48000, 0, 0},      {48000, 1e-30f, 0},
        {48000, 1, 1e9f}, {48000, 1, -1e9f},   {48000, 1, inf},    {48000, 1, nan},
        {nan, 1, 0},      {0, 1, 0},           {-1, 1, 0},         {1e12f, 1, 0},
        {22050, 200, 3},  {192000, 20000, -3}, {384000, 5000, 10}, {1, 1, 0},
    };
    for (std::string_view kind : all_kinds) {
        for (const Case& c : cases) {
            ModuleHarness h(kind, c.rate);
            ASSERT_TRUE(h.made()) << kind;
            for (std::size_t k = 0; k < h.spec().params.size(); ++k)
                h.knob(k, c.knob_value);
            for (std::size_t i = 1; i < h.spec().inputs.size(); ++i)
                h.input(i, c.pitch_volts);
            bool finite = true;
            for (int n = 0; n < 40000; ++n) {
                h.input(0, std::sin(0.02f * static_cast<float>(n)));
                h.tick();
                for (std::size_t o = 0; o < h.spec().outputs.size(); ++o)
                    finite = finite && std::isfinite(h.out(o));
            }
            EXPECT_TRUE(finite) << kind << " at " << c.rate << " Hz, knobs " << c.knob_value
                                << ", V/Oct and FM " << c.pitch_volts;
        }
    }
}
