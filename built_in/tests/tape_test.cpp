/*
 * Tests a stereo echo by feeding it known signals and checking when, how loudly and how exactly
 * they return. One helper strips the effect down to a single clean repeat, which makes delay and
 * level measurable. The remaining tests stress the feedback loop, compare two instances and check
 * the dry path. Inputs are set before each tick, which yields the outputs for that same sample.
 */
#include "built_in/tape.hpp"

#include "harness.hpp"
#include "measure.hpp"

#include <cmath>
#include <numbers>

namespace {

using built_in_test::Made;
using tape::Tape;

enum { time_knob, heads, feedback, wow, flutter, drive, tone, mix };

constexpr double pi = std::numbers::pi;

// Time and heads keep their defaults, so the 0.3 s expected of the echo rests on those.
void plain_echo(Made<Tape>& m) {
    m.set(feedback, 0);
    m.set(wow, 0);
    m.set(flutter, 0);
    m.set(drive, 0);
    m.set(tone, 1);
    m.set(mix, 1);
    m.reset();
}

TEST(Tape, ABurstComesBackOnceAfterTheTime) {
    Made<Tape> m(48000);
    plain_echo(m);
    const int burst = 960; // 20 ms of 1 kHz at 0.5 V
    std::vector<float> x, y;
    for (int i = 0; i < 48000; ++i) {
        m.in()[0] = i < burst ? 0.5f * float(std::sin(2 * pi * 1000 * i / 48000)) : 0.0f;
        x.push_back(m.in()[0]);
        y.push_back(m.tick()[0]);
    }
    // Where the echo lines up with the burst best.
    int best = 0;
    double best_sum = -1;
    // Tries each lag around the expected 14400 samples and keeps the one with the largest product
    // sum. A lag off by one 1 kHz period, 48 samples, overlaps only 912 of the 960 burst samples
    // and so scores lower.
    for (int lag = 14000; lag < 15000; ++lag) {
        double sum = 0;
        for (int i = 0; i < burst; ++i)
            sum += double(x[std::size_t(i)]) * y[std::size_t(i + lag)];
        if (sum > best_sum)
            best_sum = sum, best = lag;
    }
    EXPECT_NEAR(best, 0.3 * 48000, 2);
    // The outer 100 samples at each end are skipped, so the burst's onset and cutoff do not count
    // towards the level.
    float peak = 0;
    for (int i = best + 100; i < best + burst - 100; ++i)
        peak = std::max(peak, std::fabs(y[std::size_t(i)]));
    EXPECT_NEAR(peak, 0.5, 0.5 * 0.03);
    // Nothing before it but the dry burst, nothing after it.
    float rest = 0;
    // Starts 200 samples after the dry burst. With the echo at 14400, samples 14200 to 17360 are
    // left out as well, which gives its tail 2000 samples to fade.
    for (std::size_t i = burst + 200; i < y.size(); ++i)
        if (i < std::size_t(best) - 200 || i > std::size_t(best + burst + 2000))
            rest = std::max(rest, std::fabs(y[i]));
    EXPECT_LT(rest, 0.01f);
}

TEST(Tape, FeedbackAboveOneStaysBounded) {
    Made<Tape> m(48000);
    m.set(feedback, 1.1f);
    m.set(mix, 1);
    m.reset();
    float worst = 0;
    // Ten seconds hold about 33 passes of a 0.3 s echo. As 1.1 to the 33rd is about 23, a loop
    // without limiting would go far past the bound of 10.
    for (int i = 0; i < 48000 * 10; ++i) {
        m.in()[0] = 5 * float(std::sin(2 * pi * 200 * i / 48000));
        for (float v : m.tick())
            worst = std::max(worst, std::fabs(v));
    }
    EXPECT_LT(worst, 10.0f);
    // The output must also exceed the input's own peak of 5, so a muted echo cannot pass.
    EXPECT_GT(worst, 5.0f);
}

TEST(Tape, TwoInstancesWobbleAlike) {
    Made<Tape> a(44100), b(44100);
    for (Made<Tape>* m : {&a, &b}) {
        m->set(wow, 1);
        m->set(flutter, 1);
    }
    for (int i = 0; i < 44100 * 3; ++i) {
        a.in()[0] = b.in()[0] = float(std::sin(2 * pi * 300 * i / 44100));
        // Exact equality over 3 s at full wow and flutter: a wobble seeded differently in each
        // instance would fail here.
        ASSERT_EQ(a.tick(), b.tick()) << i;
    }
}

TEST(Tape, MixZeroGivesTheInputs) {
    Made<Tape> m(48000);
    m.set(mix, 0);
    m.connect({1, 1});
    // One second outlasts the 0.3 s echo, so repeats leaking into the output would show up.
    for (int i = 0; i < 48000; ++i) {
        m.in()[0] = float(i % 9);
        m.in()[1] = -float(i % 4);
        const auto& y = m.tick();
        ASSERT_EQ(y[0], m.in()[0]);
        ASSERT_EQ(y[1], m.in()[1]);
    }
}

TEST(Tape, FeedsLeftToBothSidesWhenRIsOpen) {
    built_in_test::feeds_left_to_both<Tape>(0, 1);
}

TEST(Tape, SurvivesNoiseAtEveryRateAndCorner) {
    // The dry input passes unlimited; the echo stays below 10.
    built_in_test::survives_noise<Tape>(100.0f);
}

TEST(Tape, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<Tape>();
}

} // namespace
