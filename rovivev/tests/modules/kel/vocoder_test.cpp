// The channel vocoder.

#include "rig.hpp"

#include "modules/kel/vocoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using kel_rig::Rig;
namespace voc = rovivev::modules::kel::vocoder;

namespace {

constexpr float sr = 48000.0f;
constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// The phase comes from the sample index, not from a running sum, so a caller that keeps counting i
// across several loops gets a tone without a jump.
float sine(float hz, int i, float rate = sr) {
    return std::sin(two_pi * hz * static_cast<float>(i) / rate);
}

// The centres are spaced by a constant ratio from 80 Hz to 12 kHz. For 8 bands that ratio is
// 150^(1/7), about 2.046, so band 1 lies at 80 * 2.046 = 163.7 Hz. With 32 bands the last one
// still ends at 12 kHz.
TEST(KelVocoder, BandCentres) {
    const float want[] = {80.0f, 163.7f, 334.8f, 685.0f, 1401.4f, 2867.1f, 5865.6f, 12000.0f};
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_NEAR(voc::centre_hz(i, 8), want[i], 0.06f) << i; // given to 0.1 Hz
    EXPECT_NEAR(voc::centre_hz(31, 32), 12000.0f, 0.1f);
}

TEST(KelVocoder, ShiftedBandsOutOfRangeFallSilent) {
    struct Case {
        float rate, shift;
        std::vector<float> want; // gains of the 16 bands
    };
    // Audible bands alternate in sign, and a band shifted out of range has gain 0. In the first
    // case +24 st multiplies by 4: band 12 moves from about 4405 to 17620 Hz and sounds, while
    // band 13 moves from about 6152 to 24600 Hz, above half of 44100. In the last case -25 st
    // takes the lowest band to about 18.9 Hz, under the 20 Hz limit.
    const Case cases[] = {
        {44100.0f, 24.0f, {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, 0, 0, 0}},
        // -24 st puts the lowest band at exactly 20 Hz, which still sounds.
        {48000.0f, -24.0f, {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1}},
        {48000.0f, -25.0f, {0, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1}},
    };
    for (const Case& c : cases) {
        Rig r("kel/Vocoder", c.rate);
        r.knob("Shift", c.shift);
        r.tick();
        auto* v = dynamic_cast<voc::Vocoder*>(r.m.get());
        // The assertion ends the test before the loop would read gains through a null pointer.
        ASSERT_NE(v, nullptr);
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_EQ(v->band_gain(i), c.want[i]) << c.rate << " " << c.shift << " band " << i;
    }
}

TEST(KelVocoder, InternalCarrierIsASawAtTheKey) {
    Rig r("kel/Vocoder", sr);
    // Nothing is connected, so the module supplies its own carrier, and Mix at 0 brings it out
    // without the vocoded part.
    r.knob("Mix", 0.0f).knob("Noise", 0.0f);
    r.ctx.pitch = kel_rig::legacy_pitch(69.0f); // A4
    auto y = r.run(48000, "Out");
    float peak = 0.0f;
    for (float v : y)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 5.0f);
    EXPECT_GT(peak, 4.5f);
    // The first 0.1 s is left out of the spectrum. The remaining 43200 samples hold exactly 396
    // periods of 440 Hz, so the partials do not leak into each other.
    std::vector<float> w(y.begin() + 4800, y.end());
    const double fundamental = kel_rig::amplitude_at(w, 440.0, sr);
    // A saw of peak 5 has partials of 2 * 5 / (pi * n): about 3.18 for the first and half of that
    // for the second.
    EXPECT_NEAR(fundamental, 10.0 / std::numbers::pi, 0.1); // a saw's first partial
    EXPECT_NEAR(kel_rig::amplitude_at(w, 880.0, sr), fundamental / 2.0, 0.1);
}

TEST(KelVocoder, ModulatorShapesTheCarrier) {
    // A 685 Hz modulator (a band centre of 8 bands) lets the carrier through
    // around 685 Hz and not at 5.9 kHz; without a modulator nothing comes out.
    for (bool modulated : {true, false}) {
        // A new rig for each pass keeps the envelopes of the modulated run out of the silent one.
        Rig r("kel/Vocoder", sr);
        r.connect({"Carrier", "Mod"});
        r.knob("Bands", 0.0f).knob("Noise", 0.0f).knob("Emphasis", 0.0f);
        std::vector<float> y;
        for (int i = 0; i < 24000; ++i) {
            // Both tones enter equally loud, so a difference between them at the output comes from
            // the bands. They sit on centres 3 and 6 of the 8 bands.
            r.input("Carrier") = sine(685.0f, i) + sine(5865.6f, i);
            r.input("Mod") = modulated ? 4.0f * sine(685.0f, i) : 0.0f;
            r.tick();
            if (i >= 12000)
                y.push_back(r.output("Out"));
        }
        const double low = kel_rig::amplitude_at(y, 685.0, sr);
        const double high = kel_rig::amplitude_at(y, 5865.6, sr);
        if (modulated) {
            EXPECT_GT(low, 0.5) << low;
            EXPECT_LT(high, 0.05 * low) << high;
        } else {
            EXPECT_LT(low + high, 1e-6);
        }
    }
}

TEST(KelVocoder, FreezeHoldsTheSpectrum) {
    Rig r("kel/Vocoder", sr);
    r.connect({"Carrier", "Mod", "Freeze"});
    r.knob("Noise", 0.0f);
    // Runs n samples from index `from` and returns the level of the 1 kHz tone at the output. The
    // calls below must follow on without gaps (0, 24000, 28800, 52800, 76800) to keep the phase
    // continuous. Each run holds whole periods of 48 samples.
    auto level = [&](int from, int n, bool mod_on, bool freeze) {
        std::vector<float> y;
        for (int i = from; i < from + n; ++i) {
            r.input("Carrier") = sine(1000.0f, i);
            r.input("Mod") = mod_on ? 4.0f * sine(1000.0f, i) : 0.0f;
            r.input("Freeze") = freeze ? 10.0f : 0.0f;
            r.tick();
            y.push_back(r.output("Out"));
        }
        return kel_rig::amplitude_at(y, 1000.0, sr);
    };
    // Only the side effect counts here: half a second of modulator fills the envelopes before
    // Freeze goes high.
    level(0, 24000, true, false);
    const double held = level(24000, 4800, true, true);
    // Without this lower bound a silent module would pass the relative checks that follow.
    EXPECT_GT(held, 0.1);
    EXPECT_NEAR(level(28800, 24000, false, true), held, 0.01 * held); // mod stopped, still sounding
    level(52800, 24000, false, false);
    EXPECT_LT(level(76800, 4800, false, false), 1e-3 * held); // let go: it fades
}

TEST(KelVocoder, WidthChangesKeepEnvelopesBandChangesClearThem) {
    for (bool change_bands : {false, true}) {
        Rig r("kel/Vocoder", sr);
        r.connect({"Carrier", "Mod"});
        r.knob("Noise", 0.0f).knob("Release", 2.0f);
        int i = 0;
        // i outlives this loop so that the carrier continues in phase after the knob change; a
        // jump would itself make a click.
        for (; i < 24000; ++i) {
            r.input("Carrier") = sine(1000.0f, i);
            r.input("Mod") = 4.0f * sine(1000.0f, i);
            r.tick();
        }
        if (change_bands)
            r.knob("Bands", 4.0f);
        else
            r.knob("Width", 2.0f);
        // The second loop does not write Mod again, so whatever still sounds there comes from the
        // envelopes built up before.
        r.input("Mod") = 0.0f;
        // Just after the next coefficient update: a drop-out only when the bands changed.
        float after = 0.0f;
        // Samples 33 to 79 are examined: 47 samples, nearly a whole carrier period of 48, so a
        // peak is among them wherever the phase stands.
        for (int j = 0; j < 80; ++j, ++i) {
            r.input("Carrier") = sine(1000.0f, i);
            r.tick();
            if (j > 32)
                after = std::max(after, std::fabs(r.output("Out")));
        }
        EXPECT_EQ(after > 0.05f, !change_bands) << change_bands;
    }
}

TEST(KelVocoder, LoudSignalsAreSoftLimited) {
    Rig r("kel/Vocoder", sr);
    r.connect({"Carrier", "Mod"});
    r.knob("Level", 4.0f).knob("Width", 4.0f);
    float peak = 0.0f;
    for (int i = 0; i < 48000; ++i) {
        r.input("Carrier") = 50.0f * sine(300.0f, i);
        r.input("Mod") = 50.0f * sine(300.0f, i);
        r.tick();
        peak = std::max(peak, std::fabs(r.output("Out")));
    }
    // The lower bound shows that the limiter still lets a strong signal through; the upper one is
    // its ceiling.
    EXPECT_GT(peak, 5.0f);
    EXPECT_LE(peak, 10.0f);
}

} // namespace
