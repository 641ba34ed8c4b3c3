// Segment timing of the legacy envelopes, measured on the rendered "Env" output.

#include "modules/common/time_law.hpp"
#include "modules/ctl_rig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using ctl_test::Rig;
using rovivev::modules::common::knob_samples;

namespace {

// The rig and the expected counts both use this rate, so they must change together. The render
// length in the first test is a literal and does not follow it.
constexpr float rate = 48000.0f;

// Milestones of one rendered envelope that rises to a peak, may stay there and
// then falls. Indices count from the trigger sample (index 0).
struct Shape {
    double rise = 0; // samples until the peak is first reached, the trigger sample included
    double top = 0;  // further samples at the peak
    // A drop straight from the peak to 1% or less counts as 1, which is what the EnvH case
    // expects.
    double fall = 0; // samples from the first falling sample until 1% of the peak is left
    float peak = 0;
};

// Needs a non-empty render, because the peak is dereferenced unchecked. For {0.5, 1, 1, 0.5, 0}
// the first maximum is at index 1 and the first lower sample at index 3, and the 1% level is
// reached at index 4. That gives rise 2, top 1 and fall 2.
Shape measure(const std::vector<float>& env) {
    Shape s;
    const auto peak_at = std::max_element(env.begin(), env.end());
    s.peak = *peak_at;
    const std::size_t k_peak = static_cast<std::size_t>(peak_at - env.begin());
    std::size_t k0 = k_peak;
    // The plateau has to repeat the maximum exactly, since the slightest dip ends the top and
    // starts the fall.
    while (k0 < env.size() && env[k0] >= s.peak)
        ++k0;
    std::size_t k1 = k0;
    // The 1% threshold gives curved falls that only approach zero a definite end. A linear fall
    // crosses it after 99% of its time, so the linear cases expect 0.99 times the knob's samples.
    // If the render ends first, the index stops at its size.
    while (k1 < env.size() && env[k1] > 0.01f * s.peak)
        ++k1;
    s.rise = static_cast<double>(k_peak + 1);
    s.top = static_cast<double>(k0 - k_peak - 1);
    s.fall = static_cast<double>(k1 - k0 + 1);
    return s;
}

// Knobs and inputs are pairs of index and value. The gate input's index differs between kinds: it
// is 1 for EnvADSR and 0 in the other cases.
struct TimingCase {
    const char* what;
    const char* kind;
    std::vector<std::pair<std::size_t, float>> knobs;
    std::size_t gate_in;
    std::size_t gate_samples; // how long the gate is held; 0: a one-sample trigger
    double rise, top, fall;   // expected sample counts; NAN: not checked
    // The default lets cases without modulation leave the list out.
    std::vector<std::pair<std::size_t, float>> inputs = {}; // held modulation inputs
};

// A segment ends on a whole sample, so a fractional time is rounded up: 24.3 samples count as 25.
double n(float v) {
    return std::ceil(knob_samples(v, rate));
}

} // namespace

TEST(LegacyEnvelopes, SegmentTimesShowOnTheOutput) {
    // Must equal the 20000 written as the gate length in the held cases. With the top held until
    // the gate ends, the attack uses up its first samples, so the top lasts the gate minus the
    // attack.
    const double gate = 20000;
    // Knobs that a case does not list keep the rig's defaults. In the two modulated cases the time
    // knob stands at 0 and the held input must move it to 32: 0.0625 with its amount knob at 127,
    // or 0.125 with the amount at 64. Without the modulation n(0) would be measured instead of
    // n(32).
    const TimingCase cases[] = {
        {"EnvADSR linear attack",
         "EnvADSR",
         {{0, 3}, {1, 32}, {3, 127}},
         1,
         20000,
         n(32),
         NAN,
         NAN},
        {"EnvADSR fast-start attack",
         "EnvADSR",
         {{0, 0}, {1, 32}, {3, 127}},
         1,
         20000,
         n(32),
         NAN,
         NAN},
        {"EnvADSR slow-start attack",
         "EnvADSR",
         {{0, 2}, {1, 32}, {3, 127}},
         1,
         20000,
         n(32),
         NAN,
         NAN},
        {"EnvADSR release",
         "EnvADSR",
         {{1, 0}, {3, 127}, {4, 32}},
         1,
         20000,
         NAN,
         gate - n(0),
         n(32)},
        {"EnvADSR decay to zero sustain",
         "EnvADSR",
         {{1, 0}, {2, 40}, {3, 0}},
         1,
         20000,
         n(0),
         0,
         n(40)},
        {"EnvADR trigger mode", "EnvADR", {{1, 14}, {3, 32}, {4, 0}}, 0, 0, n(14), 0, n(32)},
        {"EnvADR held top",
         "EnvADR",
         {{1, 14}, {3, 32}, {7, 1}},
         0,
         20000,
         n(14),
         gate - n(14),
         n(32)},
        {"EnvADR linear fall",
         "EnvADR",
         {{0, 3}, {1, 14}, {3, 32}, {4, 0}},
         0,
         0,
         n(14),
         0,
         std::ceil(0.99 * knob_samples(32, rate))},
        {"EnvAHD", "EnvAHD", {{1, 14}, {2, 32}, {4, 40}}, 0, 0, n(14), n(32), n(40)},
        {"EnvAHD linear",
         "EnvAHD",
         {{0, 3}, {1, 14}, {2, 32}, {4, 40}},
         0,
         0,
         n(14),
         n(32),
         std::ceil(0.99 * knob_samples(40, rate))},
        {"ModAHD", "ModAHD", {{0, 14}, {1, 32}, {2, 40}}, 0, 0, n(14), n(32), n(40)},
        {"ModADSR", "ModADSR", {{0, 14}, {2, 127}, {3, 40}}, 0, 20000, n(14), NAN, n(40)},
        {"EnvADR gate mode without DcyRel",
         "EnvADR",
         {{1, 14}, {3, 32}},
         0,
         20000,
         n(14),
         0,
         n(32)},
        {"ModAHD attack moved by its input",
         "ModAHD",
         {{0, 0}, {1, 0}, {2, 14}, {3, 127}},
         0,
         0,
         n(32),
         n(0),
         n(14),
         {{1, 0.0625f}}},
        {"ModADSR release moved by its input",
         "ModADSR",
         {{0, 0}, {2, 127}, {3, 0}, {7, 64}},
         0,
         20000,
         n(0),
         NAN,
         n(32),
         {{4, 0.125f}}},
        {"EnvD", "EnvD", {{0, 40}}, 0, 0, 1, 0, n(40)},
        {"EnvD with Trig held", "EnvD", {{0, 40}}, 0, 20000, 1, 0, n(40)},
        {"EnvH",
         "EnvH",
         {{0, 32}},
         0,
         0,
         1,
         std::floor(rovivev::modules::common::legacy_time(32) * rate) - 1,
         1},
        {"EnvMulti runs through with SusPlac 3",
         "EnvMulti",
         {{0, 127}, {1, 127}, {2, 127}, {3, 0}, {4, 14}, {5, 20}, {6, 30}, {7, 40}, {9, 3}},
         0,
         0,
         n(14),
         n(20) + n(30),
         n(40)},
        {"EnvADDSR sustains at Break2",
         "EnvADDSR",
         {{2, 14}, {3, 20}, {4, 127}, {5, 30}, {6, 127}, {7, 40}},
         0,
         20000,
         n(14),
         gate - n(14),
         n(40)},
    };
    for (const auto& c : cases) {
        // A new rig for each case keeps knobs, inputs and envelope state from leaking into the
        // next one.
        Rig r(c.kind, rate);
        for (auto [i, v] : c.knobs)
            r.knob(i, v);
        for (auto [i, v] : c.inputs)
            r.in[i] = v;
        // With the gate still low here, the first sample of the loop is a rising edge. This output
        // is dropped so that index 0 is the trigger sample.
        r.tick(); // idle before the trigger
        std::vector<float> env;
        // The longest gate plus 144000 samples, three seconds at this rate, for the fall to reach
        // 1%.
        const std::size_t total = 20000 + 3 * 48000;
        for (std::size_t k = 0; k < total; ++k) {
            // A gate length of 0 is raised to 1, so the input is high at k = 0 and low from k = 1
            // on.
            r.in[c.gate_in] = k < std::max<std::size_t>(c.gate_samples, 1) ? 0.25f : 0.0f;
            env.push_back(r.tick());
        }
        const Shape s = measure(env);
        EXPECT_NEAR(s.peak, 0.25f, 1e-6f) << c.what;
        // NAN has to be skipped explicitly, because a comparison with it would fail.
        if (!std::isnan(c.rise)) {
            EXPECT_NEAR(s.rise, c.rise, 1) << c.what;
        }
        if (!std::isnan(c.top)) {
            EXPECT_NEAR(s.top, c.top, 1) << c.what;
        }
        if (!std::isnan(c.fall)) {
            EXPECT_NEAR(s.fall, c.fall, 1) << c.what;
        }
    }
}

TEST(LegacyEnvelopes, ShortestTimeStillLastsOneSample) {
    // 0.5 ms is less than a sample at 1 kHz: the attack takes exactly one.
    Rig r("EnvADSR", 1000.0f);
    r.knobs({{0, 3}, {1, 0}, {3, 127}});
    // The gate is already high at the first tick, so that tick is the trigger sample and must
    // reach the full peak.
    r.in[1] = 0.25f;
    EXPECT_NEAR(r.tick(), 0.25f, 1e-6f);
}
