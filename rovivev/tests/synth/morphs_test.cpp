/*
 * Checks how the engine works out knob values from the stored values, morphs, dials and settings
 * of a variation, reading the results from recorder modules. A morphed knob gets its base plus
 * amount times dial, and the tests move each of these parts in turn. Voice modules exist once per
 * pool voice, as knobs[0], knobs[1] and so on, while the effects module exists once. The last
 * tests cover the master clock's limits and cable amounts changed in a built engine.
 */
#include "synth/patches.hpp"
#include "synth/recorder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovivev;
using namespace rovivev::testkit;
using patch::Area;
using patch::VoiceMode;

namespace {

class Morphs : public ::testing::Test {
protected:
    // Both kinds are registered while the fixture lives, so they outlast the Synth local to a
    // test. The lists of made modules hold pointers into that Synth.
    Kind knobs{FixtureSpec("test/MorphKnobs", 1, 1, 3)};
    Kind effect{FixtureSpec("test/MorphFx", 1, 1, 1)};

    // Module 1 (voice) with knobs 0.1, 0.2, 0.3 and module 2 (effects) with 0.5.
    // Variation 0 morphs knob 0 on dial 0; variation 1 stores other values and
    // morphs knob 1 on dial 1.
    patch::Patch two_variations() {
        PatchText t;
        t.module(1, "test/MorphKnobs", {0.1f, 0.2f, 0.3f})
            .module(2, "test/MorphFx", {0.5f}, Area::fx)
            .morph(0, 1, 0, 0.1f, 0.9f)
            .voices(VoiceMode::poly, 2);
        patch::Variation a, b;
        a.params = {{1, 0, 0.1f}, {1, 1, 0.2f}, {1, 2, 0.3f}, {2, 0, 0.5f}};
        // The amount 0.8 is the width of the patch's own morph above, 0.9 - 0.1.
        a.morphs = {{0, 1, 0, 0.8f}};
        // Variation 0 stores one dial and variation 1 two. The engine then has two, and dial 1
        // reads 0 in variation 0.
        a.dials = {0.5f};
        b.params = {{1, 0, 0.15f}, {1, 1, 0.25f}, {1, 2, 0.3f}, {2, 0, 0.6f}};
        b.morphs = {{1, 1, 1, 0.5f}};
        b.dials = {0.0f, 1.0f};
        b.settings.volume = 127;
        t.p.variations = {a, b};
        return t.p;
    }
};

} // namespace

TEST_F(Morphs, SelectingTheCurrentVariationWritesNothing) {
    Synth s = build(two_variations());
    // The call count shows writes that a comparison of values would miss, such as the same value
    // set again. Index 9 does not exist and is ignored.
    std::size_t calls = knobs[0].param_calls;
    s.set_variation(0);
    s.set_variation(9);
    EXPECT_EQ(knobs[0].param_calls, calls);
}

TEST_F(Morphs, AVariationBringsItsValuesMorphsAndSettings) {
    Synth s = build(two_variations());
    // The reference stays good across set_variation, which sets new values on the same modules.
    Recorder& v0 = knobs[0];
    EXPECT_FLOAT_EQ(v0.params[0], 0.5f); // 0.1 + 0.8 x 0.5
    s.set_variation(1);
    EXPECT_EQ(s.variation, 1u);
    // Knob 0 is no longer morphed: back to variation 1's plain value.
    EXPECT_FLOAT_EQ(v0.params[0], 0.15f);
    // Knob 1 is morphed from 0.25 by 0.5 with dial 1 at 1.
    EXPECT_FLOAT_EQ(v0.params[1], 0.75f);
    EXPECT_FLOAT_EQ(knobs[1].params[1], 0.75f);
    EXPECT_FLOAT_EQ(effect[0].params[0], 0.6f);
    EXPECT_EQ(s.settings.volume, 127);
    EXPECT_EQ(s.voices[0].graph.ctx.level, 1.0f);
    // The current variation's own morph_targets list is empty, while the one not in use holds its
    // entry.
    EXPECT_TRUE(s.variations[1].morph_targets.empty());
    EXPECT_EQ(s.variations[0].morph_targets.size(), 1u);

    s.set_variation(0);
    // Back to 0.1 + 0.8 x 0.5, and knob 1 drops its morph for the plain 0.2.
    EXPECT_FLOAT_EQ(v0.params[0], 0.5f);
    EXPECT_FLOAT_EQ(v0.params[1], 0.2f);
}

TEST_F(Morphs, DialsMoveTheirTargetsAndAreKeptPerVariation) {
    Synth s = build(two_variations());
    s.set_morph(0, 1.0f);
    EXPECT_FLOAT_EQ(knobs[0].params[0], 0.9f);
    EXPECT_EQ(s.variations[0].dials[0], 1.0f);
    s.set_morph(0, -3.0f);
    // A dial far below zero leaves the knob at its base of 0.1.
    EXPECT_FLOAT_EQ(knobs[0].params[0], 0.1f);
    s.set_morph(7, 1.0f); // the patch has no such dial
    EXPECT_EQ(s.dials.size(), 2u);

    // Dials of a variation that is not current are only stored; the live dials stay as they are
    // until it is selected.
    s.set_dials(1, std::vector<float>{0.25f, 0.5f, 0.75f});
    EXPECT_EQ(s.dials_of(1)[1], 0.5f);
    EXPECT_EQ(s.dials[1], 0.0f); // not the current variation
    // Variation 0 is current, so its knob moves at once: 0.1 + 0.8 x 0.5.
    s.set_dials(0, std::vector<float>{0.5f});
    EXPECT_FLOAT_EQ(knobs[0].params[0], 0.5f);
    EXPECT_TRUE(s.dials_of(5).empty());
}

TEST_F(Morphs, SetParamMovesTheBaseOfAMorphedKnob) {
    Synth s = build(two_variations());
    s.set_param(1, 0, 0.0f); // morphed: the base moves, the dial still adds 0.4
    EXPECT_FLOAT_EQ(knobs[0].params[0], 0.4f);
    EXPECT_FLOAT_EQ(knobs[1].params[0], 0.4f);
    // The stored value is the base, without the 0.4 from the dial.
    EXPECT_EQ(s.variations[0].values[0], 0.0f);
    s.set_param(1, 2, 0.7f);
    EXPECT_FLOAT_EQ(knobs[1].params[2], 0.7f);
    s.set_param(2, 0, 0.9f);
    EXPECT_FLOAT_EQ(effect[0].params[0], 0.9f);
    // An unknown knob or module must not reach the recorder at all.
    std::size_t calls = knobs[0].param_calls;
    s.set_param(1, 7, 0.7f); // no slot
    s.set_param(9, 0, 0.7f);
    EXPECT_EQ(knobs[0].param_calls, calls);
}

TEST_F(Morphs, VelocityAndKeyMorphPerVoice) {
    patch::Patch p = two_variations();
    p.morphs.push_back({1, 1, 2, 0.0f, 1.0f});   // dial 1 follows velocity
    p.morphs.push_back({2, 1, 1, 0.0f, 1.0f});   // dial 2 follows the key
    p.variations[0].settings.morph_modes[0] = 2; // not a voice source: the dial itself
    // Mode 1 makes a dial follow a voice source, so one knob can differ from voice to voice.
    p.variations[0].settings.morph_modes[1] = 1;
    p.variations[0].settings.morph_modes[2] = 1;
    Synth s = build(p);
    s.start(60, std::nullopt, 0, 0.25f);
    s.start(96, std::nullopt, 0, 0.75f);
    // These morphs run from their minimum of 0, not from the stored 0.3: velocity 0.25 gives 0.25.
    EXPECT_FLOAT_EQ(knobs[0].params[2], 0.25f);
    EXPECT_FLOAT_EQ(knobs[1].params[2], 0.75f);
    EXPECT_FLOAT_EQ(knobs[0].params[1], 0.4f); // (60 - 36) / 60
    // Key 96 is the top of the scale: (96 - 36) / 60 = 1.
    EXPECT_FLOAT_EQ(knobs[1].params[1], 1.0f);
    EXPECT_FLOAT_EQ(knobs[1].params[0], 0.5f);
}

TEST_F(Morphs, PerformanceSettings) {
    Synth s = build(two_variations());
    // In group 3, entry 0 is the glide mode and entry 1 the time. A longer time means a lower
    // rate, and mode 0 brings the rate to 0.
    s.set_setting(3, 0, 1);
    s.set_setting(3, 1, 0);
    EXPECT_NEAR(s.voices[0].graph.glide_rate, 631.6f, 0.05f);
    s.set_setting(3, 1, 127);
    EXPECT_NEAR(s.voices[1].graph.glide_rate, 1.914f, 0.001f);
    s.set_setting(3, 0, 0);
    EXPECT_EQ(s.voices[1].graph.glide_rate, 0.0f);

    s.set_setting(5, 2, 0);
    EXPECT_EQ(s.voices[0].graph.vibrato_rate, 4.0f);
    // Past the end of the range the rate stays at its maximum of 8.
    s.set_setting(5, 2, 200);
    EXPECT_EQ(s.voices[0].graph.vibrato_rate, 8.0f);
    s.set_setting(5, 1, 25);
    EXPECT_EQ(s.voices[0].graph.vibrato_depth, 0.25f);
    s.set_setting(5, 0, 9);
    EXPECT_EQ(s.voices[0].graph.vibrato_source, 2);

    s.set_patch_volume(64);
    // Volume is not linear: 64 of 127 gives 0.132, well below 64/127 = 0.504.
    EXPECT_NEAR(s.voices[0].graph.ctx.level, 0.132f, 0.001f);
    EXPECT_NEAR(s.fx->ctx.level, 0.132f, 0.001f);
    EXPECT_EQ(s.variations[0].settings.volume, 64);
    s.set_setting(2, 1, 0);
    EXPECT_EQ(s.voices[0].graph.ctx.level, 0.0f);

    s.set_setting(4, 1, 200);
    // 200 is cut to 24 semitones, so a bend of 0.5 gives 12.
    EXPECT_EQ(s.settings.bend_range, 24);
    s.set_controller(Controller::bend, 0.5f);
    EXPECT_EQ(s.voices[0].graph.ctx.bend_semitones, 12.0f);
    EXPECT_EQ(s.fx->ctx.bend_semitones, 12.0f);
    // Switching bend off zeroes the semitones although the controller is still at 0.5.
    s.set_setting(4, 0, 0);
    EXPECT_EQ(s.voices[0].graph.ctx.bend_semitones, 0.0f);

    s.set_setting(6, 3, 99);
    EXPECT_EQ(s.settings.arpeggiator[3], 99);
    EXPECT_EQ(s.variations[0].settings, s.settings);
    // Neither group 9 nor entry 4 of the arpeggiator exists; both calls leave the settings
    // untouched.
    patch::PatchSettings before = s.settings;
    s.set_setting(9, 0, 1);
    s.set_setting(6, 4, 1);
    EXPECT_EQ(s.settings, before);
}

TEST_F(Morphs, MasterClock) {
    Synth s = build(two_variations());
    struct Case {
        // A tempo that is not finite becomes 120; finite ones are held within 1 to 999.
        double tempo;
        double expected;
    } cases[] = {{std::numeric_limits<double>::infinity(), 120.0},
                 {std::numeric_limits<double>::quiet_NaN(), 120.0},
                 {0.5, 1.0},
                 {5000.0, 999.0},
                 {90.0, 90.0}};
    for (const Case& c : cases) {
        s.set_master_clock(true, false, c.tempo, 3.0);
        EXPECT_EQ(s.tempo, c.expected) << c.tempo;
    }
    // The second argument says whether the beat counts. It was false in the loop, so the 3.0 was
    // ignored.
    EXPECT_EQ(s.beat, 0.0);
    s.set_master_clock(false, true, 90.0, 3.0);
    EXPECT_EQ(s.beat, 3.0);
    EXPECT_FALSE(s.running);
    // A beat that is not a number is dropped and the last good one stays.
    s.set_master_clock(true, true, 90.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s.beat, 3.0);
}

TEST_F(Morphs, CableAmountsChangeInPlace) {
    PatchText t;
    t.module(1, "test/MorphKnobs", {0.0f, 0.0f, 0.0f})
        .module(2, "test/MorphKnobs", {0.0f, 0.0f, 0.0f})
        .module(3, "test/MorphFx", {0.0f}, Area::fx)
        .module(4, "test/MorphFx", {0.0f}, Area::fx)
        .cable(1, 0, 2, 0)
        .knob_cable(1, 0, 2, 1)
        .cable(3, 0, 4, 0)
        .voices(VoiceMode::poly, 2);
    Synth s = build(t.p, 2);
    EXPECT_TRUE(s.set_input_amount(1, 0, 2, 0, 2.0f));
    EXPECT_TRUE(s.set_input_amount(3, 0, 4, 0, 9.0f));
    // Input and knob cables are looked up apart: the cable to 2, 1 is a knob cable, so
    // set_input_amount does not find it.
    EXPECT_FALSE(s.set_input_amount(1, 0, 2, 1, 2.0f));
    EXPECT_TRUE(s.set_amount(1, 0, 2, 1, -0.5f));
    EXPECT_FALSE(s.set_amount(1, 0, 2, 2, -0.5f));
    EXPECT_FALSE(s.set_amount(1, 0, 2, 5, -0.5f)); // no slot
    for (const Voice& v : s.voices) {
        EXPECT_EQ(v.graph.port_links[0].amount, 2.0f);
        EXPECT_EQ(v.graph.knob_links[0].amount, -0.5f);
    }
    // The 9.0 was accepted but stored as the limit of 4.0.
    EXPECT_EQ(s.fx->port_links[0].amount, 4.0f);
}
