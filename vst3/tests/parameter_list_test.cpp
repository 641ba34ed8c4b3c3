// The parameter list as a VST3 host reads it from the plug-in's edit
// controller and unit information: the plug-in's 26 parameters in the root
// unit and the hidden MIDI controller parameters in a unit of their own.
// JUCE's hosting classes hide ids, flags and units, so the module is hosted
// here through its VST3 interfaces.
#include <juce_audio_processors/juce_audio_processors.h>

#include "direct_host.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using kel_vst3_test::Direct;

// String128 holds UTF-16 units in the VST3 SDK's character type; the cast only gives JUCE the
// pointer type it expects. Reading stops at the terminating zero.
std::string text(const String128 s) {
    return juce::String(juce::CharPointer_UTF16(
                            reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(s)))
        .toStdString();
}

TEST_F(Direct, TheParametersAndUnitsAHostSees) {
    FUnknownPtr<IUnitInfo> units(controller);
    ASSERT_TRUE(units);
    std::map<UnitID, std::pair<std::string, UnitID>> unit_of; // name, parent
    for (int32 i = 0; i < units->getUnitCount(); ++i) {
        UnitInfo u{};
        ASSERT_EQ(units->getUnitInfo(i, u), kResultTrue);
        unit_of[u.id] = {text(u.name), u.parentUnitId};
    }
    // Keyed by id, so two units sharing an id would leave one entry and fail here. With exactly
    // two entries, the loop below finds the one that isn't the root, whatever id the plug-in gave
    // it.
    ASSERT_EQ(unit_of.size(), 2u);
    EXPECT_EQ(unit_of[kRootUnitId], (std::pair<std::string, UnitID>{"Root", kNoParentUnitId}));
    UnitID midi_unit = kRootUnitId;
    for (const auto& [id, u] : unit_of)
        if (id != kRootUnitId)
            midi_unit = id;
    EXPECT_EQ(unit_of[midi_unit], (std::pair<std::string, UnitID>{"MIDI", kRootUnitId}));

    struct Ours {
        const char* title;
        const char* units;
        double def;
        // In VST3 a step count of 0 is continuous, 1 is a switch and n offers n + 1 values, so 7
        // means eight.
        int32 steps;
    };
    // Defaults are normalised to 0..1: for Tempo, 90.0 / 270.0 is step 90 of 270, about 0.333.
    const std::map<ParamID, Ours> ours = {
        {1, {"Output", "dB", 30.0 / 36.0, 0}},
        {2, {"MPE", "", 0, 1}},
        {3, {"Variation", "", 0, 7}},
        {4, {"Run", "", 1, 1}},
        {5, {"Tempo", "", 90.0 / 270.0, 270}},
        {6, {"Sync to DAW", "", 1, 1}},
        {7, {"All clocks on master", "", 0, 1}},
        {8, {"Engine at 96 kHz", "", 1, 1}},
        {9, {"Separate outputs", "", 0, 1}},
        {10, {"Use several cores", "", 1, 1}},
        {101, {"Macro 1", "", 0.5, 0}},
        {102, {"Macro 2", "", 0.3, 0}},
        {103, {"Macro 3", "", 0, 0}},
        {104, {"Macro 4", "", 0, 0}},
        {105, {"Macro 5", "", 0, 0}},
        {106, {"Macro 6", "", 0, 0}},
        {107, {"Macro 7", "", 0, 0}},
        {108, {"Macro 8", "", 0, 0}},
        {109, {"Macro 9", "", 0, 0}},
        {110, {"Macro 10", "", 0, 0}},
        {111, {"Macro 11", "", 0, 0}},
        {112, {"Macro 12", "", 0, 0}},
        {113, {"Macro 13", "", 0, 0}},
        {114, {"Macro 14", "", 0, 0}},
        {115, {"Macro 15", "", 0, 0}},
        {116, {"Macro 16", "", 0, 0}},
    };
    constexpr ParamID midi_base = 0x2000000;
    // 16 channels of 130 controllers make 2080, so 2106 parameters in all.
    ASSERT_EQ(controller->getParameterCount(), 26 + 16 * 130);
    std::map<ParamID, ParameterInfo> seen;
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        ParameterInfo p{};
        ASSERT_EQ(controller->getParameterInfo(i, p), kResultOk);
        EXPECT_TRUE(seen.emplace(p.id, p).second) << "id " << p.id << " twice";
        if (i < 26) {
            // The plug-in's own, first and in host order.
            auto it = ours.find(p.id);
            // Looked up by id, so the order among these 26 isn't compared. As ids may not repeat
            // and the table has 26 entries, 26 successful lookups cover the whole table.
            ASSERT_NE(it, ours.end()) << "id " << p.id;
            const Ours& o = it->second;
            EXPECT_EQ(text(p.title), o.title);
            EXPECT_EQ(text(p.shortTitle), o.title);
            EXPECT_EQ(text(p.units), o.units) << o.title;
            // The tolerance allows for fractions such as 30/36 that have no exact binary form. The
            // MIDI defaults further down, 0 and 0.5, have one and are compared exactly.
            EXPECT_NEAR(p.defaultNormalizedValue, o.def, 1e-6) << o.title;
            EXPECT_EQ(p.stepCount, o.steps) << o.title;
            // Compared as a whole, so an additional flag such as kIsHidden fails too.
            EXPECT_EQ(p.flags, ParameterInfo::kCanAutomate) << o.title;
            EXPECT_EQ(p.unitId, kRootUnitId) << o.title;
            continue;
        }
        // The MIDI controller parameters: channel by channel, controllers
        // 0 to 127, then channel pressure and pitch bend.
        const ParamID n = p.id - midi_base;
        ASSERT_GE(p.id, midi_base);
        ASSERT_LT(n, 16u * 130u);
        const unsigned channel = n / 130;
        const unsigned controller_number = n % 130;
        const std::string want =
            "MIDI Ch " + std::to_string(channel + 1) + " " +
            (controller_number == kAfterTouch  ? std::string("Pressure")
             : controller_number == kPitchBend ? std::string("Pitch Bend")
                                               : "CC " + std::to_string(controller_number));
        EXPECT_EQ(text(p.title), want);
        EXPECT_EQ(text(p.shortTitle), want);
        EXPECT_EQ(text(p.units), "");
        EXPECT_EQ(p.flags, ParameterInfo::kIsHidden) << want;
        EXPECT_EQ(p.stepCount, 0) << want;
        EXPECT_EQ(p.defaultNormalizedValue, controller_number == kPitchBend ? 0.5 : 0.0) << want;
        EXPECT_EQ(p.unitId, midi_unit) << want;
        // The test has moved no controller, so the current value must still be the default.
        EXPECT_EQ(controller->getParamNormalized(p.id), p.defaultNormalizedValue) << want;
    }
    EXPECT_EQ(seen.size(), 26u + 16u * 130u);
    EXPECT_TRUE(seen.count(33554439)); // channel 1, controller 7
    EXPECT_TRUE(seen.count(33556511)); // channel 16, pitch bend

    // A host's controller assignments land on these ids; numbers beyond the
    // table are refused.
    FUnknownPtr<IMidiMapping> mapping(controller);
    ASSERT_TRUE(mapping);
    // Channels count from 0 here, while the titles count from 1. The third assignment below works
    // out to 3 * 130 + 128 = 518 above the base.
    struct Assignment {
        int16 channel;
        CtrlNumber number;
        ParamID id;
    };
    for (const Assignment& a : {Assignment{0, 7, 33554439}, Assignment{15, kPitchBend, 33556511},
                                Assignment{3, kAfterTouch, midi_base + 3 * 130 + 128}}) {
        ParamID id = 0;
        EXPECT_EQ(mapping->getMidiControllerAssignment(0, a.channel, a.number, id), kResultTrue);
        EXPECT_EQ(id, a.id);
    }
    ParamID id = 0;
    // Both requests lie one past the end. By the id formula, controller 130 on channel 0 would
    // give the same id as controller 0 on channel 1, so an unchecked number would land on another
    // channel's parameter.
    EXPECT_NE(mapping->getMidiControllerAssignment(0, 16, 7, id), kResultTrue);
    EXPECT_NE(mapping->getMidiControllerAssignment(0, 0, kCountCtrlNumber, id), kResultTrue);
}

} // namespace
