/*
 * Checks pitch measurement, quantizing, scaling and key detection, with pitches written as offsets
 * from E at 329.63 Hz. Quantizers and the scaler are checked from single samples in a table, while
 * the pitch followers are fed long sines so that they can find a period. The sine helper takes its
 * phase from the probe's sample count, which lets a test change amplitude or step sample by sample
 * without restarting the wave.
 */
#include "modules/note/period.hpp"
#include "modules/probe.hpp"

#include <gtest/gtest.h>

#include <cmath>

using probe::Case;
using probe::Probe;

namespace {

constexpr float top = 0.9999999f;
// An octave is 12 / 256 = 0.046875.
constexpr float semitone = 1.0f / 256;

// Key buttons: knob 2 is E, 3 F ... 10 C ... 13 D#.
constexpr std::size_t key_C = 10, key_G = 5;

// Runs a sine through a module (for a second unless told otherwise), its
// phase going on from the module's previous samples, and returns the last outputs.
const std::vector<float>& sine(Probe& p, float hz, float amplitude, int samples = 48000) {
    // The phase assumes 48000 samples per second, so `hz` holds only for a probe at that rate.
    for (int i = 0; i < samples; ++i) {
        double t = static_cast<double>(p.ctx().sample_count) / 48000.0;
        p.in({amplitude * static_cast<float>(std::sin(6.283185307179586 * hz * t))}).tick();
    }
    // Running zero samples fetches the outputs without advancing the module.
    return p.run(0);
}

} // namespace

TEST(LegacyNote, PeriodToPitch) {
    using rovivev::modules::note::period_pitch;
    struct {
        double hz;
        float rate;
        float pitch;
    } cases[] = {{329.63, 96000, 0},
                 {659.26, 96000, 12 * semitone},
                 {164.815, 96000, -12 * semitone},
                 {329.63, 48000, 0},
                 {440.0, 44100, 5 * semitone}};
    for (auto c : cases) {
        // Periods are whole samples, hence the tolerance: 48000 / 329.63 = 145.6 becomes 146,
        // about 0.05 semitone flat.
        auto period = static_cast<std::uint32_t>(std::lround(c.rate / c.hz));
        EXPECT_NEAR(period_pitch(period, c.rate), c.pitch, 0.3f * semitone)
            << c.hz << " " << c.rate;
    }
}

TEST(LegacyNote, OneSampleTable) {
    // Pitch 0 is E, so G is 3 and C is 8. Without capture the nearer key wins: the middle is 5.5,
    // and a tie goes up. With capture the octave is split evenly among the pressed keys, so 5.9
    // falls in the lower half and gives G although C is nearer.
    const Case cases[] = {
        {"no key passes", "KeyQuant", {}, {7.3f * semitone}, {7.3f * semitone}},
        {"range scales", "KeyQuant", {{0, 64}}, {8 * semitone}, {4 * semitone}},
        {"near G", "KeyQuant", {{key_C, 1}, {key_G, 1}}, {5 * semitone}, {3 * semitone}},
        {"near C", "KeyQuant", {{key_C, 1}, {key_G, 1}}, {6 * semitone}, {8 * semitone}},
        {"middle goes up",
         "KeyQuant",
         {{0, 64}, {key_C, 1}, {key_G, 1}},
         {11 * semitone},
         {8 * semitone}},
        {"next octave", "KeyQuant", {{key_C, 1}, {key_G, 1}}, {13 * semitone}, {15 * semitone}},
        {"octave below", "KeyQuant", {{key_C, 1}}, {-1 * semitone}, {-4 * semitone}},
        {"capture lower half",
         "KeyQuant",
         {{1, 1}, {key_C, 1}, {key_G, 1}},
         {5.9f * semitone},
         {3 * semitone}},
        {"capture upper half",
         "KeyQuant",
         {{0, 64}, {1, 1}, {key_C, 1}, {key_G, 1}},
         {12 * semitone},
         {8 * semitone}},
        {"capture negative",
         "KeyQuant",
         {{1, 1}, {key_C, 1}, {key_G, 1}},
         {-1 * semitone},
         {-4 * semitone}},
        {"no step passes", "NoteQuant", {}, {7.3f * semitone}, {7.3f * semitone}},
        {"octaves of E", "NoteQuant", {{1, 12}}, {5 * semitone}, {0.0f}},
        {"octaves of E, up", "NoteQuant", {{1, 12}}, {7 * semitone}, {12 * semitone}},
        {"octaves of E, down", "NoteQuant", {{1, 12}}, {-7 * semitone}, {-12 * semitone}},
        {"semitones", "NoteQuant", {{1, 1}}, {7.4f * semitone}, {7 * semitone}},
        {"fundamental", "PartQuant", {}, {0.0f}, {0.0f}},
        {"octave", "PartQuant", {}, {1 * semitone}, {12 * semitone}},
        {"octave and a fifth",
         "PartQuant",
         {},
         {2 * semitone},
         {std::round(12 * std::log2(3.0f) * 32768) / 8388608}},
        {"downwards",
         "PartQuant",
         {},
         {-2 * semitone},
         {-std::round(12 * std::log2(3.0f) * 32768) / 8388608}},
        {"32nd harmonic at most", "PartQuant", {}, {40 * semitone}, {60 * semitone}},
        {"range 0 is the fundamental", "PartQuant", {{0, 0}}, {20 * semitone}, {0.0f}},
        {"default range 0", "NoteScaler", {}, {0.2f}, {0.0f}},
        {"range 64 halves", "NoteScaler", {{0, 64}}, {0.2f}, {0.1f}},
        {"range 127", "NoteScaler", {{0, 127}}, {0.5f}, {0.5f - 0x1p-24f}},
        {"range 127 negative", "NoteScaler", {{0, 127}}, {-1.0f}, {-1.0f + 0x1p-23f}},
    };
    // PartQuant takes one semitone of input per harmonic: 2 selects the third, 12 * log2(3) =
    // 19.02 semitones, rounded to 1/32768 semitone; 8388608 is 256 * 32768. The 32nd harmonic,
    // five octaves or 60 semitones, is the limit. NoteScaler at 127 is not quite unity but 1 -
    // 2^-23.
    for (const Case& c : cases)
        probe::check(c);
}

TEST(LegacyNote, NoteDetListensToItsKeyOnly) {
    Probe p("NoteDet");
    p.knob(0, 60);
    p.module().key_event(61, true, 1.0f);
    EXPECT_EQ(p.tick()[0], 0.0f);
    // Velocity 0.5 becomes step 64, and the 2.0 of the release below is held at 127. Press and
    // release velocities have separate outputs.
    p.module().key_event(60, true, 0.5f);
    p.tick();
    EXPECT_EQ(p.out(0), 0.25f);
    EXPECT_EQ(p.out(1), 64.0f / 512);
    EXPECT_EQ(p.out(2), 0.0f);
    p.module().key_event(60, false, 2.0f);
    p.tick();
    EXPECT_EQ(p.out(0), 0.0f);
    EXPECT_EQ(p.out(1), 64.0f / 512) << "a release leaves Vel alone";
    EXPECT_EQ(p.out(2), 127.0f / 512);
}

TEST(LegacyNote, ZeroCntFindsThePitch) {
    struct {
        float hz, pitch;
    } cases[] = {{329.63f, 0}, {659.26f, 12 * semitone}, {164.81f, -12 * semitone}};
    for (auto c : cases) {
        Probe p("ZeroCnt");
        // One negative sample completes no period, so the pitch stays 0.
        EXPECT_EQ(p.in({-0.1f}).tick()[0], 0.0f) << "no period yet";
        EXPECT_NEAR(sine(p, c.hz, 0.5f)[0], c.pitch, 0.5f * semitone) << c.hz;
    }
}

TEST(LegacyNote, PitchTrackFollowsAndGates) {
    struct {
        float hz, pitch;
    } cases[] = {{329.63f, 0}, {659.26f, 12 * semitone}, {164.81f, -12 * semitone}};
    for (auto c : cases) {
        Probe p("PitchTrack");
        const auto& out = sine(p, c.hz, 0.5f);
        EXPECT_NEAR(out[1], c.pitch, 0.5f * semitone) << c.hz;
        EXPECT_EQ(out[2], 0.25f) << "the gate is open";
        // Period toggles once per cycle.
        int rises = 0;
        // A copy of the level after the first second, so the loop counts rises from where that run
        // ended.
        float prev = out[0];
        for (int i = 0; i < 4800; ++i) {
            float v = sine(p, c.hz, 0.5f, 1)[0];
            rises += prev == 0.0f && v > 0.0f;
            prev = v;
        }
        // 4800 samples are a tenth of a second, so 329.63 Hz should give about 33 rises.
        EXPECT_NEAR(rises, c.hz / 10, 2) << c.hz;
    }
}

TEST(LegacyNote, PitchTrackClosesItsGateAndKeepsThePitch) {
    Probe p("PitchTrack");
    // Copied to a float, since `sine` returns a reference and the probe runs on.
    float tracked = sine(p, 659.26f, 0.5f)[1];
    sine(p, 659.26f, 0.01f); // below three quarters of the threshold
    EXPECT_EQ(p.out(2), 0.0f);
    EXPECT_NEAR(p.out(1), tracked, 1 * semitone);
    // A fresh probe, because the one above holds its last pitch.
    Probe silent("PitchTrack");
    silent.run(1000);
    EXPECT_EQ(silent.out(1), 0.0f) << "0 before any period";
    EXPECT_EQ(silent.out(2), 0.0f);
}
