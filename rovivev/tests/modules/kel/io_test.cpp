// Output, input, keys, controllers, mixer, VCA, attenuverter, scope, MIDI out.

#include "rig.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

using kel_rig::Rig;
using Frame = std::array<float, rovivev::Context::channel_count>;
using Midi = std::vector<std::vector<std::uint8_t>>;

namespace {

constexpr float sr = 48000.0f;
constexpr float frame_unit = 3.0f / 64.0f; // one volt in the channel frame

// --- Out / In ----------------------------------------------------------------

TEST(KelOut, WritesItsPairScaledByLevel) {
    struct Case {
        float dest;
        std::size_t channel;
        float patch_level;
        float want_gain; // frame units per volt of input, over 3/64
    };
    const Case cases[] = {
        {0, 0, 0.5f, 0.5f}, // Main follows the patch level
        {1, 8, 0.5f, 1.0f}, // FX ignores it
        {2, 2, 1.0f, 1.0f}, {3, 4, 1.0f, 1.0f},
        {4, 6, 1.0f, 1.0f}, {9, 6, 1.0f, 1.0f}, // past the last choice: Out 4
    };
    for (const Case& c : cases) {
        Rig r("kel/Out", sr);
        r.m->set_param(0, c.dest);
        r.knob("Level", 2.0f);
        r.ctx.level = c.patch_level;
        r.input("L") = 1.0f;
        r.input("R") = -3.0f; // not patched: L goes to both sides
        r.tick();
        Frame f{};
        r.m->write_channels(f);
        const float want = 2.0f * c.want_gain * frame_unit;
        EXPECT_NEAR(f[c.channel], want, 1e-6f) << c.dest;
        EXPECT_NEAR(f[c.channel + 1], want, 1e-6f) << c.dest;
        float others = 0.0f;
        for (std::size_t i = 0; i < f.size(); ++i)
            if (i != c.channel && i != c.channel + 1)
                others += std::fabs(f[i]);
        EXPECT_EQ(others, 0.0f) << c.dest;
    }
}

TEST(KelOut, PatchedRightTwoModulesAddAndTheLimiterSetting) {
    Rig a("kel/Out", sr), b("kel/Out", sr);
    b.connect({"L", "R"});
    a.input("L") = 1.0f;
    b.input("L") = 1.0f;
    b.input("R") = 2.0f;
    a.tick();
    b.tick();
    Frame f{};
    a.m->write_channels(f);
    b.m->write_channels(f);
    EXPECT_NEAR(f[0], 2.0f * frame_unit, 1e-6f);
    EXPECT_NEAR(f[1], 3.0f * frame_unit, 1e-6f);

    EXPECT_EQ(a.m->role(), rovivev::module::output);
    EXPECT_TRUE(a.m->limits_output()); // "Soft" by default
    a.knob("Clip", 1.0f);
    EXPECT_FALSE(a.m->limits_output());
}

TEST(KelIn, ReadsTheChosenPairInVolts) {
    struct Case {
        float source;
        std::size_t channel;
    };
    const Case cases[] = {{0, 8}, {1, 16}, {2, 18}, {7, 8}};
    for (const Case& c : cases) {
        Rig r("kel/In", sr);
        r.m->set_param(1, c.source);
        r.ctx.channels[c.channel] = frame_unit;
        r.ctx.channels[c.channel + 1] = -2.0f * frame_unit;
        r.tick();
        EXPECT_NEAR(r.output("L"), 1.0f, 1e-5f) << c.source;
        EXPECT_NEAR(r.output("R"), -2.0f, 1e-5f) << c.source;
    }
    Rig r("kel/In", sr);
    r.knob("Level", 0.5f);
    r.ctx.channels[8] = frame_unit;
    r.tick();
    EXPECT_NEAR(r.output("L"), 0.5f, 1e-6f);
    EXPECT_EQ(r.m->role(), rovivev::module::input);
}

// --- Keys / Controls -----------------------------------------------------------

TEST(KelKeys, VoiceSource) {
    Rig r("kel/Keys", sr);
    r.ctx.pitch = kel_rig::legacy_pitch(72.0f);
    r.ctx.note = 72.0f;
    r.ctx.velocity = 0.5f;
    r.ctx.release_velocity = 0.25f;
    r.tick();
    EXPECT_NEAR(r.output("V/Oct"), 1.0f, 1e-6f);
    EXPECT_EQ(r.output("Gate"), 0.0f);
    EXPECT_EQ(r.output("Vel"), 5.0f);
    EXPECT_EQ(r.output("Rel"), 2.5f);
    r.ctx.gate = 1.0f;
    EXPECT_EQ(r.run(48, "Trig").back(), 10.0f);
    EXPECT_EQ(r.output("Gate"), 10.0f);
    r.ctx.note = 74.0f; // a new note in the same voice does not trigger in "Voice"
    EXPECT_EQ(r.run(1, "Trig").back(), 0.0f);
}

TEST(KelKeys, HeldKeySourcesTriggerOnLegatoNotes) {
    struct Case {
        float source;
        float want_volts;
    };
    // last 67, lowest 60, highest 72, bent up 2 semitones
    const Case cases[] = {{1, 9.0f / 12.0f}, {2, 2.0f / 12.0f}, {3, 14.0f / 12.0f}};
    for (const Case& c : cases) {
        Rig r("kel/Keys", sr);
        r.knob("Key", c.source);
        r.ctx.last_key = {67.0f, 0.8f};
        r.ctx.lowest_key = {60.0f, 0.8f};
        r.ctx.highest_key = {72.0f, 0.8f};
        r.ctx.bend_semitones = 2.0f;
        r.ctx.held_gate = 1.0f;
        r.ctx.release_velocity = 1.0f;
        r.run(100, "Trig");
        EXPECT_NEAR(r.output("V/Oct"), c.want_volts, 1e-6f) << c.source;
        EXPECT_EQ(r.output("Rel"), 0.0f);
        EXPECT_NEAR(r.output("Vel"), 8.0f, 1e-6f);
        // A second key pressed while the first is held: a new trigger.
        r.ctx.last_key.note = r.ctx.lowest_key.note = r.ctx.highest_key.note = 65.0f;
        EXPECT_EQ(r.run(1, "Trig").back(), 10.0f) << c.source;
    }
}

TEST(KelControls, ControllersAsVolts) {
    Rig r("kel/Controls", sr);
    r.ctx.wheel = 0.5f;
    r.ctx.bend = -1.0f;
    r.ctx.pressure = 0.25f;
    r.ctx.expression = 1.0f;
    r.ctx.sustain = true;
    r.tick();
    EXPECT_EQ(r.out, (std::vector<float>{5.0f, -5.0f, 2.5f, 10.0f, 10.0f}));
}

// --- Mixer / VCA / Atten -------------------------------------------------------

TEST(KelMixer, WeightedSumTimesMaster) {
    Rig r("kel/Mixer", sr);
    r.knob("1", 1.0f).knob("2", 0.5f).knob("3", 0.0f).knob("4", 1.5f).knob("Master", 0.5f);
    r.in = {1.0f, 2.0f, 100.0f, -2.0f};
    r.tick();
    EXPECT_FLOAT_EQ(r.output("Mix"), 0.5f * (1.0f + 1.0f + 0.0f - 3.0f));
}

TEST(KelVca, LinearAndExponentialResponses) {
    struct Case {
        float level, response, cv;
        bool cv_patched;
        float want_gain;
    };
    const Case cases[] = {
        {1.0f, 0, 5.0f, true, 0.5f},
        {2.0f, 0, 20.0f, true, 2.0f}, // CV limited to 10 V
        {1.0f, 0, -5.0f, true, 0.0f}, // and to 0 V
        {0.7f, 0, 0.0f, false, 0.7f}, // no cable: the level alone
        {1.0f, 1, 5.0f, true, std::pow(10.0f, -1.5f)},
        {1.0f, 1, 0.0f, true, 0.0f},
        {2.0f, 1, 0.0f, false, 1000.0f},
        {1.0f, 1, 0.05f, true, std::pow(10.0f, 3.0f * (0.005f - 1.0f)) * 0.5f}, // faded
    };
    for (const Case& c : cases) {
        Rig r("kel/VCA", sr);
        r.knob("Level", c.level).knob("Response", c.response);
        if (c.cv_patched)
            r.connect({"In", "CV"});
        r.input("In") = 2.0f;
        r.input("CV") = c.cv;
        r.tick();
        EXPECT_NEAR(r.output("Out") / 2.0f, c.want_gain, 1e-5f * std::fmax(1.0f, c.want_gain))
            << c.level << " " << c.response << " " << c.cv;
    }
}

TEST(KelAtten, ScalesOffsetsAndBFollowsA) {
    Rig r("kel/Atten", sr);
    r.knob("×A", -1.0f).knob("+A", 2.0f).knob("×B", 0.5f).knob("+B", -1.0f);
    r.in = {4.0f, 8.0f};
    r.tick();
    EXPECT_FLOAT_EQ(r.out[0], -2.0f);
    EXPECT_FLOAT_EQ(r.out[1], 1.0f); // B unpatched reads A
    r.connect({"A", "B"});
    r.tick();
    EXPECT_FLOAT_EQ(r.out[1], 3.0f);
}

// --- Scope -----------------------------------------------------------------------

std::vector<float> scope_lights(Rig& r) {
    std::vector<float> v(r.m->n_lights());
    r.m->lights(v);
    return v;
}

TEST(KelScope, TracesPassThroughAndNormalise) {
    Rig r("kel/Scope", sr);
    r.connect({"A"});
    r.knob("Trig", 0.0f).knob("A", 3.0f).knob("Time", 0.002f); // 96 samples: one point each
    ASSERT_EQ(r.m->n_lights(), 192u);
    EXPECT_TRUE(std::isnan(scope_lights(r)[0])); // nothing captured yet
    for (int i = 0; i < 96; ++i) {
        r.in = {static_cast<float>(i) / 10.0f, 1.0f};
        r.tick();
        EXPECT_EQ(r.out, r.in);
    }
    auto lights = scope_lights(r);
    for (int i = 0; i < 96; ++i)
        EXPECT_NEAR(lights[i], static_cast<float>(i) / 100.0f, 1e-6f); // 10 V range
    EXPECT_TRUE(std::isnan(lights[96]));                               // B unpatched: no trace
}

TEST(KelScope, TriggersOnARisingThroughZeroOrRedrawsWhenSilent) {
    // Silent A: a capture every 2 x Time (plus the capture itself).
    Rig silent("kel/Scope", sr);
    silent.connect({"A", "B"});
    silent.knob("Time", 0.01f); // 480 samples per capture, timeout after 960
    int finished = 0;
    float last = scope_lights(silent)[0];
    for (int i = 0; i < 48000; ++i) {
        silent.in = {0.0f, static_cast<float>(i)};
        silent.tick();
        float now = scope_lights(silent)[96];
        finished += now != last && !(std::isnan(now) && std::isnan(last)) ? 1 : 0;
        last = now;
    }
    EXPECT_NEAR(finished, 48000 / (960 + 480), 2);

    // A sine triggers each capture at its rising zero crossing.
    Rig sine("kel/Scope", sr);
    sine.connect({"A"});
    sine.knob("Time", 0.01f); // one period of 100 Hz per capture; times out after two
    for (int i = 0; i < 4800; ++i) {
        sine.in[0] = 4.0f * std::sin(2.0f * 3.14159265f * 100.0f * static_cast<float>(i) / sr);
        sine.tick();
    }
    auto lights = scope_lights(sine);
    EXPECT_NEAR(lights[0], 0.0f, 0.01f);  // starts at the crossing
    EXPECT_NEAR(lights[24], 0.8f, 0.01f); // a quarter period later: 4 V of 5
}

// --- NoteOut ---------------------------------------------------------------------

Midi tick_midi(Rig& r) {
    r.tick();
    return r.midi();
}

TEST(KelNoteOut, GateGlideVelocityAndChannel) {
    Rig r("kel/NoteOut", sr);
    r.connect({"V/Oct", "Gate", "Vel"});
    r.knob("Channel", 2.0f); // MIDI channel 3
    r.input("Gate") = 10.0f;
    r.input("Vel") = 0.0f;
    EXPECT_EQ(tick_midi(r), (Midi{{0x92, 60, 1}})); // velocity 0 V still sends 1
    EXPECT_TRUE(tick_midi(r).empty());

    // Gliding up by a little under two semitones: one off/on pair per semitone.
    r.input("Vel") = 10.0f;
    Midi sent;
    for (int i = 1; i <= 18; ++i) {
        r.input("V/Oct") = static_cast<float>(i) / 120.0f;
        for (auto& m : tick_midi(r))
            sent.push_back(m);
    }
    EXPECT_EQ(sent, (Midi{{0x82, 60, 0}, {0x92, 61, 127}, {0x82, 61, 0}, {0x92, 62, 127}}));

    r.knob("Channel", 0.0f); // the note ends on the old channel at once
    EXPECT_EQ(r.midi(), (Midi{{0x82, 62, 0}}));
    EXPECT_EQ(tick_midi(r), (Midi{{0x90, 62, 127}}));
    r.input("Gate") = 0.0f;
    EXPECT_EQ(tick_midi(r), (Midi{{0x80, 62, 0}}));
}

TEST(KelNoteOut, FollowsTheVoiceWhenUnpatchedAndCleansUp) {
    Rig r("kel/NoteOut", sr);
    r.ctx.pitch = kel_rig::legacy_pitch(64.0f);
    r.ctx.velocity = 0.5f;
    r.ctx.gate = 1.0f;
    EXPECT_EQ(tick_midi(r), (Midi{{0x90, 64, 64}}));

    // Before a voice restarts or the module is dropped, its sounding note ends.
    r.m->reset();
    EXPECT_EQ(r.midi(), (Midi{{0x80, 64, 0}}));
    r.m->reset();
    EXPECT_TRUE(r.midi().empty());

    r.connect({"V/Oct"});
    r.input("V/Oct") = NAN; // an unusable pitch plays middle C
    EXPECT_EQ(tick_midi(r), (Midi{{0x90, 60, 64}}));
    r.input("V/Oct") = 100.0f;
    EXPECT_EQ(tick_midi(r), (Midi{{0x80, 60, 0}, {0x90, 127, 64}}));
}

// --- CCOut -----------------------------------------------------------------------

TEST(KelCcOut, SendsChangesAtMostEveryMillisecond) {
    Rig r("kel/CCOut", sr);
    r.connect({"CV 1", "CV 3"});
    r.knob("Channel", 15.0f);
    // Rising 1 V per 10 ms: a 7-bit step (about 0.079 V) every 0.79 ms or so.
    Midi sent;
    std::vector<int> frames;
    for (int i = 0; i < 5000; ++i) {
        r.input("CV 1") = static_cast<float>(i) / 480.0f;
        r.input("CV 2") = static_cast<float>(i); // unpatched: never sent
        r.input("CV 3") = 5.0f;
        for (auto& m : tick_midi(r)) {
            sent.push_back(m);
            if (m[1] == 1)
                frames.push_back(i);
        }
    }
    EXPECT_EQ(sent[0], (std::vector<std::uint8_t>{0xBF, 1, 0}));
    EXPECT_EQ(sent[1], (std::vector<std::uint8_t>{0xBF, 3, 64}));
    int cc3 = 0, last_value = -1;
    for (auto& m : sent) {
        EXPECT_NE(m[1], 2);
        if (m[1] == 3)
            ++cc3;
        if (m[1] == 1) {
            EXPECT_GT(static_cast<int>(m[2]), last_value); // each new value once
            last_value = m[2];
        }
    }
    EXPECT_EQ(cc3, 1);
    EXPECT_EQ(last_value, 127);
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i] - frames[i - 1], 48);

    r.knob("CC 3", 20.0f); // a new number resends the current value
    EXPECT_EQ(tick_midi(r), (Midi{{0xBF, 20, 64}}));
}

TEST(KelCcOut, OnlyTheFirstVoiceSends) {
    Rig r("kel/CCOut", sr);
    r.connect({"CV 1"});
    r.input("CV 1") = 10.0f;
    r.ctx.voice_index = 1;
    EXPECT_TRUE(tick_midi(r).empty());
    r.ctx.voice_index = 0;
    EXPECT_EQ(tick_midi(r), (Midi{{0xB0, 1, 127}}));
}

} // namespace
