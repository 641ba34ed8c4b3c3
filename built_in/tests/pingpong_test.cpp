/*
 * Checks the ping-pong delay module against the Faust-compiled oracle and against behaviour worked
 * out by hand. The oracle test feeds both the same random knobs and noise and bounds the largest
 * difference. The others look at one property each, such as the dry path, the alternation of
 * echoes, or recovery from NaN. Tests that measure levels first run the module until its smoothed
 * knobs have settled.
 */
#include "built_in/pingpong.hpp"

#include "harness.hpp"
#include "oracle/oracle.hpp"

#include <cmath>
#include <random>

namespace {

using built_in_test::Made;
using pingpong::PingPong;

// Knob indices in the order of the spec's params, from time_knob = 0 to stereo = 6. The oracle's
// set takes the same numbers.
enum { time_knob, feedback, tone, low_cut, width, mix, stereo };

TEST(PingPong, SpecComesFromTheDspThroughTheAdapter) {
    const auto spec = PingPong::spec();
    EXPECT_EQ(spec.full_name(), "native/Kelvane/PingPong");
    EXPECT_EQ(spec.category_key, "fx");
    EXPECT_EQ(spec.inputs, (std::vector<std::string>{"L", "R"}));
    EXPECT_EQ(spec.outputs, (std::vector<std::string>{"L", "R"}));
    EXPECT_EQ(spec.source_hash, "c31ae0fe7581ddf2");
    // The loop below indexes seven params, so a shorter list has to stop the test here.
    ASSERT_EQ(spec.params.size(), 7u);
    using kelvane_module::Scaling;
    const char* names[] = {"Time", "Feedback", "Tone", "Low Cut", "Width", "Mix", "Stereo"};
    const Scaling scalings[] = {Scaling::exp, Scaling::lin, Scaling::exp,        Scaling::exp,
                                Scaling::lin, Scaling::lin, Scaling::enumeration};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(spec.params[i].name, names[i]);
        EXPECT_EQ(spec.params[i].scaling, scalings[i]) << names[i];
    }
    EXPECT_EQ(spec.params[0].unit_text, "ms");
    EXPECT_EQ(spec.params[0].default_value, 375);
}

TEST(PingPong, MatchesTheFaustCompilersOracle) {
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        Made<PingPong> module{float(rate)};
        module.connect({1, 1});
        oracle::PingPong faust(rate);
        // A fixed seed for each rate makes a failure repeatable.
        std::minstd_rand random(static_cast<std::uint32_t>(rate));
        std::uniform_real_distribution<float> volts(-5.0f, 5.0f), unit(0.0f, 1.0f);
        const auto spec = PingPong::spec();
        double worst = 0;
        for (int i = 0; i < rate * 4; ++i) {
            // Knobs jump at sample 0 and every half second after it, which gives eight settings in
            // the four seconds. The smoothing after each jump is compared too, not just the
            // settled sound.
            if (i % (rate / 2) == 0)
                for (int k = 0; k < 7; ++k) {
                    const auto& p = spec.params[std::size_t(k)];
                    float v = p.min + (p.max - p.min) * unit(random);
                    // Stereo is an enumeration, so its random value is rounded to a whole choice:
                    // 0.7 becomes 1.
                    if (k == stereo)
                        v = std::round(v);
                    module.set(std::uint32_t(k), v);
                    faust.set(k, v);
                }
            const float in[2] = {volts(random), volts(random)};
            float expected[2];
            faust.tick(in, expected);
            module.in()[0] = in[0];
            module.in()[1] = in[1];
            const auto& got = module.tick();
            // Keeps the largest difference over both channels and all samples, so one bad sample
            // is enough to fail.
            for (int c = 0; c < 2; ++c)
                worst = std::max(worst, double(std::fabs(got[std::size_t(c)] - expected[c])));
        }
        EXPECT_LE(worst, 1e-4);
    }
}

TEST(PingPong, MixZeroPassesTheInputsOnceSettled) {
    Made<PingPong> m(48000);
    m.connect({1, 1});
    m.set(mix, 0);
    std::minstd_rand random(1);
    std::uniform_real_distribution<float> volts(-5.0f, 5.0f);
    for (int i = 0; i < 96000; ++i) {
        m.in()[0] = volts(random);
        m.in()[1] = volts(random);
        const auto& y = m.tick();
        // The first second is left out because Mix is still gliding to 0 and some of the wet
        // signal remains.
        if (i > 48000) {
            ASSERT_NEAR(y[0], m.in()[0], 1e-5f);
            ASSERT_NEAR(y[1], m.in()[1], 1e-5f);
        }
    }
}

TEST(PingPong, InMonoAnImpulseOnRPingsFromLeftToRight) {
    Made<PingPong> m(48000);
    // R is connected on purpose: an open R would be fed from the left, and the impulse is to
    // arrive on R alone.
    m.connect({1, 1});
    m.set(mix, 100);
    m.set(time_knob, 100);          // 4800 samples
    for (int i = 0; i < 48000; ++i) // the smoothers settle
        m.tick();
    std::vector<float> l, r;
    for (int i = 0; i < 4 * 4800 + 100; ++i) {
        // The impulse goes in at i = 0, so an index into l or r is the delay in samples.
        m.in()[1] = i == 0 ? 1.0f : 0.0f;
        const auto& y = m.tick();
        l.push_back(y[0]);
        r.push_back(y[1]);
    }
    // The delay settles within a sample of the time in single precision, so
    // an impulse comes out spread over two samples.
    auto peak = [](const std::vector<float>& x, int around) {
        float p = 0;
        // Adds up the seven samples around the expected place, so an impulse split into 0.3 and
        // 0.2 still counts as 0.5.
        for (int i = around - 3; i <= around + 3; ++i)
            p += std::fabs(x[std::size_t(i)]);
        return p;
    };
    // The mono sum halves an impulse present on one side only, hence 0.5 for the first echo. Later
    // echoes swap sides every 4800 samples and shrink with the feedback, which is left at its
    // default, so their limits are loose.
    EXPECT_NEAR(peak(l, 4800), 0.5f, 1e-3f);
    EXPECT_LT(peak(r, 4800), 1e-3f);
    EXPECT_GT(peak(r, 9600), 0.05f);
    EXPECT_LT(peak(l, 9600), 1e-3f);
    EXPECT_GT(peak(l, 14400), 0.01f);
    EXPECT_LT(peak(r, 14400), peak(l, 14400) / 10);
}

TEST(PingPong, ToneAboveNyquistStaysStable) {
    for (float rate : {22050.0f, 32000.0f}) {
        Made<PingPong> m(rate);
        // 18000 Hz lies above half of both rates, 11025 and 16000 Hz, where an unlimited filter
        // coefficient could make the loop blow up.
        m.set(tone, 18000);
        m.set(low_cut, 2000);
        m.set(feedback, 110);
        std::minstd_rand random(2);
        std::uniform_real_distribution<float> volts(-5.0f, 5.0f);
        for (int i = 0; i < int(rate) * 3; ++i) {
            m.in()[0] = volts(random);
            for (float v : m.tick())
                ASSERT_TRUE(std::isfinite(v)) << rate << " at " << i;
        }
    }
}

TEST(PingPong, NonFiniteKnobsAndInputsLeaveNoTrace) {
    Made<PingPong> m(48000);
    m.set(time_knob, NAN);
    m.set(feedback, INFINITY);
    // The bad sample lasts for one tick. Anything it left in the delay line or a filter would keep
    // coming round during the two seconds of silence.
    m.in()[0] = NAN;
    m.tick();
    m.in()[0] = 0;
    for (int i = 0; i < 96000; ++i)
        for (float v : m.tick())
            ASSERT_TRUE(std::isfinite(v));
    // Exactly 0, not just small: finite leftovers would fail here although they pass the loop.
    EXPECT_EQ(m.out()[0], 0.0f);
}

TEST(PingPong, FeedsLeftToBothSidesWhenRIsOpen) {
    built_in_test::feeds_left_to_both<PingPong>(0, 1);
}

// The limit of 110 is that 10 plus noise of up to 100 V.
TEST(PingPong, SurvivesNoiseAtEveryRateAndCorner) {
    // A line holds at most its fed-back 10 plus the input.
    built_in_test::survives_noise<PingPong>(110.0f);
}

TEST(PingPong, TakesParamsFromAnotherThread) {
    built_in_test::takes_params_from_another_thread<PingPong>();
}

} // namespace
