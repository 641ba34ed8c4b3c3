/*
 * Checks the custom kinds sample by sample: each test builds a Probe for a kind, sets knobs and
 * inputs, ticks it and compares outputs with values worked out by hand. A table covers memoryless
 * kinds, where one tick settles the answer; oscillators, filters, envelopes, modulators and the
 * delay keep state, so their tests depend on how many ticks came before and on when an input
 * changes. A few tests call helpers such as blep and cutoff_hz directly. Expected numbers assume
 * the 48 kHz rate in sr, and comparisons are exact where the arithmetic allows it.
 */
#include "modules/custom/filter.hpp"
#include "modules/custom/fx.hpp"
#include "modules/custom/osc.hpp"
#include "modules/probe.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using probe::Case;
using probe::Probe;

namespace {

constexpr float sr = 48000.0f;
const float not_a_number = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(StarterModules, OneSampleTable) {
    // About 0.7071; its square is one half, so the two sides together keep the power of the input.
    const float c = std::cos(3.14159265f / 4); // equal-power centre
    // A row holds a label, the kind, knobs as index and value, the inputs, and the expected
    // outputs. For LevScaler, 0.25 * -2 + 0.5 gives 0; for Overdrive, knob 0.1 plus cv 0.1 triples
    // the input 0.5 to 1.5 before the tanh. Knobs left out of a row stay at their defaults, which
    // is how the Mix8 row reaches seven full inputs plus one half, 7.5.
    const Case cases[] = {
        {"value", "custom/Constant", {{0, 0.25f}}, {}, {0.25f}},
        {"product", "custom/LevMult", {}, {0.5f, -0.5f}, {-0.25f}},
        {"gain plus the retired cv", "custom/LevAmp", {{0, 2}}, {0.5f, 0.0f}, {1.0f}},
        {"default gain 1", "custom/LevAmp", {}, {0.3f}, {0.3f}},
        {"sum and offset", "custom/LevAdd", {{0, 0.5f}}, {0.25f, 0.125f}, {0.875f}},
        {"negates", "custom/Invert", {}, {0.5f}, {-0.5f}},
        {"scale and offset", "custom/LevScaler", {{0, -2}, {1, 0.5f}}, {0.25f}, {0.0f}},
        {"levels", "custom/Mix2", {{0, 0.5f}}, {1.0f, 0.25f}, {0.75f}},
        {"four inputs", "custom/Mix4", {{3, 0}}, {0.1f, 0.2f, 0.3f, 0.4f}, {0.6f}},
        {"eight inputs", "custom/Mix8", {{7, 0.5f}}, {1, 1, 1, 1, 1, 1, 1, 1}, {7.5f}},
        {"centre", "custom/Pan", {}, {1.0f}, {c, c}},
        {"hard left", "custom/Pan", {{0, -1}}, {1.0f}, {1.0f, 0.0f}},
        {"pan is limited", "custom/Pan", {{0, 5}}, {1.0f}, {0.0f, 1.0f}},
        {"mix 0.25", "custom/XFade", {}, {1.0f, 0.0f, 0.25f}, {0.75f}},
        {"mix limited", "custom/XFade", {}, {1.0f, 0.0f, 3.0f}, {0.0f}},
        {"sel 0.5 passes a", "custom/Switch2", {}, {0.1f, 0.2f, 0.5f}, {0.1f}},
        {"sel above 0.5 passes b", "custom/Switch2", {}, {0.1f, 0.2f, 0.51f}, {0.2f}},
        {"drive 0", "custom/Overdrive", {{0, 0}}, {0.5f}, {std::tanh(0.5f)}},
        {"drive with cv", "custom/Overdrive", {{0, 0.1f}}, {0.5f, 0.1f}, {std::tanh(1.5f)}},
        {"negative drive is none", "custom/Overdrive", {{0, -1}}, {0.5f}, {std::tanh(0.5f)}},
        {"clips", "custom/ClipLev", {{0, 0.5f}}, {0.75f}, {0.5f}},
        {"clips below", "custom/ClipLev", {{0, 0.5f}}, {-0.75f}, {-0.5f}},
        {"level raised to 0.0001", "custom/ClipLev", {{0, 0}}, {1.0f}, {0.0001f}},
        {"nearest semitone", "custom/NoteScaler", {}, {0.49f / 12}, {0.0f}},
        {"half rounds away", "custom/NoteScaler", {}, {-1.5f / 12}, {-2.0f / 12}},
    };
    // The loop's c is a case and hides the centre gain of the same name.
    for (const Case& c : cases)
        probe::check(c);
}

TEST(StarterModules, InvertOfZeroIsNegativeZero) {
    Probe p("custom/Invert");
    p.in({0.0f}).tick();
    // Zero and negative zero compare equal, so the sign bit has to be read. Computing 0 - x
    // instead of -x would give positive zero and fail here.
    EXPECT_TRUE(std::signbit(p.out(0)));
}

TEST(StarterModules, KeyboardReadsTheVoice) {
    Probe p("custom/Keyboard");
    struct {
        float note, pitch;
    } notes[] = {{69, 0}, {81, 1}, {57, -1}};
    // Pitch is counted in octaves from note 69, so 81 gives (81 - 69) / 12 = 1. The voice's values
    // live in the context and must be written before the tick that reads them.
    for (auto n : notes) {
        p.ctx().note = n.note;
        p.ctx().gate = 1;
        p.ctx().velocity = 0.5f;
        p.tick();
        EXPECT_EQ(p.out(0), n.pitch);
        EXPECT_EQ(p.out(1), 1.0f);
        EXPECT_EQ(p.out(2), 0.5f);
    }
}

TEST(StarterModules, Out2AddsIntoTheMainPair) {
    Probe a("custom/Out2"), b("custom/Out2");
    EXPECT_EQ(a.module().role(), 1);
    a.in({0.25f, -0.5f}).tick();
    b.in({0.5f, 0.25f}).tick();
    // Starts at zero because write_channels adds to what is there: 0.25 + 0.5 gives 0.75 on the
    // left and -0.5 + 0.25 gives -0.25 on the right. A module that overwrote the frame would leave
    // just b's values.
    std::array<float, 20> frame{};
    a.module().write_channels(frame);
    b.module().write_channels(frame);
    EXPECT_EQ(frame[0], 0.75f);
    EXPECT_EQ(frame[1], -0.25f);
    for (std::size_t i = 2; i < frame.size(); ++i)
        EXPECT_EQ(frame[i], 0.0f);
}

namespace {

// Counts how often a signal crosses from at most 0 to above 0.
int rising_crossings(Probe& p, int samples, std::size_t output = 0) {
    // The first tick only supplies the previous value, so `samples` ticks give one comparison
    // fewer.
    int n = 0;
    float prev = p.tick()[output];
    for (int i = 1; i < samples; ++i) {
        float v = p.tick()[output];
        // Zero counts as low, so a wave that lands exactly on 0 on its way up is counted once, at
        // the next positive sample.
        n += prev <= 0.0f && v > 0.0f;
        prev = v;
    }
    return n;
}

} // namespace

TEST(StarterOscillators, FrequencyFromPitchTuneAndFine) {
    // Pitch and fm add up in octaves around 440 Hz, knob 1 of OscA is in semitones and knob 2 in
    // cents. A pitch of -1 with fm 0.5 is half an octave down: 440 / sqrt(2), about 311 Hz.
    struct {
        std::string_view kind;
        std::vector<std::pair<std::size_t, float>> knobs;
        float pitch, fm;
        int cycles;
    } cases[] = {
        {"custom/OscA", {{0, 2}}, 0, 0, 440},
        {"custom/OscA", {{0, 3}, {1, 12}}, 0, 0, 880},
        {"custom/OscA", {{0, 2}, {2, -1200}}, 0, 0, 220},
        {"custom/OscA", {{0, 2}}, -1, 0.5f, 311},
        {"custom/OscSine", {}, 0, 0, 440},
        {"custom/OscSine", {{0, -12}}, 1, 0, 440},
        {"custom/OscSine", {}, 0, -2, 110},
    };
    for (const auto& c : cases) {
        Probe p(c.kind);
        p.knobs({}).in({c.pitch, c.fm});
        for (auto [i, v] : c.knobs)
            p.knob(i, v);
        // Over one second the number of crossings is the frequency in Hz; the tolerance of 1
        // allows for a crossing that falls at either end.
        EXPECT_NEAR(rising_crossings(p, static_cast<int>(sr)), c.cycles, 1) << c.kind;
    }
}

TEST(StarterOscillators, ShapesAfterTheFirstStep) {
    // The phase step per sample, about 0.00917. The phase moves before the output is taken, so the
    // first sample is at phase d and not at 0. The triangle, for example, starts at 4 * 0.49083 -
    // 1, about 0.9633.
    const float d = 440.0f / sr;
    struct {
        float shape;
        float expect;
    } cases[] = {
        {0, 2 * d - 1 - rovivev::modules::custom::osc::blep(d, d)},
        {2, 4 * std::fabs(d - 0.5f) - 1},
        {3, std::sin(6.2831853f * d)},
        {7, std::sin(6.2831853f * d)},
    };
    // Shape 7 lies past the last one and must sound like shape 3, the sine.
    for (auto c : cases) {
        Probe p("custom/OscA");
        p.module().set_param(0, c.shape);
        EXPECT_NEAR(p.tick()[0], c.expect, 1e-5) << c.shape;
    }
    Probe sine("custom/OscSine");
    EXPECT_NEAR(sine.tick()[0], std::sin(6.2831853f * d), 1e-5);
}

TEST(StarterOscillators, BlepCorrectsOnlyNearTheStep) {
    const float d = 0.1f;
    // Within one step after the jump the correction is 2x - x * x - 1 with x = t / d, so it is -1
    // at the jump itself and -0.25 half a step later. In the last step before the wrap it is x * x
    // + 2x + 1 with x = (t - 1) / d, which for 0.95 is x = -0.5 and gives 0.25. Elsewhere it is
    // exactly 0.
    EXPECT_FLOAT_EQ(rovivev::modules::custom::osc::blep(0.0f, d), -1.0f);
    EXPECT_NEAR(rovivev::modules::custom::osc::blep(0.05f, d), 2 * 0.5f - 0.25f - 1, 1e-6);
    EXPECT_EQ(rovivev::modules::custom::osc::blep(0.5f, d), 0.0f);
    EXPECT_NEAR(rovivev::modules::custom::osc::blep(0.95f, d), 0.25f - 1 + 1, 1e-6);
}

TEST(StarterOscillators, AboveHalfTheRateRunsAtHalfTheRate) {
    Probe p("custom/OscA");
    // Ten octaves above 440 Hz is 450560 Hz, which is held to 24 kHz, a phase step of 0.5. The
    // triangle has its two extremes at phases 0.5 and 0, so the output alternates between them.
    p.knob(0, 2).in({10.0f}); // asks for 450 kHz
    float a = p.tick()[0], b = p.tick()[0], c = p.tick()[0];
    EXPECT_FLOAT_EQ(a, -1.0f); // phase 0.5
    EXPECT_FLOAT_EQ(b, 1.0f);  // phase 0
    EXPECT_FLOAT_EQ(c, -1.0f);
}

TEST(StarterOscillators, PulseWidthIsLimited) {
    Probe p("custom/OscA");
    p.knob(0, 1).knob(3, 0).in({-5.0f}); // 13.75 Hz, width 0.02
    // 48000 / 13.75 is 3490 whole samples, so a width of 0.02 leaves about 70 of them high. A
    // width of 0 taken literally would leave a pulse with no high part.
    int period = static_cast<int>(sr / 13.75f);
    int high = 0;
    for (int i = 0; i < period; ++i)
        high += p.tick()[0] > 0.0f;
    EXPECT_NEAR(high, 0.02 * period, 2);
}

TEST(StarterOscillators, ResetAndBadInputs) {
    Probe p("custom/OscSine");
    float first = p.tick()[0];
    p.run(100);
    p.module().reset();
    // Exact equality holds because the reset brings back the starting phase, so the same
    // arithmetic is repeated.
    EXPECT_EQ(p.tick()[0], first);

    // One sample of a pitch that is not a number must not silence it for good.
    p.in({not_a_number}).tick();
    p.in({0.0f}).run(10);
    float a = p.tick()[0];
    float b = p.tick()[0];
    EXPECT_TRUE(std::isfinite(a));
    // A phase stuck at some finite value would pass the check above; two unequal neighbouring
    // samples show that it still moves.
    EXPECT_NE(a, b);
}

TEST(StarterOscillators, NoiseIsTheSameSequenceEverywhere) {
    Probe a("custom/Noise"), b("custom/Noise");
    // The generator's starting state. The three xor-shifts, in this order, make one step, and the
    // result is scaled from 0 .. 2^32 to -1 .. 1. Changing the seed or a shift changes the sound
    // of existing patches.
    std::uint32_t x = 0x12345678u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_FLOAT_EQ(a.tick()[0], static_cast<float>(2.0 * x / 4294967296.0 - 1.0));
    // Keeps b level with a, which has already given one sample; otherwise the loop would compare
    // neighbours in the sequence.
    b.tick();
    float lo = 1, hi = -1;
    for (int i = 0; i < 1000; ++i) {
        float v = a.tick()[0];
        EXPECT_EQ(v, b.tick()[0]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    // The sequence is fixed, so these bounds on its spread cannot fail by chance.
    EXPECT_LT(lo, -0.9f);
    EXPECT_GT(hi, 0.9f);
    a.module().reset();
    Probe fresh("custom/Noise");
    EXPECT_EQ(a.tick()[0], fresh.tick()[0]);
}

TEST(StarterFilters, MultiKeepsItsStatesWithinFour) {
    Probe p("custom/FltMulti");
    p.knob(1, 5); // res stored as 1
    p.in({1000.0f});
    // With both states still at zero nothing is subtracted from the input, so the high pass gives
    // back all of it. The states behind outputs 0 and 1 are held to 4 in size.
    EXPECT_EQ(p.tick()[2], 1000.0f) << "hp is not limited";
    for (int i = 0; i < 100; ++i) {
        p.tick();
        EXPECT_LE(std::fabs(p.out(0)), 4.0f);
        EXPECT_LE(std::fabs(p.out(1)), 4.0f);
    }
}

TEST(StarterFilters, MultiLowPassPassesDcAndBlocksNyquist) {
    Probe p("custom/FltMulti");
    // One second lets the filter settle on the constant input before it is read.
    p.in({0.5f}).run(48000);
    EXPECT_NEAR(p.out(0), 0.5f, 1e-4);
    EXPECT_NEAR(p.out(2), 0.0f, 1e-4);
    Probe q("custom/FltMulti");
    q.knob(0, 200);
    float peak = 0;
    for (int i = 0; i < 4800; ++i) {
        // Alternating signs make a tone at half the sample rate, the highest there is.
        q.in({i % 2 ? 0.5f : -0.5f}).tick();
        // The first half is skipped, since the filter's start from rest would add to the peak.
        if (i > 2400)
            peak = std::max(peak, std::fabs(q.out(0)));
    }
    EXPECT_LT(peak, 0.01f);
}

TEST(StarterFilters, LadderFeedbackStopsAt392) {
    // The DC gain of the ladder with feedback k is 1/(1 + k) for small signals.
    struct {
        // The feedback is four times the resonance. For 0.5 it is 2, so an input of 0.001 settles
        // at 0.001 / 3.
        float res, k;
    } cases[] = {{0, 0}, {0.25f, 1}, {0.5f, 2}};
    for (auto c : cases) {
        Probe p("custom/FltLadder");
        // The input is kept tiny so that the ladder's saturation stays practically linear; a
        // larger one would miss the small-signal gain.
        p.knob(1, c.res).in({0.001f}).run(48000);
        EXPECT_NEAR(p.out(0), 0.001f / (1 + c.k), 2e-7) << c.res;
    }
    // Resonance above 0.98 gives the same feedback as 0.98.
    Probe at_limit("custom/FltLadder"), full("custom/FltLadder"), below("custom/FltLadder");
    at_limit.knob(1, 0.98f);
    full.knob(1, 1.0f);
    // A control: without a setting that does sound different, two equal outputs would prove
    // little.
    below.knob(1, 0.97f);
    bool differs = false;
    // An impulse lets the filters ring on their own feedback. All three get the same input in
    // step, as their states are compared sample by sample.
    for (int i = 0; i < 2000; ++i) {
        float x = i == 0 ? 1.0f : 0.0f;
        float a = at_limit.in({x}).tick()[0];
        EXPECT_EQ(full.in({x}).tick()[0], a);
        // The |= evaluates its right side on every pass, so `below` keeps ticking after the first
        // difference; a short-circuit || would leave it behind.
        differs |= below.in({x}).tick()[0] != a;
    }
    EXPECT_TRUE(differs);
}

TEST(StarterFilters, LadderRecoversFromAnInfiniteInput) {
    Probe p("custom/FltLadder");
    // In a feedback path infinity soon turns into infinity minus infinity, which is not a number,
    // and a state holding that would feed itself for good. A finite, positive output later shows
    // that the state was cleared.
    p.in({std::numeric_limits<float>::infinity()}).run(3);
    p.in({0.1f}).run(2000);
    EXPECT_TRUE(std::isfinite(p.out(0)));
    EXPECT_GT(p.out(0), 0.0f);
}

TEST(StarterFilters, CutoffIsKeptInRange) {
    using rovivev::modules::custom::filter::cutoff_hz;
    // The arguments are a base in Hz, a shift in octaves and the sample rate; the result stays
    // between 20 Hz and 0.45 of the rate, here 21600 Hz. 1000 Hz shifted by 10 octaves would be
    // 1024000 Hz. The last case matters because std::clamp alone would hand a value that is not a
    // number straight through.
    EXPECT_EQ(cutoff_hz(5, 0, sr), 20.0f);
    EXPECT_EQ(cutoff_hz(1000, 10, sr), 0.45f * sr);
    EXPECT_EQ(cutoff_hz(1000, 1, sr), 2000.0f);
    EXPECT_EQ(cutoff_hz(not_a_number, 0, sr), 20.0f);
}

TEST(StarterEnvelopes, AdsrRisesDecaysHoldsAndReleasesToZero) {
    Probe p("custom/EnvADSR"); // a 0.01 s, d 0.1 s, s 0.7, r 0.2 s
    p.in({1.0f});
    // The attack rises by 1 / (480 + 1) per sample, about 0.00208.
    const float step = 1.0f / (sr * 0.01f + 1.0f);
    EXPECT_FLOAT_EQ(p.tick()[0], step);
    EXPECT_NEAR(p.run(239)[0], 240 * step, 1e-4) << "a linear rise";
    // Counts on from the 240 ticks already made. The loop has no bound of its own and ends because
    // the attack reaches exactly 1.
    int to_top = 240;
    while (p.tick()[0] < 1.0f)
        ++to_top;
    EXPECT_NEAR(to_top, sr * 0.01f, 2);
    EXPECT_EQ(p.out(0), 1.0f);
    p.run(static_cast<int>(sr));
    EXPECT_FLOAT_EQ(p.out(0), 0.7f) << "holds at sustain";
    p.knob(2, 0.5f);
    // The new sustain applies in one sample, with no glide from 0.7.
    EXPECT_EQ(p.tick()[0], 0.5f) << "sustain follows the knob";

    p.in({0.0f});
    // Ten release times. An exponential fall alone would leave a small remainder, so exact
    // equality checks that the envelope ends it.
    p.run(static_cast<int>(sr * 2));
    EXPECT_EQ(p.out(0), 0.0f) << "exactly 0 after the release";
    EXPECT_EQ(p.tick()[0], 0.0f);
}

TEST(StarterEnvelopes, LongDecaysReachTheSustainLevel) {
    // In 32-bit arithmetic a long decay stops moving short of the sustain
    // level; it must still arrive there and then follow the knob.
    for (float d : {0.1f, 1.0f, 10.0f}) {
        Probe p("custom/EnvADSR");
        // Twenty decay times, up to 9.6 million samples for the 10 s case.
        p.knob(1, d).in({1.0f}).run(static_cast<int>(sr * d * 20));
        EXPECT_FLOAT_EQ(p.out(0), 0.7f) << d;
        p.knob(2, 0.2f);
        // A decay still under way would move only a tiny part of the way in one sample, so the
        // jump to 0.2 proves that the sustain was reached.
        EXPECT_FLOAT_EQ(p.tick()[0], 0.2f) << d;
    }
}

TEST(StarterEnvelopes, AdsrRetriggersFromThePresentLevel) {
    Probe p("custom/EnvADSR");
    p.in({1.0f}).run(2000);
    p.in({0.0f}).run(100);
    float released = p.out(0);
    // Well above 0, so that the next check can tell a restart from zero from one at the present
    // level.
    EXPECT_GT(released, 0.3f);
    p.in({1.0f}).tick();
    EXPECT_FLOAT_EQ(p.out(0), released + 1.0f / (sr * 0.01f + 1.0f));
}

TEST(StarterEnvelopes, TimesAreRaisedToATenthOfAMillisecond) {
    Probe p("custom/EnvADSR");
    p.knob(0, not_a_number).in({1.0f});
    // 0.0001 s is 4.8 samples, so the first step is 1 / 5.8, about 0.172. A time that is not a
    // number must end at the same minimum as a negative one.
    EXPECT_FLOAT_EQ(p.tick()[0], 1.0f / (sr * 0.0001f + 1.0f));
    Probe q("custom/EnvADSR");
    q.knob(0, -3).knob(2, 2).in({1.0f}).run(20000);
    EXPECT_EQ(q.out(0), 1.0f) << "sustain clamped to 1";
}

TEST(StarterEnvelopes, AdIgnoresTheEndOfItsTrigger) {
    Probe p("custom/EnvAD"); // a 0.01 s, d 0.2 s
    p.in({1.0f}).tick();
    p.in({0.0f});
    // The triggering tick counts as the first sample of the attack. The limit in the loop ends the
    // test if the attack stalls when the trigger falls.
    int n = 1;
    while (p.tick()[0] < 1.0f && n < 10000)
        ++n;
    EXPECT_NEAR(n, 481, 2) << "the attack completes";
    p.run(static_cast<int>(sr * 2));
    EXPECT_EQ(p.out(0), 0.0f) << "the decay ends at 0";
    // Retrigger during the decay starts from the present level.
    p.in({1.0f}).run(481);
    p.in({0.0f}).run(2000);
    // 2000 samples are well short of the 9600 of the decay time, so the level is still clearly
    // above 0.
    float level = p.out(0);
    p.in({1.0f}).tick();
    EXPECT_FLOAT_EQ(p.out(0), level + 1.0f / (sr * 0.01f + 1.0f));
}

TEST(StarterModulation, LfoShapes) {
    // The default rate is 1 Hz, so 12000 samples are a quarter cycle. The saw then stands at 2 *
    // 0.25 - 1 = -0.5, and the triangle, which starts at its top, passes 0.
    struct {
        float shape;
        int samples;
        float expect;
    } cases[] = {
        {0, 12000, 1.0f},                     // sine at a quarter cycle
        {1, 12000, 0.0f},                     // triangle
        {1, 24000, -1.0f}, {2, 12000, -0.5f}, // saw
        {3, 12000, 1.0f},                     // square, first half
        {3, 36000, -1.0f},                    // square, second half
    };
    for (auto c : cases) {
        Probe p("custom/LfoA");
        p.knob(1, c.shape);
        EXPECT_NEAR(p.run(c.samples)[0], c.expect, 1e-3) << c.shape << " " << c.samples;
    }
}

TEST(StarterModulation, LfoRandomChangesOnlyAtWrapsAndAfterReset) {
    Probe p("custom/LfoA");
    p.knob(0, 100).knob(1, 4); // wraps every 480 samples
    float held = p.tick()[0];
    int changes = 0;
    for (int i = 1; i < 4800; ++i) {
        float v = p.tick()[0];
        changes += v != held;
        held = v;
    }
    // The phase moves before the output is taken, so the wraps fall on ticks 480, 960 and so on up
    // to 4800, which is the last pass of the loop.
    EXPECT_EQ(changes, 10);
    p.module().reset();
    EXPECT_NE(p.tick()[0], held) << "a fresh value right after a reset";
    Probe q("custom/LfoA");
    q.knob(0, 100).knob(1, 4);
    Probe r("custom/LfoA");
    // Shape 9 is past the last one and must act as shape 4.
    r.knob(0, 100).knob(1, 9);
    EXPECT_EQ(q.tick()[0], r.tick()[0]) << "every instance starts from the same generator";
}

TEST(StarterModulation, SampleHoldOnRisingEdges) {
    Probe p("custom/SampleHold");
    // Inputs are the signal and then the trigger. The trigger before the first sample counts as
    // low, so starting high is an edge.
    EXPECT_EQ(p.in({0.3f, 1.0f}).tick()[0], 0.3f);
    EXPECT_EQ(p.in({0.4f, 1.0f}).tick()[0], 0.3f) << "a held trigger takes nothing";
    EXPECT_EQ(p.in({0.5f, 0.5f}).tick()[0], 0.3f) << "0.5 is low";
    EXPECT_EQ(p.in({0.6f, 0.6f}).tick()[0], 0.6f);
    p.module().reset();
    // The low trigger takes nothing, so the 0 is the held value after the reset and not the new
    // input 0.7.
    EXPECT_EQ(p.in({0.7f, 0.0f}).tick()[0], 0.0f);
}

TEST(StarterDelay, MemoryFollowsTheRate) {
    using rovivev::modules::custom::fx::Delay;
    // Two seconds of samples plus four: 2 * 48000 + 4.
    EXPECT_EQ(Delay::make(rovivev::Context(48000.0f)).memory_size(), 96004u);
    EXPECT_EQ(Delay::make(rovivev::Context(44100.0f)).memory_size(), 88204u);
}

TEST(StarterDelay, DelaysByTheTime) {
    struct {
        float time;
        int delay; // in samples
    } cases[] = {{1.0f, 48000}, {0.5f, 24000}, {2.0f, 96000}, {5.0f, 96000}, {1.0f / sr, 1}};
    // The time is limited to 2 s, so 5 s gives the same 96000 samples.
    for (auto c : cases) {
        Probe p("custom/Delay");
        p.knob(0, c.time);
        p.in({1.0f}).tick();
        p.in({0.0f});
        int first = -1;
        // The impulse went in as sample 0, so i is the delay itself. The loop runs just past the
        // longest delay, and -1 remains if nothing comes out.
        for (int i = 1; i <= 96010 && first < 0; ++i)
            if (p.tick()[0] > 0.5f)
                first = i;
        EXPECT_EQ(first, c.delay) << c.time;
    }
}

TEST(StarterDelay, ZeroDelayPassesTheCurrentInput) {
    Probe p("custom/Delay");
    // The default time is 0, so the input has to be stored before the memory is read; the other
    // order would give an older sample.
    EXPECT_EQ(p.in({0.25f}).tick()[0], 0.25f);
    EXPECT_EQ(p.in({-0.5f}).tick()[0], -0.5f);
    // Half a sample blends the current input with the one before.
    p.knob(0, 0.5f / sr);
    // Half of 1.0 and half of the previous -0.5 make 0.25.
    EXPECT_FLOAT_EQ(p.in({1.0f}).tick()[0], 0.25f);
}

TEST(StarterDelay, ResetClearsTheMemory) {
    Probe p("custom/Delay");
    p.knob(0, 10.0f / sr);
    p.in({1.0f}).run(20);
    p.module().reset();
    p.in({0.0f});
    // Ones left in the memory would come out within the first 10 samples; the loop covers twice
    // that.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(p.tick()[0], 0.0f);
}
