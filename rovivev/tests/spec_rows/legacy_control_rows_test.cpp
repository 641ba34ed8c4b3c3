/*
 * Checks seven fragments of legacy control rows, from envelopes to level tools, against
 * hand-written tables and kind_table. families() lists the fragments with their expected kinds,
 * all_rows() flattens them into one list of pointers, and row() searches that list by kind. Some
 * tests pin single knobs, ports and modes by position; others sweep the list for totals,
 * exceptions and shared rules, so a slip that no spot check covers can still upset a total. No
 * test changes the rows, so the order of the tests does not matter.
 */
#include "rovivev/spec/spec.hpp"
#include "rovivev/spec/table.hpp"
#include "spec_rows/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace rovivev::spec;

namespace {

using Fragment = std::span<const Spec> (*)();

// One fragment with the kinds it must return. The order within kinds is free, since the first test
// sorts before comparing, but each kind must be written exactly once.
struct Family {
    const char* name;
    Fragment rows;
    std::vector<std::string_view> kinds;
};

// Both the flattened list and the lookup start from this table, so a new fragment is covered by
// the sweeping tests as soon as it is added here. Its knobs then also change the fixed totals in
// RowWideRules.
const std::vector<Family>& families() {
    static const std::vector<Family> f = {
        {"env",
         rows::rows_legacy_env,
         {"EnvADSR", "EnvADR", "EnvD", "EnvH", "ModADSR", "EnvAHD", "EnvMulti", "EnvADDSR",
          "ModAHD"}},
        {"lfo", rows::rows_legacy_lfo, {"LfoA", "LfoB", "LfoC", "LfoShpA"}},
        {"random",
         rows::rows_legacy_random,
         {"RndPattern", "RndClkB", "RndTrig", "RndClkA", "RandomA", "RandomB"}},
        {"seq",
         rows::rows_legacy_seq,
         {"ClkGen", "seqLev", "seqVal", "seqEvent", "ClkDiv", "seqNote", "seqCtr"}},
        {"note",
         rows::rows_legacy_note,
         {"KeyQuant", "NoteQuant", "ZeroCnt", "NoteScaler", "PartQuant", "NoteDet", "PitchTrack"}},
        {"logic",
         rows::rows_legacy_logic,
         {"Invert", "Delay", "FlipFlop", "ADConv", "DAConv", "Pulse", "Gate", "E8Counter",
          "BinCounter", "CompLev", "CompSig"}},
        {"level",
         rows::rows_legacy_level,
         {"Constant", "ConstSwT", "LevAmp", "LevAdd", "LevMult", "ModAmt", "LevConv", "LevScaler",
          "Glide", "sH", "TH", "ConstSwM", "LevMod", "MinMax", "EnvFollow", "NoiseGate"}},
    };
    return f;
}

// Collects addresses rather than copies. The span returned by rows() is a temporary, so the
// pointers rely on the storage behind it living on after the loop. The list is rebuilt on each
// call, in families() order and then row order.
std::vector<const Spec*> all_rows() {
    std::vector<const Spec*> out;
    for (const Family& f : families())
        for (const Spec& s : f.rows())
            out.push_back(&s);
    return out;
}

// The range-based loop keeps the temporary vector alive while it runs, and the result refers to
// the Spec behind the pointer, so it remains valid once the vector is gone. An unknown kind is
// recorded as a failure without ending the test, and the caller gets a static empty row.
const Spec& row(std::string_view kind) {
    for (const Spec* s : all_rows())
        if (s->kind == kind)
            return *s;
    ADD_FAILURE() << "no row for " << kind;
    static const Spec none{};
    return none;
}

// Gives strings such as EnvADSR:1. They are more than message text: RowWideRules collects them and
// compares them with a written list, so changing the format means changing that list too.
std::string where(std::string_view kind, std::size_t i) {
    return std::string(kind) + ":" + std::to_string(i);
}

} // namespace

TEST(LegacyControlRows, FragmentsListTheirKindsOnceWithTableCategoryAndType) {
    for (const Family& f : families()) {
        std::span<const Spec> rows = f.rows();
        std::vector<std::string_view> got;
        for (const Spec& s : rows) {
            got.push_back(s.kind);
            int i = built_in_index(s.kind);
            ASSERT_GE(i, 0) << f.name << ": " << s.kind;
            const KindRow& t = kind_table[static_cast<std::size_t>(i)];
            EXPECT_EQ(s.category, t.category) << s.kind;
            // Each row here must be legacy, so the table's type is compared as it stands, with no
            // fallback to 0 for a negative one.
            EXPECT_TRUE(s.legacy) << s.kind;
            EXPECT_EQ(static_cast<int>(s.legacy_type), t.legacy_type) << s.kind;
            EXPECT_EQ(s.scale(), 0) << s.kind;
        }
        // The expected list is copied because the table is const and sort works in place. Sorting
        // both sides leaves the order of rows in a fragment free, while comparing vectors instead
        // of sets keeps duplicates: a kind that appears twice makes got one longer than want.
        std::vector<std::string_view> want = f.kinds;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << f.name;
    }
}

TEST(LegacyControlRows, PortKnobAndModeCounts) {
    struct Shape {
        std::string_view kind;
        std::size_t in, out, knobs, modes;
    };
    const Shape shapes[] = {
        {"EnvD", 3, 2, 2, 0},       {"EnvH", 3, 2, 2, 0},       {"EnvADSR", 3, 2, 8, 0},
        {"EnvADR", 3, 3, 8, 0},     {"EnvAHD", 3, 2, 7, 0},     {"ModADSR", 7, 2, 10, 0},
        {"ModAHD", 6, 2, 8, 0},     {"EnvADDSR", 3, 2, 11, 0},  {"EnvMulti", 3, 2, 13, 0},
        {"LfoA", 2, 1, 8, 0},       {"LfoB", 4, 2, 10, 0},      {"LfoC", 1, 1, 5, 1},
        {"LfoShpA", 6, 2, 12, 0},   {"RandomA", 1, 1, 7, 0},    {"RandomB", 2, 1, 9, 0},
        {"RndTrig", 4, 1, 4, 0},    {"RndClkA", 3, 1, 5, 0},    {"RndClkB", 4, 1, 5, 1},
        {"RndPattern", 5, 1, 7, 1}, {"ClkGen", 1, 4, 5, 0},     {"ClkDiv", 2, 1, 1, 1},
        {"seqLev", 6, 3, 38, 0},    {"seqVal", 6, 3, 38, 0},    {"seqNote", 8, 3, 37, 0},
        {"seqEvent", 6, 3, 36, 0},  {"seqCtr", 3, 2, 37, 0},    {"NoteDet", 0, 3, 1, 0},
        {"ZeroCnt", 1, 1, 0, 0},    {"PitchTrack", 1, 3, 1, 0}, {"KeyQuant", 1, 1, 14, 0},
        {"NoteQuant", 1, 1, 2, 0},  {"PartQuant", 1, 1, 1, 0},  {"NoteScaler", 1, 1, 1, 0},
        {"Invert", 2, 2, 0, 0},     {"Gate", 4, 2, 0, 2},       {"Delay", 2, 1, 3, 1},
        {"Pulse", 2, 1, 3, 1},      {"CompLev", 1, 1, 1, 0},    {"CompSig", 2, 1, 0, 0},
        {"ADConv", 1, 8, 0, 0},     {"DAConv", 8, 1, 0, 0},     {"E8Counter", 2, 8, 0, 0},
        {"BinCounter", 2, 8, 0, 0}, {"FlipFlop", 3, 2, 0, 1},   {"Constant", 0, 1, 2, 0},
        {"ConstSwT", 0, 1, 3, 0},   {"ConstSwM", 0, 1, 3, 0},   {"LevAmp", 1, 1, 2, 0},
        {"LevAdd", 1, 1, 2, 0},     {"LevMult", 2, 1, 0, 0},    {"ModAmt", 2, 1, 4, 0},
        {"LevMod", 3, 1, 2, 0},     {"LevConv", 1, 1, 2, 0},    {"LevScaler", 2, 2, 4, 0},
        {"MinMax", 2, 2, 0, 0},     {"Glide", 2, 1, 3, 0},      {"sH", 2, 1, 0, 0},
        {"TH", 2, 1, 0, 0},         {"EnvFollow", 1, 1, 2, 0},  {"NoiseGate", 1, 2, 4, 0},
    };
    // Ties the table to the rows: the families hold 9 + 4 + 6 + 7 + 7 + 11 + 16 = 60 kinds, and
    // there are 60 shapes. A row added without a shape is caught here, as the loop below visits
    // only the kinds that are listed.
    EXPECT_EQ(std::size(shapes), all_rows().size());
    for (const Shape& sh : shapes) {
        const Spec& s = row(sh.kind);
        EXPECT_EQ(s.inputs.size(), sh.in) << sh.kind;
        EXPECT_EQ(s.outputs.size(), sh.out) << sh.kind;
        EXPECT_EQ(s.params.size(), sh.knobs) << sh.kind;
        EXPECT_EQ(s.modes.size(), sh.modes) << sh.kind;
    }
}

TEST(LegacyControlRows, KnobSpotChecks) {
    using K = Mapping::Kind;
    using S = Scaling;
    struct Case {
        std::string_view kind;
        std::size_t index;
        std::string_view name;
        // No minimum is listed because the loop expects 0 for each case. For a plain knob, max is
        // the highest whole value and not the number of settings: OutType of EnvADSR has a max of
        // 5 and so six settings, 0 to 5.
        float max, default_;
        K mapping;
        S scaling;
        std::string_view unit;
    };
    // Positions matter where counts cannot tell rows apart. In seqLev, knob 15 is still a Step
    // with max 127 while knob 16 is already an Event with max 1, which fixes the border between
    // the two. seqLev and seqVal agree in their port, knob and mode counts but differ in the
    // default of Pol at knob 34, 1 against 0.
    const Case cases[] = {
        {"EnvD", 0, "Decay", 127, 54, K::legacy, S::linear, ""},
        {"EnvADSR", 1, "Attack", 127, 0, K::legacy, S::linear, "s"},
        {"EnvADSR", 3, "Sustain", 127, 100, K::fraction, S::linear, ""},
        {"EnvADSR", 5, "OutType", 5, 0, K::plain, S::stepped, ""},
        {"EnvADR", 3, "DecayRelease", 127, 54, K::legacy, S::linear, "s"},
        {"EnvADR", 4, "TrigGate", 1, 1, K::plain, S::stepped, ""},
        {"ModADSR", 6, "SustainMod", 127, 0, K::fraction, S::linear, ""},
        {"ModADSR", 7, "ReleaseMod", 127, 0, K::legacy, S::linear, ""},
        {"ModAHD", 1, "Hold", 127, 32, K::legacy, S::linear, "s"},
        {"EnvADDSR", 6, "Break2", 127, 70, K::fraction, S::linear, ""},
        {"EnvADDSR", 8, "SusPlac", 1, 1, K::plain, S::stepped, ""},
        {"EnvMulti", 3, "Level4", 127, 0, K::fraction, S::linear, ""},
        {"EnvMulti", 9, "SusPlac", 3, 2, K::plain, S::stepped, ""},
        {"EnvMulti", 10, "OutType", 4, 0, K::plain, S::stepped, ""},
        {"LfoA", 2, "KBT", 4, 0, K::plain, S::stepped, ""},
        {"LfoA", 6, "OutType", 5, 4, K::plain, S::stepped, ""},
        {"LfoB", 2, "Range", 4, 1, K::plain, S::stepped, ""},
        {"LfoB", 9, "PhaseMod", 127, 0, K::fraction, S::linear, ""},
        {"LfoShpA", 5, "Shape", 127, 64, K::legacy, S::linear, ""},
        {"LfoShpA", 11, "Wave", 5, 0, K::plain, S::stepped, ""},
        {"RandomA", 6, "Step", 3, 3, K::plain, S::stepped, ""},
        {"RandomB", 4, "Step", 127, 127, K::legacy, S::linear, ""},
        {"RndPattern", 3, "Loop", 127, 15, K::legacy, S::linear, ""},
        {"RndClkB", 4, "StepMod", 127, 0, K::legacy, S::linear, ""},
        {"ClkGen", 0, "Tempo", 127, 64, K::legacy, S::linear, "BPM"},
        {"ClkGen", 3, "Sync", 5, 2, K::plain, S::stepped, ""},
        {"seqLev", 15, "Step", 127, 0, K::legacy, S::linear, ""},
        {"seqLev", 16, "Event", 1, 0, K::plain, S::stepped, ""},
        {"seqLev", 34, "Pol", 1, 1, K::plain, S::stepped, ""},
        {"seqVal", 34, "Pol", 1, 0, K::plain, S::stepped, ""},
        {"seqNote", 0, "Step", 127, 64, K::legacy, S::linear, ""},
        {"seqNote", 34, "TG", 1, 0, K::plain, S::stepped, ""},
        {"seqEvent", 15, "Event", 1, 0, K::plain, S::stepped, ""},
        {"seqEvent", 33, "Length", 15, 15, K::plain, S::stepped, ""},
        {"seqCtr", 34, "XFade", 3, 0, K::plain, S::stepped, ""},
        {"KeyQuant", 13, "D#", 1, 0, K::plain, S::stepped, ""},
        {"NoteQuant", 1, "Notes", 127, 0, K::legacy, S::linear, ""},
        {"PitchTrack", 0, "Thresh", 127, 20, K::legacy, S::linear, ""},
        {"Delay", 2, "Range", 2, 1, K::plain, S::stepped, ""},
        {"Pulse", 0, "Time", 127, 1, K::legacy, S::linear, ""},
        {"Pulse", 1, "TimeMod", 127, 0, K::fraction, S::linear, ""},
        {"LevAmp", 1, "Type", 1, 0, K::plain, S::stepped, ""},
        {"ModAmt", 0, "Amount", 127, 100, K::legacy, S::linear, ""},
        {"LevConv", 0, "OutType", 5, 4, K::plain, S::stepped, ""},
        {"LevScaler", 3, "KBT", 1, 1, K::plain, S::stepped, ""},
        {"NoiseGate", 2, "Release", 127, 64, K::legacy, S::linear, ""},
    };
    for (const Case& c : cases) {
        const Spec& s = row(c.kind);
        // Without this check a row with too few knobs would be read past its end. A failure ends
        // the whole test, so later cases are not reported in that run.
        ASSERT_LT(c.index, s.params.size()) << c.kind;
        const ParamSpec& p = s.params[c.index];
        std::string at = where(c.kind, c.index);
        EXPECT_EQ(p.name, c.name) << at;
        EXPECT_EQ(p.min, 0.0f) << at;
        EXPECT_EQ(p.max, c.max) << at;
        EXPECT_EQ(p.default_, c.default_) << at;
        EXPECT_EQ(p.mapping.kind, c.mapping) << at;
        EXPECT_EQ(p.scaling, c.scaling) << at;
        EXPECT_EQ(p.unit, c.unit) << at;
    }
}

TEST(LegacyControlRows, PortSpotChecks) {
    struct Case {
        std::string_view kind;
        bool output;
        // Counted from 0 within the chosen side only, so b7 of ADConv at output 7 is the last of
        // its eight outputs, whatever inputs the row has.
        std::size_t index;
        std::string_view name;
        std::uint8_t signal;
        // Empty means that the port must have no link: an empty optional equals only another empty
        // one, so an unexpected link fails as well. A set value is a knob index, and the names
        // need not match. PhaseIn of LfoB is tied to knob 9, which KnobSpotChecks knows as
        // PhaseMod.
        std::optional<std::uint8_t> knob;
        bool pitch;
    };
    const Case cases[] = {
        {"ModADSR", false, 4, "ReleaseMod", control, 7, false},
        {"ModADSR", false, 5, "In", audio, {}, false},
        {"ModAHD", false, 2, "HoldMod", control, 4, false},
        {"EnvADR", true, 2, "End", logic, {}, false},
        {"EnvADSR", false, 0, "in", audio, {}, false},
        {"LfoB", false, 3, "PhaseIn", control, 9, false},
        {"LfoB", true, 1, "Sync", control, {}, false},
        {"LfoShpA", false, 3, "ShapeIn", control, 8, false},
        {"LfoShpA", false, 4, "PhaseIn", control, 6, false},
        {"RandomB", false, 1, "RateVar", control, 3, false},
        {"RndTrig", false, 3, "ProbMod", control, 1, false},
        {"RndTrig", true, 0, "Out", logic, {}, false},
        {"RndPattern", false, 4, "StepMod", control, 4, false},
        {"ClkGen", true, 3, "Active", logic, {}, false},
        {"seqNote", true, 1, "Note", control, {}, true},
        {"seqNote", false, 6, "RecVal", control, {}, false},
        {"seqCtr", false, 2, "TrigIn", logic, {}, false},
        {"PitchTrack", true, 0, "Period", logic, {}, false},
        {"Delay", false, 1, "TimeMod", control, 1, false},
        {"ADConv", true, 7, "b7", logic, {}, false},
        {"DAConv", true, 0, "Out", audio, {}, false},
        {"BinCounter", true, 7, "Out128", logic, {}, false},
        {"CompSig", false, 1, "B", audio, {}, false},
        {"LevMod", false, 2, "DepthMod", control, 0, false},
        {"LevScaler", true, 0, "Level", control, {}, false},
        {"Glide", false, 1, "On", logic, {}, false},
        {"NoiseGate", true, 1, "Env", control, {}, false},
    };
    for (const Case& c : cases) {
        const Spec& s = row(c.kind);
        // Inputs and outputs are both lists of PortSpec, so one span can stand for either side and
        // the checks below are written once.
        std::span<const PortSpec> ports = c.output ? s.outputs : s.inputs;
        ASSERT_LT(c.index, ports.size()) << c.kind;
        const PortSpec& p = ports[c.index];
        // LfoB is checked at input 3 and output 1, and other rows have the same number on both
        // sides; the suffix keeps the two numberings apart in messages.
        std::string at = where(c.kind, c.index) + (c.output ? " out" : " in");
        EXPECT_EQ(p.name, c.name) << at;
        EXPECT_EQ(p.signal, c.signal) << at;
        EXPECT_EQ(p.knob, c.knob) << at;
        EXPECT_EQ(p.pitch, c.pitch) << at;
    }
}

TEST(LegacyControlRows, OnlyTheListedInputsReadANonZeroNormal) {
    std::set<std::string> got;
    for (const Spec* s : all_rows()) {
        for (const PortSpec& p : s->inputs)
            if (p.normal != 0.0f) {
                // The amount is checked on the spot, so the set needs to record only which inputs
                // have one. A listed input with another non-zero value fails here, while one that
                // drops to 0 goes missing from the set.
                EXPECT_EQ(p.normal, 0.25f) << s->kind << " " << p.name;
                got.insert(std::string(s->kind) + " " + std::string(p.name));
            }
        for (const PortSpec& p : s->outputs)
            EXPECT_EQ(p.normal, 0.0f) << s->kind << " " << p.name;
    }
    // Fourteen inputs in all: AM on each of the nine envelope kinds, Rst on the four Rnd kinds,
    // and Dir on LfoShpA. A std::set keeps itself sorted, so the entries may be written in any
    // order.
    const std::set<std::string> want = {
        "EnvADSR AM",  "EnvADR AM",   "EnvD AM",     "EnvH AM",     "ModADSR AM",
        "EnvAHD AM",   "EnvMulti AM", "EnvADDSR AM", "ModAHD AM",   "RndPattern Rst",
        "RndClkB Rst", "RndTrig Rst", "RndClkA Rst", "LfoShpA Dir",
    };
    EXPECT_EQ(got, want);
}

TEST(LegacyControlRows, Modes) {
    struct Case {
        std::string_view kind;
        std::size_t index;
        std::string_view name;
        std::uint8_t count, default_;
    };
    // These nine entries match the mode counts in PortKnobAndModeCounts: Gate has two modes, hence
    // its indices 0 and 1, and seven other kinds have one each. A mode added to a row needs both
    // tables updated.
    const Case cases[] = {
        {"LfoC", 0, "Wave", 8, 0},       {"RndClkB", 0, "Character", 2, 0},
        {"RndPattern", 0, "Mode", 2, 0}, {"ClkDiv", 0, "Type", 2, 0},
        {"Gate", 0, "Type1", 6, 0},      {"Gate", 1, "Type2", 6, 0},
        {"Delay", 0, "Mode", 3, 0},      {"Pulse", 0, "Mode", 2, 0},
        {"FlipFlop", 0, "Type", 2, 0},
    };
    for (const Case& c : cases) {
        const Spec& s = row(c.kind);
        ASSERT_LT(c.index, s.modes.size()) << c.kind;
        const ModeSpec& m = s.modes[c.index];
        EXPECT_EQ(m.name, c.name) << c.kind;
        EXPECT_EQ(m.count, c.count) << c.kind;
        EXPECT_EQ(m.default_, c.default_) << c.kind;
    }
}

// Rules every legacy control row keeps: whole values are stepped plain knobs,
// everything else is a linear 0..127 knob; ports name real knobs and nothing is
// retired; only the envelope time knobs (and the clock tempo) carry a unit.
TEST(LegacyControlRows, RowWideRules) {
    // operator[] creates a missing entry with the value 0, so counting needs no setup, and a
    // mapping kind that no knob uses would simply read as 0 in the totals below.
    std::map<Mapping::Kind, int> mappings;
    std::vector<std::string> seconds;
    std::size_t knobs = 0;
    for (const Spec* s : all_rows()) {
        for (std::size_t i = 0; i < s->params.size(); ++i) {
            const ParamSpec& p = s->params[i];
            std::string at = where(s->kind, i);
            ++knobs;
            ++mappings[p.mapping.kind];
            EXPECT_EQ(p.min, 0.0f) << at;
            EXPECT_GE(p.default_, p.min) << at;
            EXPECT_LE(p.default_, p.max) << at;
            EXPECT_TRUE(p.choices.empty()) << at;
            // The mapping decides the two checks that follow. A plain knob must be stepped and may
            // have its own upper limit, such as 4 for KBT of LfoA. Any other knob must be linear
            // and end at 127.
            bool plain = p.mapping.kind == Mapping::Kind::plain;
            EXPECT_EQ(p.scaling, plain ? Scaling::stepped : Scaling::linear) << at;
            if (!plain) {
                EXPECT_EQ(p.max, 127.0f) << at;
            }
            // Knobs in seconds are collected rather than judged here, since the full list is
            // compared after the loop. Knob 0 of ClkGen is the one exemption from the empty unit;
            // its BPM is checked in KnobSpotChecks.
            if (p.unit == "s") {
                seconds.push_back(at);
            } else if (s->kind != "ClkGen" || i != 0) {
                EXPECT_EQ(p.unit, "") << at;
            }
            EXPECT_FALSE(s->hidden(i)) << at;
        }
        // The same rules hold for both sides of a row, so the braces make a short list of the two
        // spans and the inner loop runs over each in turn.
        for (std::span<const PortSpec> ports : {s->inputs, s->outputs})
            for (const PortSpec& p : ports) {
                if (p.knob) {
                    EXPECT_LT(*p.knob, s->params.size()) << s->kind << " " << p.name;
                }
                // An optional counts as true whenever it is set, whatever it contains, so an adds
                // of 0 would fail too. The same goes for retired and depth.
                EXPECT_FALSE(p.adds) << s->kind << " " << p.name;
                EXPECT_FALSE(p.retired) << s->kind << " " << p.name;
                EXPECT_FALSE(p.depth) << s->kind << " " << p.name;
                EXPECT_FALSE(p.hidden) << s->kind << " " << p.name;
                // The signal is compared as a number, with logic as the highest value accepted;
                // control and audio ports pass below it.
                EXPECT_LE(p.signal, logic) << s->kind << " " << p.name;
            }
    }
    // The rows arrive in fragment order, so the list is sorted to match the written one. The
    // comparison is textual, which means an index of 10 would sort before 2 within the same kind.
    // EnvD, EnvH and ModADSR contribute nothing, so a seconds unit given to one of their knobs
    // fails here.
    std::sort(seconds.begin(), seconds.end());
    std::vector<std::string> want = {
        "EnvADDSR:2", "EnvADDSR:3", "EnvADDSR:5", "EnvADDSR:7", "EnvADR:1",
        "EnvADR:3",   "EnvADSR:1",  "EnvADSR:2",  "EnvADSR:4",  "EnvAHD:1",
        "EnvAHD:2",   "EnvAHD:4",   "EnvMulti:4", "EnvMulti:5", "EnvMulti:6",
        "EnvMulti:7", "ModAHD:0",   "ModAHD:1",   "ModAHD:2",
    };
    EXPECT_EQ(seconds, want);
    // Subtotals of these families within the whole table.
    EXPECT_EQ(knobs, 393u);
    // The three counts add up to the total above, 150 + 231 + 12 = 393, which leaves no knob in
    // these families with a direct, range or pitch mapping. Adding or removing one knob therefore
    // changes the total and one of these lines.
    EXPECT_EQ(mappings[Mapping::Kind::legacy], 150);
    EXPECT_EQ(mappings[Mapping::Kind::plain], 231);
    EXPECT_EQ(mappings[Mapping::Kind::fraction], 12);
}
