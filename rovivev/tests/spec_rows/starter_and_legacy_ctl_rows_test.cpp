/*
 * Checks the spec rows of four kind families, the starter "custom/" kinds and the legacy io, mixer
 * and switch kinds, against numbers and names written out by hand here. Two tests walk whole
 * fragments through the shared table from families(), comparing the kinds listed and the knob
 * totals. The other tests look up single kinds with find() and compare port counts, knob ranges,
 * port details and retired inputs. Nothing is changed by a test, so they can run in any order. A
 * deliberate edit to a row usually means updating both a family total and a spot check.
 */
#include "rovivev/spec/spec.hpp"
#include "rovivev/spec/table.hpp"
#include "spec_rows/rows.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace rovivev::spec;

namespace {

using Fragment = std::span<const Spec> (*)();
using Kind = Mapping::Kind;

// Searches the four fragments in the order listed and returns the first exact match, or null when
// none has the kind. The prefix counts: "Pan" and "custom/Pan" are different specs. The pointer
// refers to an element of the fragment's own storage, so the rows have to outlive the call that
// returned their span.
const Spec* find(std::string_view kind) {
    for (Fragment f : {rows::rows_custom, rows::rows_legacy_io, rows::rows_legacy_mixer,
                       rows::rows_legacy_switch})
        for (const Spec& s : f())
            if (s.kind == kind)
                return &s;
    return nullptr;
}

// Hand-counted totals for one fragment. Each knob has one mapping and one scaling, so both arrays
// must add up to knobs: for the legacy mixer 37 + 2 + 53 = 92 and 55 + 37 = 92.
struct FamilyCase {
    const char* family;
    Fragment rows;
    std::vector<std::string_view> kinds; // empty: every "custom/" kind of the table
    int knobs;
    // The position is the integer value of Mapping::Kind, so this order has to follow the enum.
    std::array<int, 6> mappings; // direct, plain, range, pitch, fraction, legacy
    // Indexed by the integer value of Scaling in the same way.
    std::array<int, 4> scalings; // linear, exponential, time, stepped
    // Number of inputs that carry a retired record. The 7 of the starter family are the seven rows
    // spelled out in StarterRetiredInputs.
    int retired;
};

const std::vector<FamilyCase>& families() {
    // Built on the first call and then shared by the tests that loop over it, so it has to stay
    // const.
    static const std::vector<FamilyCase> cases = {
        {"starter", rows::rows_custom, {}, 40, {40, 0, 0, 0, 0, 0}, {29, 3, 6, 2}, 7},
        {"legacy io",
         rows::rows_legacy_io,
         {"Keyboard", "MonoKey", "Device", "status", "In2", "In4", "FxIn", "Out2", "Out4",
          "NoteSend", "CtrlSend", "PCSend", "Automate", "CtrlRcv", "NoteRcv", "NoteZone"},
         38,
         {0, 26, 0, 0, 0, 12},
         {12, 0, 0, 26},
         0},
        {"legacy mixer",
         rows::rows_legacy_mixer,
         {"Mix11A", "Mix11S", "Mix21A", "Mix21B", "Mix41A", "Mix41B", "Mix41C", "Mix41S", "Mix81A",
          "Mix81B", "MixFader", "MixStereo", "XFade", "Pan", "Fade1", "Fade2"},
         92,
         {0, 37, 0, 0, 2, 53},
         {55, 0, 0, 37},
         0},
        {"legacy switch",
         rows::rows_legacy_switch,
         {"swOnOffT", "swOnOffM", "sw12", "sw12M", "sw21", "sw21M", "sw41", "sw81", "sw14", "sw18",
          "ValSw1", "ValSw2", "Mux81", "Mux18", "Mux81X", "WindSw"},
         15,
         {0, 10, 0, 0, 0, 5},
         {5, 0, 0, 10},
         0},
    };
    return cases;
}

} // namespace

// Compares each fragment with its expected kinds in both directions, so a missing, extra or
// repeated row fails, and checks the fields that kind_table also holds.
TEST(StarterAndLegacyCtlRows, EachFragmentListsItsKindsOnceWithTableFacts) {
    for (const FamilyCase& c : families()) {
        // A set, because each kind is expected exactly once. It starts empty for the starter
        // family, whose kinds are then gathered from kind_table, so a new "custom/" kind there
        // needs a row but no edit to this list.
        std::set<std::string_view> expected(c.kinds.begin(), c.kinds.end());
        if (expected.empty())
            for (const KindRow& row : kind_table)
                if (row.kind.starts_with("custom/"))
                    expected.insert(row.kind);

        // A multiset keeps duplicates: a kind listed twice counts 2 against the expected 1, which
        // a plain set would hide.
        std::multiset<std::string_view> listed;
        for (const Spec& s : c.rows()) {
            listed.insert(s.kind);
            int i = built_in_index(s.kind);
            // Has to stop the test, since a negative index must not reach kind_table below.
            ASSERT_GE(i, 0) << c.family << ": " << s.kind;
            const KindRow& row = kind_table[i];
            EXPECT_EQ(s.category, row.category) << s.kind;
            // A negative legacy_type in the table marks a kind that isn't legacy. The spec stores
            // 0 in that case, so 0 alone doesn't tell whether a spec is legacy; the legacy flag
            // does.
            EXPECT_EQ(s.legacy, row.legacy_type >= 0) << s.kind;
            EXPECT_EQ(s.legacy_type, row.legacy_type >= 0 ? row.legacy_type : 0) << s.kind;
        }
        // The set is copied into a multiset only so that both sides have the same type.
        EXPECT_EQ(listed, std::multiset<std::string_view>(expected.begin(), expected.end()))
            << c.family;
    }
}

// Recounts knobs and retired inputs from the rows and compares them with FamilyCase, while
// checking rules that hold for every row of these families.
TEST(StarterAndLegacyCtlRows, KnobSubtotalsPerFamily) {
    for (const FamilyCase& c : families()) {
        int knobs = 0, retired = 0;
        // The braces zero the counters, which would otherwise start with indeterminate values.
        std::array<int, 6> mappings{};
        std::array<int, 4> scalings{};
        for (const Spec& s : c.rows()) {
            for (const ParamSpec& p : s.params) {
                ++knobs;
                // The enum value is used directly as the index, so a new enumerator needs a longer
                // array here and in FamilyCase, or the count lands outside it.
                ++mappings[static_cast<int>(p.mapping.kind)];
                ++scalings[static_cast<int>(p.scaling)];
                // Both ends are allowed: NoteMax of "NoteZone" has its default 127 equal to its
                // maximum.
                EXPECT_TRUE(p.min <= p.default_ && p.default_ <= p.max) << s.kind << " " << p.name;
                EXPECT_TRUE(p.unit.empty() && p.choices.empty()) << s.kind << " " << p.name;
            }
            for (const PortSpec& in : s.inputs) {
                if (in.retired) {
                    ++retired;
                    // The record names its knob by position in the same spec, so the position must
                    // be below the number of params.
                    EXPECT_LT(in.retired->knob, s.params.size()) << s.kind << " " << in.name;
                }
                // The knob is optional and 0 is a valid position, so presence is tested before the
                // value is read.
                if (in.knob) {
                    EXPECT_LT(*in.knob, s.params.size()) << s.kind << " " << in.name;
                }
                EXPECT_FALSE(in.hidden || in.depth || in.adds) << s.kind << " " << in.name;
            }
            EXPECT_TRUE(s.modes.empty()) << s.kind;
        }
        EXPECT_EQ(knobs, c.knobs) << c.family;
        EXPECT_EQ(mappings, c.mappings) << c.family;
        EXPECT_EQ(scalings, c.scalings) << c.family;
        EXPECT_EQ(retired, c.retired) << c.family;
    }
}

// Pins the size of the port and knob lists for a sample of kinds, which catches a dropped or added
// entry that the family totals could miss if another row made up for it.
TEST(StarterAndLegacyCtlRows, PortAndKnobCounts) {
    struct Case {
        std::string_view kind;
        std::size_t in, out, knobs;
    } cases[] = {
        {"custom/Keyboard", 0, 3, 0}, {"custom/Out2", 2, 0, 0},    {"custom/OscA", 2, 1, 4},
        {"custom/FltMulti", 2, 3, 2}, {"custom/EnvADSR", 1, 1, 4}, {"custom/Mix8", 8, 1, 8},
        {"custom/Pan", 2, 2, 1},      {"custom/XFade", 3, 1, 0},   {"Keyboard", 0, 6, 0},
        {"Device", 0, 7, 0},          {"Out4", 4, 0, 3},           {"NoteSend", 3, 0, 3},
        {"Automate", 1, 1, 4},        {"NoteRcv", 0, 3, 2},        {"NoteZone", 0, 0, 6},
        {"Mix11S", 4, 2, 3},          {"Mix41C", 5, 1, 10},        {"Mix41S", 10, 2, 9},
        {"MixFader", 9, 1, 18},       {"MixStereo", 6, 2, 13},     {"Fade2", 3, 1, 2},
        {"sw12M", 1, 3, 1},           {"sw18", 1, 9, 1},           {"ValSw2", 3, 1, 1},
        {"Mux81X", 9, 1, 1},          {"Mux18", 2, 8, 0},          {"WindSw", 2, 2, 2},
    };
    for (const Case& c : cases) {
        const Spec* s = find(c.kind);
        // Ends the test on an unknown kind, because the pointer is read right after.
        ASSERT_NE(s, nullptr) << c.kind;
        EXPECT_EQ(s->inputs.size(), c.in) << c.kind;
        EXPECT_EQ(s->outputs.size(), c.out) << c.kind;
        EXPECT_EQ(s->params.size(), c.knobs) << c.kind;
    }
}

TEST(StarterAndLegacyCtlRows, KnobSpotChecks) {
    struct Case {
        std::string_view kind;
        // Zero-based position in params. For "MixFader" 17 is the last of its 18 knobs.
        std::size_t index;
        std::string_view name;
        float min, max, default_;
        Kind mapping;
        Scaling scaling;
    } cases[] = {
        {"custom/OscA", 3, "pw", 0.02f, 0.98f, 0.5f, Kind::direct, Scaling::linear},
        {"custom/FltLadder", 0, "cutoff", 20, 18000, 1000, Kind::direct, Scaling::exponential},
        {"custom/EnvADSR", 3, "r", 0.0001f, 10, 0.2f, Kind::direct, Scaling::time},
        {"custom/LfoA", 1, "shape", 0, 4, 0, Kind::direct, Scaling::stepped},
        {"custom/ClipLev", 0, "level", 0.01f, 2, 1, Kind::direct, Scaling::linear},
        {"custom/Delay", 0, "time", 0, 2, 0, Kind::direct, Scaling::time},
        {"In2", 2, "Pad", 0, 3, 1, Kind::plain, Scaling::stepped},
        {"Out2", 0, "Dest", 0, 5, 0, Kind::plain, Scaling::stepped},
        {"CtrlSend", 0, "Control", 0, 127, 1, Kind::legacy, Scaling::linear},
        {"PCSend", 1, "Channel", 0, 16, 0, Kind::plain, Scaling::stepped},
        {"NoteZone", 2, "NoteMax", 0, 127, 127, Kind::legacy, Scaling::linear},
        {"NoteZone", 4, "SndChan", 0, 20, 0, Kind::plain, Scaling::stepped},
        {"Mix21B", 0, "Inv1", 0, 1, 0, Kind::plain, Scaling::stepped},
        {"Mix41C", 8, "Pad", 0, 1, 0, Kind::plain, Scaling::stepped},
        {"MixFader", 17, "Pad", 0, 2, 0, Kind::plain, Scaling::stepped},
        {"MixStereo", 6, "Pan1", 0, 127, 64, Kind::legacy, Scaling::linear},
        {"MixStereo", 12, "Master", 0, 127, 100, Kind::legacy, Scaling::linear},
        {"XFade", 0, "ModAmount", 0, 127, 0, Kind::fraction, Scaling::linear},
        {"Pan", 2, "LogLin", 0, 1, 0, Kind::plain, Scaling::stepped},
        {"Fade1", 1, "FadeMod", 0, 127, 0, Kind::legacy, Scaling::linear},
        {"sw81", 0, "Sel", 0, 7, 0, Kind::plain, Scaling::stepped},
        {"ValSw1", 0, "Value", 0, 63, 0, Kind::legacy, Scaling::linear},
        {"WindSw", 1, "To", 0, 127, 80, Kind::legacy, Scaling::linear},
    };
    for (const Case& c : cases) {
        const Spec* s = find(c.kind);
        ASSERT_NE(s, nullptr) << c.kind;
        // Keeps a shortened knob list from being read past its end.
        ASSERT_LT(c.index, s->params.size()) << c.kind;
        const ParamSpec& p = s->params[c.index];
        std::string what = std::string(c.kind) + " knob " + std::to_string(c.index);
        EXPECT_EQ(p.name, c.name) << what;
        // Compares within a few float steps rather than bit for bit.
        EXPECT_FLOAT_EQ(p.min, c.min) << what;
        EXPECT_FLOAT_EQ(p.max, c.max) << what;
        EXPECT_FLOAT_EQ(p.default_, c.default_) << what;
        EXPECT_EQ(p.mapping.kind, c.mapping) << what;
        EXPECT_EQ(p.scaling, c.scaling) << what;
    }
}

TEST(StarterAndLegacyCtlRows, PortSpotChecks) {
    struct Case {
        std::string_view kind;
        bool input;
        std::size_t index;
        std::string_view name;
        std::uint8_t signal;
        // Checked apart from the signal: Note of "Keyboard" and Note of "NoteSend" are both
        // control, but only the first is marked as pitch.
        bool pitch;
        // The value an input reads while no cable is plugged in.
        float normal;
        // Empty means no knob is tied to the port, which differs from 0: "XFade" mod is tied to
        // knob 0.
        std::optional<std::uint8_t> knob;
    } cases[] = {
        {"custom/Keyboard", false, 1, "gate", logic, false, 0, {}},
        {"custom/SampleHold", true, 1, "trig", logic, false, 0, {}},
        {"Keyboard", false, 4, "Note", control, true, 0, {}},
        {"MonoKey", false, 0, "Pitch", control, true, 0, {}},
        {"NoteSend", true, 2, "Note", control, false, 0, {}},
        {"Device", false, 3, "Sustain", logic, false, 0, {}},
        {"Mix21B", true, 1, "in2", audio, false, 0, 3},
        {"Mix41S", true, 9, "chainR", audio, false, 0, {}},
        {"MixStereo", true, 5, "in6", audio, false, 0, 5},
        {"XFade", true, 2, "mod", audio, false, 0, 0},
        {"Fade2", true, 2, "Mod", audio, false, 0, 1},
        {"swOnOffT", true, 0, "in", audio, false, 0.25f, {}},
        {"swOnOffM", true, 0, "in", audio, false, 0.25f, {}},
        {"sw12M", true, 0, "in", audio, false, 0.25f, {}},
        {"sw12", true, 0, "in", audio, false, 0, {}},
        {"sw12", false, 0, "Out2", audio, false, 0, {}},
        {"sw21M", true, 1, "InOn", audio, false, 0, {}},
        {"WindSw", false, 1, "Gate", logic, false, 0, {}},
        {"Mux81X", true, 8, "Ctrl", control, false, 0, {}},
    };
    for (const Case& c : cases) {
        const Spec* s = find(c.kind);
        ASSERT_NE(s, nullptr) << c.kind;
        // Inputs and outputs are numbered separately, so index 0 of "sw12" is "in" on one side and
        // "Out2" on the other.
        std::span<const PortSpec> ports = c.input ? s->inputs : s->outputs;
        ASSERT_LT(c.index, ports.size()) << c.kind;
        const PortSpec& p = ports[c.index];
        std::string what =
            std::string(c.kind) + (c.input ? " in " : " out ") + std::to_string(c.index);
        EXPECT_EQ(p.name, c.name) << what;
        EXPECT_EQ(p.signal, c.signal) << what;
        EXPECT_EQ(p.pitch, c.pitch) << what;
        // Exact comparison is fine here, as 0 and 0.25 have exact float values.
        EXPECT_EQ(p.normal, c.normal) << what;
        EXPECT_EQ(p.knob, c.knob) << what;
        EXPECT_FALSE(p.retired) << what;
    }
}

// Follows each retired input to the knob it points at and checks the law, amount and knob name.
TEST(StarterAndLegacyCtlRows, StarterRetiredInputs) {
    struct Case {
        std::string_view kind;
        std::size_t input;
        std::string_view name;
        Rate::Law law;
        // Name of the target knob. The spec stores only a position, so reordering params without
        // updating it shows up as a wrong name.
        std::string_view knob;
    } cases[] = {
        {"custom/FltMulti", 1, "cutoff", Rate::Law::octaves, "cutoff"},
        {"custom/FltLadder", 1, "cutoff", Rate::Law::octaves, "cutoff"},
        {"custom/LfoA", 0, "rate", Rate::Law::octaves, "rate"},
        {"custom/LevAmp", 1, "gaincv", Rate::Law::add, "gain"},
        {"custom/Pan", 1, "pancv", Rate::Law::add, "pan"},
        {"custom/Overdrive", 1, "drivecv", Rate::Law::add, "drive"},
        {"custom/Delay", 1, "timecv", Rate::Law::add, "time"},
    };
    for (const Case& c : cases) {
        const Spec* s = find(c.kind);
        ASSERT_NE(s, nullptr) << c.kind;
        ASSERT_LT(c.input, s->inputs.size()) << c.kind;
        const PortSpec& in = s->inputs[c.input];
        EXPECT_EQ(in.name, c.name) << c.kind;
        EXPECT_EQ(in.signal, control) << c.kind;
        // Has to come before the lines that read through the optional.
        ASSERT_TRUE(in.retired) << c.kind;
        EXPECT_EQ(in.retired->rate.law, c.law) << c.kind;
        EXPECT_EQ(in.retired->rate.amount, 1.0f) << c.kind;
        EXPECT_FALSE(in.retired->depth) << c.kind;
        ASSERT_LT(in.retired->knob, s->params.size()) << c.kind;
        EXPECT_EQ(s->params[in.retired->knob].name, c.knob) << c.kind;
        EXPECT_FALSE(s->hidden(in.retired->knob)) << c.kind;
        EXPECT_EQ(s->scale(), 2) << c.kind;
    }
}
