/*
 * Times the rise and fall of the Function envelope by counting samples at 48 kHz, and checks its
 * end-of-rise and end-of-cycle gates, retriggering, cycling, shape and input following. Each test
 * works on its own instance and steps it with tick. With the default knobs a rise takes 4800
 * samples and a fall 24000, and several tests build on those two numbers.
 */
#include "built_in/function.hpp"

#include "harness.hpp"

#include <cmath>

namespace {

using built_in_test::Made;
using function::Function;

enum { trig, in, cycle_in };
enum { out, eor, eoc };
enum { rise, fall, shape, cycle, level };

TEST(Function, TriggerRisesFallsAndEndsTheCycle) {
    Made<Function> f(48000);
    f.in()[trig] = 10;
    // The trigger is taken in this tick, so s in the loop counts samples since the trigger.
    f.tick(); // sample 0
    f.in()[trig] = 0;
    int top = -1, eor_first = -1, eor_last = -1, eoc_first = -1, eoc_count = 0;
    for (int s = 1; s < 48000; ++s) {
        const auto& o = f.tick();
        if (top < 0 && o[out] >= 10.0f)
            top = s;
        if (o[eor] == 10.0f) {
            if (eor_first < 0)
                eor_first = s;
            eor_last = s;
        }
        if (o[eoc] == 10.0f) {
            if (eoc_first < 0)
                eoc_first = s;
            ++eoc_count;
        }
    }
    EXPECT_NEAR(top, 4800, 1);
    EXPECT_NEAR(eor_first, 4800, 1);
    EXPECT_NEAR(eoc_first, 4800 + 24000, 1);
    // EOR is high throughout the fall and drops in the very sample in which EOC starts.
    EXPECT_EQ(eor_last + 1, eoc_first);
    // 96 samples are a pulse of 2 ms.
    EXPECT_EQ(eoc_count, 96);
    EXPECT_EQ(f.out()[out], 0.0f);
}

TEST(Function, TrigNeedsToFallBelowHalfAVoltBeforeItTriggersAgain) {
    Made<Function> f(48000);
    f.in()[trig] = 1.0f;
    f.tick();
    for (int s = 0; s < 30000; ++s) // a whole cycle; 0.8 V still counts as high
        f.in()[trig] = 0.8f, f.tick();
    f.in()[trig] = 1.0f;
    f.tick();
    // The return to 1 V came from 0.8 V, so no new cycle may have begun.
    EXPECT_EQ(f.tick()[out], 0.0f);
    f.in()[trig] = 0.4f;
    f.tick();
    f.in()[trig] = 1.0f;
    EXPECT_GT(f.tick()[out], 0.0f);
}

TEST(Function, CyclesWithThePeriodOfRiseAndFall) {
    Made<Function> f(48000);
    f.set(cycle, 1);
    std::vector<int> ends;
    float previous = 0;
    for (int s = 0; s < 48000 * 3; ++s) {
        const float e = f.tick()[eoc];
        // Takes the first sample of each pulse, as EOC stays high for many samples.
        if (e == 10.0f && previous == 0.0f)
            ends.push_back(s);
        previous = e;
    }
    // Without enough pulses the loop below would compare nothing and pass.
    ASSERT_GE(ends.size(), 3u);
    for (std::size_t i = 1; i < ends.size(); ++i)
        EXPECT_NEAR(ends[i] - ends[i - 1], 28800, 1);
}

TEST(Function, ShapeBendsTheRise) {
    Made<Function> f(48000);
    f.set(shape, 1);
    f.in()[trig] = 10;
    f.tick();
    f.in()[trig] = 0;
    // These 2399 ticks and the one in the check reach sample 2400, half of the 4800-sample rise.
    // Shape 1 gives about 0.76 V there, where a straight rise would give 5 V.
    for (int s = 1; s < 2400; ++s)
        f.tick();
    // Half the rise time is 0.5 of the linear value.
    EXPECT_NEAR(f.tick()[out], 10 * std::expm1(2.5) / std::expm1(5.0), 1e-3);
}

TEST(Function, FollowsInBetweenTriggersWhateverTheShape) {
    for (float s : {-1.0f, 0.0f, 0.7f}) {
        Made<Function> f(48000);
        f.set(shape, s);
        f.set(level, 5);
        f.in()[in] = -4;
        for (int n = 0; n < 48000; ++n)
            f.tick();
        // Level scales the followed input by 5 / 10, so -4 V comes out as -2 V.
        EXPECT_NEAR(f.out()[out], 5 * -4 / 10.0, 1e-4) << "shape " << s;
        EXPECT_EQ(f.out()[eor], 0.0f);
    }
}

TEST(Function, InAtTheTopRisesAndStays) {
    for (float c : {0.0f, 1.0f}) {
        Made<Function> f(48000);
        f.set(cycle, c);
        f.in()[in] = 12;
        f.in()[trig] = 10;
        float eor_seen = 0, eoc_seen = 0;
        for (int n = 0; n < 48000; ++n) {
            const auto& o = f.tick();
            // The running maximum catches even a one-sample pulse at any point of the second.
            eor_seen = std::max(eor_seen, o[eor]);
            eoc_seen = std::max(eoc_seen, o[eoc]);
        }
        EXPECT_EQ(f.out()[out], 10.0f);
        EXPECT_EQ(eor_seen, 0.0f);
        EXPECT_EQ(eoc_seen, 0.0f);
    }
}

TEST(Function, ShortStagesAtALowRateMakeAtMostFourStepsPerSample) {
    // Ten whole cycles would fit in one sample; each sample ends after a
    // rise, a fall and the next rise, at the top.
    Made<Function> f(100);
    f.set(rise, 0.001f);
    f.set(fall, 0.001f);
    f.set(cycle, 1);
    for (int n = 0; n < 100; ++n) {
        const auto& o = f.tick();
        EXPECT_EQ(o[out], 10.0f);
        EXPECT_EQ(o[eor], 10.0f);
        EXPECT_EQ(o[eoc], 10.0f);
    }
}

TEST(Function, IgnoresNonFiniteKnobsAndClampsTheRest) {
    Made<Function> f(48000);
    // The peak is still expected near 4800 below, so the NaN must have left the default rise in
    // place.
    f.set(rise, NAN);
    f.set(level, 50);
    f.in()[trig] = 10;
    int top = -1;
    for (int s = 0; s < 6000 && top < 0; ++s)
        if (f.tick()[out] >= 10.0f)
            top = s;
    EXPECT_NEAR(top, 4800, 1);
    // A level of 50 taken as it stands would exceed 10 V here, just past the peak.
    for (int s = 0; s < 1000; ++s)
        EXPECT_LE(f.tick()[out], 10.0f);
}

// The bound of 10 V covers the gates as well as the envelope, since the harness takes the peak
// over all outputs.
TEST(Function, SurvivesNoiseAtEveryRateAndCorner) {
    built_in_test::survives_noise<Function>(10.0f);
}

TEST(Function, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<Function>();
}

} // namespace
