// Converting a file's record into a patch of legacy modules.

#include "rovivev/pch2/pch2.hpp"

#include "pch2/bit_writer.hpp"

#include <gtest/gtest.h>

using namespace rovivev;
using pch2::Pch2;
using pch2::Pch2Module;

namespace {

// Builds a file module from its area, its index within that area, its type and one value list per
// variation. Location 1 is the voice area and 0 the fx area; tests pass 2 or 3 to name a place
// that holds no modules.
Pch2Module module(std::uint8_t location, std::uint8_t index, std::uint8_t type,
                  std::vector<std::vector<std::uint8_t>> params = {},
                  std::vector<std::uint8_t> modes = {}) {
    Pch2Module m;
    m.location = location;
    m.index = index;
    m.type_id = type;
    m.params = std::move(params);
    m.modes = std::move(modes);
    return m;
}

// An OscB with every knob at 5 but its on/off knob (position 9) at `on`.
std::vector<std::uint8_t> oscb_values(std::uint8_t on) {
    // Eleven is the full knob count of this type; another length would add a mismatch warning to
    // the result.
    std::vector<std::uint8_t> v(11, 5);
    v[9] = on;
    return v;
}

} // namespace

TEST(Pch2Convert, ModulesKeepTheirPlaceNameAndModes) {
    Pch2 file;
    file.version = 23;
    file.variations = 1;
    Pch2Module osc = module(1, 5, 96, {{1, 2, 3, 4, 5}}, {2});
    osc.column = 3;
    osc.row = 17;
    osc.name = "Sub \u00e9";
    // Index 5 appears in both areas. Patch ids have to be unique across them, so an fx id is the
    // file index plus 256, here 261, while voice ids stay as they are.
    file.modules = {osc, module(0, 5, 4, {{0, 1, 2}})};

    auto [patch, warnings] = file.to_patch("Lead");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(patch.name, "Lead");
    ASSERT_EQ(patch.modules.size(), 2u);
    const patch::ModuleInst& a = patch.modules[0];
    EXPECT_EQ(a.kind, "OscD");
    EXPECT_EQ(a.id, 5u);
    EXPECT_EQ(a.type_id, std::optional<std::uint8_t>(96));
    EXPECT_EQ(a.area, patch::Area::voice);
    EXPECT_EQ(a.name, "Sub \u00e9");
    EXPECT_EQ(a.pos, (std::array<std::uint8_t, 2>{3, 17}));
    // Column and row land in `pos`; `x` stays unset for a converted module.
    EXPECT_FALSE(a.x.has_value());
    EXPECT_EQ(a.params, (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(a.modes, std::vector<std::uint8_t>{2});
    EXPECT_FALSE(a.file || a.text);
    EXPECT_EQ(patch.modules[1].kind, "Out2");
    EXPECT_EQ(patch.modules[1].id, 261u);
    EXPECT_EQ(patch.modules[1].area, patch::Area::fx);
}

TEST(Pch2Convert, OnOffKnobsOfOlderFilesAreInverted) {
    struct Case {
        std::uint8_t version;
        std::uint8_t stored;
        float expected;
    };
    // The cases straddle the change: version 18 values are inverted, version 19 values are not.
    // The inversion tests for zero instead of subtracting, so at version 18 a stored 0 gives 1,
    // and both 1 and 127 give 0.
    for (Case c : {Case{18, 0, 1.0f}, Case{18, 1, 0.0f}, Case{18, 127, 0.0f}, Case{19, 0, 0.0f},
                   Case{23, 1, 1.0f}}) {
        Pch2 file;
        file.version = c.version;
        file.variations = 2;
        file.modules = {module(1, 1, 7, {oscb_values(c.stored), oscb_values(c.stored)})};
        file.morphs = {{0, {1, 1, 9}, 0, 3}};
        auto [patch, warnings] = file.to_patch("");
        ASSERT_TRUE(warnings.empty());
        const std::string what =
            "version " + std::to_string(c.version) + " stored " + std::to_string(c.stored);
        EXPECT_EQ(patch.modules[0].params[9], c.expected) << what;
        // Position 8 is no on/off knob, so its 5 has to pass through even at version 18.
        EXPECT_EQ(patch.modules[0].params[8], 5.0f) << what;
        for (const patch::Variation& v : patch.variations) {
            ASSERT_EQ(v.params.size(), 11u);
            EXPECT_EQ(v.params[9], (patch::ParamValue{1, 9, c.expected})) << what;
        }
        ASSERT_EQ(patch.morphs.size(), 1u);
        // The morph starts from the byte as stored, without the inversion: at version 18 a stored
        // 0 gives a knob value of 1 but a `min` of 0.
        EXPECT_EQ(patch.morphs[0].min, float(c.stored)) << what;
    }
}

TEST(Pch2Convert, ActiveVariationMustLieAmongTheVariations) {
    struct Case {
        std::uint64_t variations;
        std::uint8_t described;
        std::uint64_t active;
    };
    // The described variation counts from 0, so 8 is out of range with eight variations and falls
    // back to 0, but is the last valid one with nine.
    for (Case c : {Case{0, 3, 0}, Case{8, 8, 0}, Case{9, 8, 8}, Case{2, 1, 1}}) {
        Pch2 file;
        file.version = 23;
        file.variations = c.variations;
        file.variation = c.described;
        std::vector<std::vector<std::uint8_t>> lists;
        // Each list holds its own variation number, so the module's single value reveals which
        // list the conversion picked.
        for (std::uint64_t v = 0; v < c.variations; ++v)
            lists.push_back({static_cast<std::uint8_t>(v)});
        file.modules = {module(1, 1, 43, lists)};
        auto [patch, warnings] = file.to_patch("");
        EXPECT_EQ(patch.active_variation, c.active) << c.variations << " " << int(c.described);
        EXPECT_EQ(patch.variations.size(), c.variations);
        // With no variations there is no list to take current values from, and the module ends up
        // without any.
        const std::vector<float> expected =
            c.variations == 0 ? std::vector<float>{} : std::vector<float>{float(c.active)};
        EXPECT_EQ(patch.modules[0].params, expected);
    }
}

TEST(Pch2Convert, UnknownTypesAndMisfitsWarnButStay) {
    Pch2 file;
    file.version = 18;
    file.variations = 1;
    // In turn: a type without a definition, an OscB with one knob value too many, an OscD lacking
    // its mode, and a module with no values at all, which raises no warning.
    file.modules = {module(1, 2, 35, {{0, 7}}), module(0, 3, 7, {std::vector<std::uint8_t>(12, 1)}),
                    module(1, 4, 96, {{0, 0, 0, 0, 0}}), module(1, 6, 126)};
    auto [patch, warnings] = file.to_patch("");
    ASSERT_EQ(patch.modules.size(), 4u);
    EXPECT_EQ(patch.modules[0].kind, "Type35");
    EXPECT_EQ(patch.modules[0].type_id, std::optional<std::uint8_t>(35));
    // No knob of an unknown type can be recognised as an on/off switch, so the 0 stays 0 despite
    // version 18.
    EXPECT_EQ(patch.modules[0].params, (std::vector<float>{0, 7}));
    EXPECT_EQ(patch.modules[1].kind, "OscB");
    EXPECT_EQ(patch.modules[1].params.size(), 12u);
    EXPECT_EQ(patch.modules[3].kind, "Name");
    // Warnings follow the order of the modules and give the file's own numbers: the fx module is
    // reported as id 3, not as its patch id 259.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "unknown legacy module type 35 (area 1, id 2)",
                            "OscB (area 0, id 3): 12 params / 0 modes, type has 11 / 0",
                            "OscD (area 1, id 4): 5 params / 0 modes, type has 5 / 1",
                        }));
}

TEST(Pch2Convert, ModulesOutsideBothAreasOrRepeatedAreDropped) {
    Pch2 file;
    file.version = 23;
    file.variations = 1;
    // The fourth entry repeats voice index 1 and loses to the first. The last has the same index
    // but lies in the fx area, where it becomes 257 and is no repeat.
    file.modules = {module(1, 1, 43, {{10, 0}}), module(2, 1, 43, {{20, 0}}),
                    module(3, 2, 43, {{30, 0}}), module(1, 1, 4, {{40, 0, 0}}),
                    module(0, 1, 43, {{50, 0}})};
    file.cables = {{false, 1, 0, 1, 0, 1, 0}, {false, 3, 0, 2, 0, 1, 0}};
    file.morphs = {{0, {2, 1, 0}, 0, 4}, {0, {1, 1, 0}, 1, 4}};
    // Area 2 depends on the record: a controller may point there, since it then names a patch
    // setting, whereas a morph or a module may not.
    file.controllers = {{7, {3, 1, 0}}, {8, {2, 1, 0}}};
    auto [patch, warnings] = file.to_patch("");
    ASSERT_EQ(patch.modules.size(), 2u);
    EXPECT_EQ(patch.modules[0].id, 1u);
    EXPECT_EQ(patch.modules[0].params[0], 10.0f);
    EXPECT_EQ(patch.modules[1].id, 257u);
    ASSERT_EQ(patch.variations.size(), 1u);
    // Two kept modules with two values each; the values of a dropped module have to go with it.
    EXPECT_EQ(patch.variations[0].params.size(), 4u);
    EXPECT_EQ(patch.cables.size(), 1u);
    ASSERT_EQ(patch.variations[0].morphs.size(), 1u);
    EXPECT_EQ(patch.variations[0].morphs[0].knob, 1u);
    ASSERT_EQ(patch.controllers.size(), 1u);
    EXPECT_EQ(patch.controllers[0].target, patch::ParamRef::setting(1, 0));
    // Warnings are grouped by kind of record: modules first, then cables, morphs and controller
    // assignments.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "module of type 43 (area 2, id 1) is in no area; dropped",
                            "module of type 43 (area 3, id 2) is in no area; dropped",
                            "module of type 4 (area 1, id 1) repeats an id; dropped",
                            "cable in area 3 names no module; dropped",
                            "morph in area 2 names no module; dropped",
                            "controller assignment in area 3 names no module; dropped",
                        }));
}

TEST(Pch2Convert, CablesJoinTheIdsOfTheirArea) {
    Pch2 file;
    // The fields are the input-to-input flag, area, colour, source module and port, then target
    // module and port. The file lists no modules here: ids are worked out from the area without
    // looking up either end.
    file.cables = {{false, 0, 3, 1, 0, 2, 1}, {true, 1, 0, 4, 2, 5, 0}};
    auto [patch, warnings] = file.to_patch("");
    ASSERT_EQ(patch.cables.size(), 2u);
    patch::CableSpec fx;
    fx.from = 257;
    fx.from_port = 0;
    fx.to = 258;
    fx.to_port = 1;
    fx.color = 3;
    EXPECT_EQ(patch.cables[0], fx);
    patch::CableSpec in2in;
    in2in.from = 4;
    in2in.from_port = 2;
    in2in.to = 5;
    in2in.to_port = 0;
    in2in.from_input = true;
    in2in.color = 0;
    EXPECT_EQ(patch.cables[1], in2in);
}

TEST(Pch2Convert, VariationsCarryValuesMorphsDialsAndSettings) {
    Pch2 file;
    file.version = 23;
    file.variations = 2;
    // The fx module has a list for the first variation only, so the second must come out with
    // voice values alone.
    file.modules = {module(1, 1, 43, {{1, 2}, {3, 4}}), module(0, 1, 43, {{5, 6}})};
    // Each morph entry leads with its variation and goes into that variation's list. Module 9 is
    // not among the modules, yet its morph is kept under id 265.
    file.morphs = {{1, {1, 1, 0}, 2, -20}, {0, {0, 9, 1}, 0, 7}};
    std::vector<std::uint8_t> dials(16, 0);
    for (std::uint8_t k = 0; k < 8; ++k)
        dials[k] = static_cast<std::uint8_t>(k * 10);
    // The first settings group packs two halves: bytes 0 to 7 are dial positions, divided by 127,
    // and bytes 8 to 15 are the morph modes. Byte 8 therefore sets mode 0 and byte 15 sets mode 7.
    dials[8] = 1;
    dials[15] = 2;
    file.settings.variations = {{dials, {90, 1}}, {}};
    auto [patch, warnings] = file.to_patch("");
    ASSERT_EQ(patch.variations.size(), 2u);
    const patch::Variation& v0 = patch.variations[0];
    EXPECT_EQ(v0.params,
              (std::vector<patch::ParamValue>{{1, 0, 1}, {1, 1, 2}, {257, 0, 5}, {257, 1, 6}}));
    EXPECT_EQ(v0.morphs, (std::vector<patch::MorphRange>{{0, 265, 1, 7}}));
    ASSERT_EQ(v0.dials.size(), 8u);
    EXPECT_FLOAT_EQ(v0.dials[7], 70.0f / 127.0f);
    EXPECT_EQ(v0.settings.volume, 90);
    EXPECT_EQ(v0.settings.morph_modes, (std::array<std::uint8_t, 8>{1, 0, 0, 0, 0, 0, 0, 2}));
    const patch::Variation& v1 = patch.variations[1];
    EXPECT_EQ(v1.params, (std::vector<patch::ParamValue>{{1, 0, 3}, {1, 1, 4}}));
    EXPECT_EQ(v1.morphs, (std::vector<patch::MorphRange>{{2, 1, 0, -20}}));
    // A variation without stored groups has no dials, rather than eight dials at zero, and default
    // settings.
    EXPECT_TRUE(v1.dials.empty());
    EXPECT_EQ(v1.settings, patch::PatchSettings{});
}

TEST(Pch2Convert, PatchMorphsNeedAStoredValue) {
    Pch2 file;
    file.version = 23;
    file.variations = 2;
    file.variation = 1;
    file.modules = {module(1, 1, 43, {{0, 0}, {100, 3}}), module(1, 2, 43)};
    // Only the first entry can become a patch morph. The others name the inactive variation 0, a
    // third knob where two values are stored, a module without values, and two modules that do not
    // exist.
    file.morphs = {{1, {1, 1, 0}, 4, -20}, {0, {1, 1, 0}, 1, 5}, {1, {1, 1, 2}, 0, 5},
                   {1, {1, 2, 0}, 0, 5},   {1, {1, 3, 0}, 0, 5}, {1, {0, 1, 0}, 0, 5}};
    auto [patch, warnings] = file.to_patch("");
    EXPECT_TRUE(warnings.empty());
    // The stored range is relative: starting from the active variation's 100, -20 puts the other
    // end at 80.
    EXPECT_EQ(patch.morphs, (std::vector<patch::MorphSpec>{{4, 1, 0, 100, 80}}));
    // Every entry for variation 1 stays in its list, because that list holds ranges and needs no
    // starting value.
    EXPECT_EQ(patch.variations[1].morphs.size(), 5u);
}

TEST(Pch2Convert, AssignmentsAndLabelsPointAtModulesOrSettings) {
    Pch2 file;
    // Area 2 targets become settings with both numbers passed on unchanged; areas 1 and 0 become
    // module references, the latter shifted by 256. Again no modules are listed, so targets are
    // not looked up.
    file.knobs = {{1, {1, 12, 9}}, {7, {2, 3, 1}}};
    file.controllers = {{17, {0, 2, 4}}};
    file.labels = {{{1, 2, 1}, {"Ch 1"}}, {{2, 1, 8}, {"Wheel"}}, {{0, 4, 0}, {}}};
    auto [patch, warnings] = file.to_patch("");
    using patch::ParamRef;
    EXPECT_EQ(patch.knobs, (std::vector<patch::KnobAssign>{{1, ParamRef::module(12, 9)},
                                                           {7, ParamRef::setting(3, 1)}}));
    EXPECT_EQ(patch.controllers, (std::vector<patch::CtrlAssign>{{17, ParamRef::module(258, 4)}}));
    // A label without texts is kept as an empty record.
    EXPECT_EQ(patch.labels, (std::vector<patch::ParamLabel>{{ParamRef::module(2, 1), {"Ch 1"}},
                                                            {ParamRef::setting(1, 8), {"Wheel"}},
                                                            {ParamRef::module(260, 0), {}}}));
}

TEST(Pch2Convert, DescriptionFields) {
    struct Case {
        std::uint8_t voices, mono_poly, category;
        std::uint8_t patch_voices;
        patch::VoiceMode mode;
        const char* type;
    };
    using enum patch::VoiceMode;
    // Voices are stored as one less than their count, so 0 gives 1 and 31 gives 32. Voice mode 3
    // falls back to poly, and categories 16 and 255, like 0, give an empty type.
    for (Case c : {Case{0, 0, 0, 1, poly, ""}, Case{31, 1, 8, 32, mono, "Lead"},
                   Case{5, 2, 15, 6, legato, "User 2"}, Case{5, 3, 16, 6, poly, ""},
                   Case{5, 3, 255, 6, poly, ""}}) {
        Pch2 file;
        file.voices = c.voices;
        file.mono_poly = c.mono_poly;
        file.category = c.category;
        file.notes = "line\nline";
        auto [patch, warnings] = file.to_patch("n");
        EXPECT_EQ(patch.voices, std::optional<std::uint8_t>(c.patch_voices));
        EXPECT_EQ(patch.voice_mode, std::optional<patch::VoiceMode>(c.mode));
        EXPECT_EQ(patch.type, c.type);
        EXPECT_EQ(patch.notes, "line\nline");
        EXPECT_TRUE(patch.author.empty());
        EXPECT_FALSE(patch.format.has_value());
        EXPECT_TRUE(patch.composites.empty());
    }
}

TEST(Pch2Convert, SettingsByGroupPositionWithDefaults) {
    pch2::Settings s;
    // A group's meaning comes from its position, so the empty first group has to be there to keep
    // the others in place. Two values are offset: a stored bend range of 11 means 12, and an
    // octave shift of 0 means -2.
    s.variations = {{{}, {80, 0}, {1, 30}, {0, 11}, {2, 25, 70}, {1, 2, 3, 4}, {0, 0}}, {{}, {}}};
    patch::PatchSettings a = s.patch_settings(0);
    EXPECT_EQ(a.volume, 80);
    EXPECT_FALSE(a.active);
    EXPECT_EQ(a.glide, 1);
    EXPECT_EQ(a.glide_time, 30);
    EXPECT_FALSE(a.bend);
    EXPECT_EQ(a.bend_range, 12);
    EXPECT_EQ(a.vibrato, 2);
    EXPECT_EQ(a.vibrato_cents, 25);
    EXPECT_EQ(a.vibrato_rate, 70);
    EXPECT_EQ(a.arpeggiator, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(a.octave_shift, -2);
    EXPECT_FALSE(a.sustain);
    // Empty groups and a variation index past the end both give the defaults instead of failing.
    EXPECT_EQ(s.patch_settings(1), patch::PatchSettings{});
    EXPECT_EQ(s.patch_settings(2), patch::PatchSettings{});
}

TEST(Pch2Convert, ActiveSettingOfOlderFilesIsInverted) {
    struct Case {
        std::uint8_t version;
        std::vector<std::vector<std::uint8_t>> groups;
        bool active;
    };
    // The inversion reaches the default too: with no stored groups, version 19 keeps the default
    // of on, while version 18 turns it into off.
    for (const Case& c : {Case{18, {{}, {100, 1}}, false}, Case{18, {{}, {100, 0}}, true},
                          Case{19, {}, true}, Case{18, {}, false}}) {
        Pch2 file;
        file.version = c.version;
        file.variations = 1;
        file.modules = {module(1, 1, 43, {{0, 0}})};
        file.settings.variations = {c.groups};
        auto [patch, warnings] = file.to_patch("");
        EXPECT_EQ(patch.variations.at(0).settings.active, c.active)
            << int(c.version) << " " << c.groups.size();
    }
}

TEST(Pch2Convert, ParseReadsAndConvertsOrPassesTheRefusalOn) {
    using namespace pch2_test;
    // Takes the whole path from bytes to patch. Values that name an unknown module are refused, so
    // the module list is written ahead of them.
    FileBuilder f(23);
    f.section(0x21, description(3, 1, 0, 4));
    f.section(0x4A, module_list(1, {{.type = 43, .index = 1}}));
    f.section(0x4D, value_list(1, 1, {{1, {{64, 0}}}}));
    auto r = patch::parse_pch2(f.bytes(), "Bass line");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->patch.name, "Bass line");
    EXPECT_EQ(r->patch.type, "Classic");
    EXPECT_EQ(r->patch.voices, std::optional<std::uint8_t>(4));
    ASSERT_EQ(r->patch.modules.size(), 1u);
    EXPECT_EQ(r->patch.modules[0].kind, "Constant");
    EXPECT_EQ(r->patch.modules[0].params, (std::vector<float>{64, 0}));

    // File type 1 marks a performance file; the reader's error kind and text have to arrive
    // unaltered.
    auto bad = patch::parse_pch2(FileBuilder(23, 1).bytes(), "x");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), (patch::LoadError{patch::LoadError::Kind::BadFile,
                                             "performance files (.prf2) are not supported"}));
}
