/*
 * Pins the spec rows of the legacy audio and Faust fragments against values written out by hand
 * and against kind_table. fragments() pairs each row function with the kinds it must return;
 * find() walks those fragments to fetch one row by kind, and for_each_row() sweeps them. The
 * table-driven tests compare chosen ports, knobs and modes of single rows, while the sweeping ones
 * check shared rules or collect exceptions. The last test calls the row functions directly to
 * total their knobs. The tests share only constant data and do not depend on the order they run
 * in.
 */
#include "rovivev/spec/spec.hpp"
#include "rovivev/spec/table.hpp"
#include "spec_rows/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace rovivev::spec;

namespace {

using Fragment = std::span<const Spec> (*)();

// Pairs a row function with the kinds it must return. The kinds are spelled out apart from the
// rows, so a row that is dropped, doubled or renamed shows up as a difference. The name serves
// only the failure messages.
struct FragmentCase {
    const char* name;
    Fragment rows;
    std::vector<std::string_view> kinds;
};

// The table is a function-local static, built on the first call and shared afterwards, so
// references into it stay valid between calls. A kind added to either fragment has to be added to
// its list here too, or the size check in the first test fails.
const std::vector<FragmentCase>& fragments() {
    static const std::vector<FragmentCase> cases = {
        {"legacy audio",
         rows::rows_legacy_audio,
         {"FltLP",       "FltHP",     "OscA",       "OscB",       "OscC",      "OscD",
          "stChorus",    "FltNord",   "DelayB",     "Overdrive",  "Noise",     "OscPM",
          "FltMulti",    "Clip",      "DlySingleA", "DlySingleB", "OscDual",   "saturate",
          "Phaser",      "OscString", "EqPeak",     "Eq2Band",    "Eq3Band",   "DlyStereo",
          "FltClassic",  "shpExp",    "Digitizer",  "WahWah",     "FltComb",   "Rect",
          "DelayDual",   "OscNoise",  "WaveWrap",   "FltPhase",   "FltStatic", "FltVoice",
          "OscPerc",     "Flanger",   "DelayA",     "DrumSynth",  "Reverb",    "Compress",
          "OscShpA",     "OscShpB",   "OscMaster",  "PShift",     "DlyEight",  "DelayQuad",
          "DlyShiftReg", "DlyClock",  "shpStatic",  "FreqShift",  "MetNoise",  "scratch",
          "DXRouter",    "Operator",  "Vocoder"}},
        {"faust", rows::rows_faust, {"faust/MoogLP", "faust/Comb", "faust/Notch"}},
    };
    return cases;
}

// Scans the fragments in order and returns the first row of that kind. A miss is recorded with
// ADD_FAILURE, because the fatal gtest macros need a function that returns void; the static empty
// row then gives the caller something valid to refer to. Otherwise the reference points into the
// fragment's own storage, which must outlive the call.
const Spec& find(std::string_view kind) {
    for (const FragmentCase& f : fragments())
        for (const Spec& s : f.rows())
            if (s.kind == kind)
                return s;
    ADD_FAILURE() << "no row for " << kind;
    static const Spec none{};
    return none;
}

// Calls f on the legacy audio rows first, then on the Faust ones. An ASSERT inside f would leave
// only that one call and the sweep would go on, so checks that guard a later step must sit in the
// same call.
template <typename F> void for_each_row(F f) {
    for (const FragmentCase& frag : fragments())
        for (const Spec& s : frag.rows())
            f(s);
}

// Builds the tail of a failure message, such as OscA input 1, with a zero-based index. Both views
// are turned into strings first because C++20 has no operator+ that joins a std::string and a
// std::string_view.
std::string where(const Spec& s, std::string_view what, std::size_t i) {
    return std::string(s.kind) + " " + std::string(what) + " " + std::to_string(i);
}

} // namespace

TEST(LegacyAudioRows, FragmentsListTheirKindsOnceWithTheTablesCategoryAndType) {
    for (const FragmentCase& f : fragments()) {
        std::span<const Spec> rows = f.rows();
        // The size check and the counts below work as a pair. For faust, three rows with each of
        // three different kinds found exactly once leave no room for a duplicate or an unlisted
        // row. The size alone would miss a renamed kind, and the counts alone would miss an extra
        // one.
        EXPECT_EQ(rows.size(), f.kinds.size()) << f.name;
        for (std::string_view kind : f.kinds)
            EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                    [&](const Spec& s) { return s.kind == kind; }),
                      1)
                << f.name << ": " << kind;
        for (const Spec& s : rows) {
            int i = built_in_index(s.kind);
            // A negative index has to stop the test here: cast to size_t, -1 would become a huge
            // subscript into kind_table.
            ASSERT_GE(i, 0) << s.kind;
            const KindRow& row = kind_table[static_cast<std::size_t>(i)];
            EXPECT_EQ(s.category, row.category) << s.kind;
            // A negative legacy_type in kind_table marks a kind that is not legacy, and its row
            // must then hold false and 0. Since 0 also counts as a real type, the number alone
            // cannot tell the two apart: a table value of -1 expects false and 0, a table value of
            // 0 expects true and 0.
            EXPECT_EQ(s.legacy, row.legacy_type >= 0) << s.kind;
            EXPECT_EQ(s.legacy_type, row.legacy_type >= 0 ? row.legacy_type : 0) << s.kind;
        }
    }
}

TEST(LegacyAudioRows, CountsOfPortsKnobsAndModes) {
    struct Case {
        std::string_view kind;
        std::size_t in, out, knobs, modes;
    } cases[] = {
        {"FltLP", 2, 1, 4, 1},        {"FltHP", 2, 1, 4, 1},      {"OscA", 2, 1, 7, 0},
        {"OscB", 5, 1, 11, 0},        {"OscC", 4, 1, 8, 1},       {"OscD", 1, 1, 5, 1},
        {"stChorus", 1, 2, 3, 0},     {"FltNord", 5, 1, 10, 0},   {"DelayB", 3, 1, 9, 1},
        {"Overdrive", 2, 1, 5, 0},    {"Noise", 0, 1, 2, 0},      {"OscPM", 4, 1, 7, 1},
        {"FltMulti", 3, 3, 7, 0},     {"Clip", 2, 1, 4, 0},       {"DlySingleA", 1, 1, 1, 1},
        {"DlySingleB", 2, 1, 2, 1},   {"OscDual", 5, 1, 14, 0},   {"saturate", 2, 1, 4, 0},
        {"Phaser", 1, 1, 4, 0},       {"OscString", 3, 1, 8, 0},  {"EqPeak", 1, 1, 5, 0},
        {"Eq2Band", 1, 1, 6, 0},      {"Eq3Band", 1, 1, 8, 0},    {"DlyStereo", 1, 2, 11, 1},
        {"FltClassic", 3, 1, 6, 0},   {"shpExp", 2, 1, 4, 0},     {"Digitizer", 2, 1, 4, 0},
        {"WahWah", 2, 1, 3, 0},       {"FltComb", 4, 1, 8, 0},    {"Rect", 1, 1, 2, 0},
        {"DelayDual", 3, 2, 4, 1},    {"OscNoise", 3, 1, 8, 0},   {"WaveWrap", 2, 1, 3, 0},
        {"FltPhase", 5, 1, 11, 0},    {"FltStatic", 1, 1, 5, 0},  {"FltVoice", 3, 1, 10, 0},
        {"OscPerc", 3, 1, 9, 0},      {"Flanger", 1, 1, 4, 0},    {"DelayA", 1, 1, 6, 1},
        {"DrumSynth", 3, 1, 16, 0},   {"Reverb", 2, 2, 4, 1},     {"Compress", 3, 2, 7, 0},
        {"OscShpA", 5, 1, 11, 0},     {"OscShpB", 5, 1, 10, 1},   {"OscMaster", 2, 1, 5, 0},
        {"PShift", 2, 1, 5, 0},       {"DlyEight", 1, 8, 1, 1},   {"DelayQuad", 5, 5, 9, 1},
        {"DlyShiftReg", 2, 8, 0, 0},  {"DlyClock", 2, 1, 1, 0},   {"shpStatic", 1, 1, 2, 0},
        {"FreqShift", 2, 2, 4, 0},    {"MetNoise", 2, 1, 5, 0},   {"scratch", 2, 1, 4, 0},
        {"DXRouter", 6, 7, 2, 0},     {"Operator", 7, 1, 25, 0},  {"Vocoder", 2, 1, 18, 0},
        {"faust/MoogLP", 1, 1, 2, 0}, {"faust/Comb", 3, 3, 8, 0}, {"faust/Notch", 3, 2, 6, 0},
    };
    // Modes are counted apart from knobs, so FltLP must have four params and, besides them, one
    // mode. The loop visits only the kinds listed above, so a new kind needs an entry here as well
    // as in fragments().
    for (const Case& c : cases) {
        const Spec& s = find(c.kind);
        EXPECT_EQ(s.inputs.size(), c.in) << c.kind;
        EXPECT_EQ(s.outputs.size(), c.out) << c.kind;
        EXPECT_EQ(s.params.size(), c.knobs) << c.kind;
        EXPECT_EQ(s.modes.size(), c.modes) << c.kind;
    }
}

// Rules every row of both fragments keeps; a slip in one row breaks one of them.
TEST(LegacyAudioRows, EveryRowIsWellFormed) {
    for_each_row([](const Spec& s) {
        // The set starts empty for each row, so FltLP and FltHP may both have a Freq knob, but one
        // row may not have two. The second of two equal names makes insert() report false, and the
        // message gives its index.
        std::set<std::string_view> knob_names;
        for (std::size_t k = 0; k < s.params.size(); ++k) {
            const ParamSpec& p = s.params[k];
            EXPECT_TRUE(knob_names.insert(p.name).second) << where(s, "knob", k);
            // Both ends are allowed as defaults: KBT of FltNord rests on its minimum of 0, and
            // SqrLevel of OscDual on its maximum of 127.
            EXPECT_LE(p.min, p.default_) << where(s, "knob", k);
            EXPECT_LE(p.default_, p.max) << where(s, "knob", k);
            EXPECT_TRUE(p.choices.empty()) << where(s, "knob", k);
            // The legacy family never hands a stored value through unchanged; Faust kinds do.
            EXPECT_EQ(p.mapping.kind == Mapping::Kind::direct, !s.legacy) << where(s, "knob", k);
        }
        for (std::size_t i = 0; i < s.inputs.size(); ++i) {
            const PortSpec& p = s.inputs[i];
            // The link is optional and must be tested before it is dereferenced. It is an index
            // into the params of the same row, so in a row with four knobs 3 is the highest valid
            // link.
            if (p.knob) {
                EXPECT_LT(*p.knob, s.params.size()) << where(s, "input", i);
            }
            if (p.adds) {
                // Only a pitch input shows on the tuning knob, one step per legacy semitone.
                EXPECT_TRUE(p.knob.has_value()) << where(s, "input", i);
                EXPECT_EQ(*p.adds, 256.0f) << where(s, "input", i);
                EXPECT_EQ(p.name, "Pitch") << where(s, "input", i);
                // An empty optional does not equal 0, so this line demands that the link exists as
                // well as that it names the first knob.
                EXPECT_EQ(p.knob, 0) << where(s, "input", i);
            }
            // This is the converse of the block above: a Pitch input tied to knob 0 must carry
            // adds. The knob test matters, because FltPhase has a Pitch input tied to knob 1 that
            // has no adds, as KnobLinksOfInputs confirms.
            if (p.name == "Pitch" && p.knob == 0) {
                EXPECT_TRUE(p.adds.has_value()) << where(s, "input", i);
            }
            EXPECT_FALSE(p.depth.has_value()) << where(s, "input", i);
            EXPECT_FALSE(p.hidden) << where(s, "input", i);
        }
        for (const PortSpec& p : s.outputs) {
            EXPECT_FALSE(p.knob.has_value()) << s.kind << " " << p.name;
            EXPECT_FALSE(p.retired.has_value()) << s.kind << " " << p.name;
        }
        // The default is a zero-based choice, so it must stay below count, which also rules out a
        // mode with no choices. Slope of FltLP has six choices, 0 to 5, and starts at 1.
        for (const ModeSpec& m : s.modes)
            EXPECT_LT(m.default_, m.count) << s.kind << " " << m.name;
    });
}

// Links are bare indices, so a knob inserted or moved in a row would aim an input at the wrong one
// while the range check in EveryRowIsWellFormed still passed. Pinning exact numbers catches that:
// Res of FltNord must stay on knob 9, the last of its ten.
TEST(LegacyAudioRows, KnobLinksOfInputs) {
    struct Case {
        std::string_view kind;
        std::size_t input;
        std::string_view name;
        std::uint8_t knob;
        // Says only whether the input carries adds at all; the amount, 256, is checked in
        // EveryRowIsWellFormed.
        bool adds;
    } cases[] = {
        {"FltLP", 1, "mod", 1, false},
        {"OscA", 0, "Pitch", 0, true},
        {"OscA", 1, "PitchMod", 3, false},
        {"OscC", 0, "PitchMod", 7, false},
        {"OscC", 3, "Pitch", 0, true},
        {"FltNord", 4, "Res", 9, false},
        {"OscPM", 2, "PM", 4, false},
        {"OscDual", 4, "PhaseMod", 12, false},
        {"FltClassic", 1, "PitchVar", 1, false},
        {"FltComb", 1, "Pitch", 0, true},
        {"FltPhase", 3, "FBMod", 8, false},
        {"FltPhase", 4, "Pitch", 1, false},
        {"FltVoice", 2, "FreqMod", 7, false},
        {"DelayQuad", 4, "mod4", 7, false},
        {"MetNoise", 1, "ColorMod", 4, false},
        {"FreqShift", 1, "Shift", 1, false},
    };
    for (const Case& c : cases) {
        const Spec& s = find(c.kind);
        // A position past the end stops the whole test before the subscript below, so the cases
        // after it are not run.
        ASSERT_LT(c.input, s.inputs.size()) << c.kind;
        const PortSpec& p = s.inputs[c.input];
        EXPECT_EQ(p.name, c.name) << c.kind;
        EXPECT_EQ(p.knob, c.knob) << c.kind << " " << c.name;
        EXPECT_EQ(p.adds.has_value(), c.adds) << c.kind << " " << c.name;
    }
}

TEST(LegacyAudioRows, KnobRangesDefaultsAndMappings) {
    using K = Mapping::Kind;
    struct Case {
        std::string_view kind;
        std::size_t knob;
        std::string_view name, unit;
        // These are stored values, not what to_real() returns. Freq of FltLP has the unit Hz but
        // runs from 0 to 127, because its pitch mapping does the conversion. Freq of faust/MoogLP
        // is mapped direct, so its limits of 20 and 20000 are already the real ones.
        float min, max, default_;
        K mapping;
        Scaling scaling;
    } cases[] = {
        {"FltLP", 0, "Freq", "Hz", 0, 127, 75, K::pitch, Scaling::linear},
        {"FltHP", 0, "Freq", "Hz", 0, 127, 60, K::pitch, Scaling::linear},
        {"FltNord", 2, "KBT", "", 0, 4, 0, K::range, Scaling::stepped},
        {"FltClassic", 2, "KBT", "", 0, 4, 0, K::plain, Scaling::stepped},
        {"FltStatic", 4, "GC", "", 0, 1, 0, K::plain, Scaling::stepped},
        {"OscDual", 5, "SqrLevel", "", 0, 127, 127, K::fraction, Scaling::linear},
        {"DrumSynth", 6, "FltFreq", "Hz", 0, 127, 57, K::pitch, Scaling::linear},
        {"DrumSynth", 10, "FltType", "", 0, 2, 1, K::plain, Scaling::stepped},
        {"Compress", 1, "Ratio", "", 0, 66, 20, K::legacy, Scaling::linear},
        {"Compress", 4, "Output", "", 0, 42, 30, K::legacy, Scaling::linear},
        {"Digitizer", 0, "Bits", "", 0, 12, 11, K::plain, Scaling::stepped},
        {"Operator", 3, "Coarse", "", 0, 31, 1, K::plain, Scaling::stepped},
        {"Operator", 24, "KBG", "", 0, 1, 1, K::plain, Scaling::stepped},
        {"Vocoder", 15, "Band16", "", 0, 16, 16, K::plain, Scaling::stepped},
        {"faust/MoogLP", 0, "Freq", "Hz", 20, 20000, 1000, K::direct, Scaling::exponential},
        {"faust/Comb", 1, "Combs", "", 1, 8, 3, K::direct, Scaling::stepped},
        {"faust/Comb", 3, "Feedback", "%", -99, 99, 80, K::direct, Scaling::linear},
        {"faust/Notch", 1, "Width", "oct", 0.05f, 4, 1, K::direct, Scaling::exponential},
        {"faust/Notch", 3, "Steep", "", 0, 1, 0, K::direct, Scaling::stepped},
    };
    for (const Case& c : cases) {
        const Spec& s = find(c.kind);
        ASSERT_LT(c.knob, s.params.size()) << c.kind;
        const ParamSpec& p = s.params[c.knob];
        EXPECT_EQ(p.name, c.name) << c.kind;
        EXPECT_EQ(p.unit, c.unit) << c.kind << " " << c.name;
        EXPECT_EQ(p.min, c.min) << c.kind << " " << c.name;
        EXPECT_EQ(p.max, c.max) << c.kind << " " << c.name;
        EXPECT_EQ(p.default_, c.default_) << c.kind << " " << c.name;
        EXPECT_EQ(p.mapping.kind, c.mapping) << c.kind << " " << c.name;
        EXPECT_EQ(p.scaling, c.scaling) << c.kind << " " << c.name;
    }
}

// Pitch knobs move in semitones: FltLP gives 440 at 60 and FltMulti 880 at 72, twelve steps for
// one doubling. DrumSynth gives about 329.63 at the same 60, which is 440 * 2^(-5/12), so the
// reference pitch depends on the knob. EXPECT_FLOAT_EQ leaves four units in the last place for
// rounding in the conversion.
TEST(LegacyAudioRows, PitchAndRangeKnobsGiveTheirRealValues) {
    struct Case {
        std::string_view kind;
        std::size_t knob;
        float stored, real;
    } cases[] = {
        {"FltLP", 0, 60, 440.0f},
        {"FltMulti", 0, 72, 880.0f},
        {"DrumSynth", 6, 60, 329.6275634765625f},
        {"FltHP", 2, 2, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(find(c.kind).params[c.knob].to_real(c.stored), c.real) << c.kind;
}

TEST(LegacyAudioRows, Modes) {
    struct Case {
        std::string_view kind, name;
        std::uint8_t count, default_;
    } cases[] = {
        {"FltLP", "Slope", 6, 1},     {"OscC", "Wave", 6, 2},    {"OscPM", "Wave", 2, 0},
        {"OscShpB", "Wave", 8, 0},    {"DelayB", "Range", 4, 0}, {"DlyStereo", "Range", 3, 0},
        {"DelayQuad", "Range", 7, 3}, {"Reverb", "Type", 4, 0},
    };
    for (const Case& c : cases) {
        const Spec& s = find(c.kind);
        // The kinds in this table have exactly one mode each, and asserting that first is what
        // allows modes[0] to be read below.
        ASSERT_EQ(s.modes.size(), 1u) << c.kind;
        EXPECT_EQ(s.modes[0].name, c.name) << c.kind;
        EXPECT_EQ(s.modes[0].count, c.count) << c.kind;
        EXPECT_EQ(s.modes[0].default_, c.default_) << c.kind;
    }
}

// Normals, pitch flags, logic signals and retired inputs are rare here: list them all.
TEST(LegacyAudioRows, SpecialInputsAreExactlyTheListedOnes) {
    std::map<std::string, std::string> found;
    for_each_row([&](const Spec& s) {
        for (const PortSpec& p : s.inputs) {
            // Tags are appended in a fixed order, so an input with two properties gives one
            // predictable string. std::to_string prints six decimals, which is why a normal of
            // 0.25 is expected as 0.250000. Inputs that earn no tag are not recorded.
            std::string what;
            if (p.normal != 0.0f)
                what += "normal " + std::to_string(p.normal) + ";";
            if (p.pitch)
                what += "pitch;";
            if (p.signal == logic)
                what += "logic;";
            if (p.retired)
                what += "retired;";
            if (!what.empty())
                found[std::string(s.kind) + " " + std::string(p.name)] = what;
        }
    });
    const std::map<std::string, std::string> expected = {
        {"DrumSynth Trig", "logic;"},          {"DrumSynth Vel", "normal 0.250000;"},
        {"DlyShiftReg clk", "logic;"},         {"DlyClock clk", "logic;"},
        {"Operator Freq", "normal 0.125000;"}, {"Operator Gate", "logic;"},
        {"Operator AMod", "normal 0.250000;"}, {"faust/Comb V/Oct", "pitch;"},
        {"faust/Comb FM", "retired;"},         {"faust/Notch V/Oct", "pitch;"},
        {"faust/Notch FM", "retired;"},
    };
    // Comparing whole maps works in both directions: it fails when a listed input loses its
    // property and when an unlisted one gains any. FM of faust/Comb, for example, must be retired
    // and carry no other tag.
    EXPECT_EQ(found, expected);
}

TEST(LegacyAudioRows, RetiredFmInputsOfFaustFilters) {
    struct Case {
        std::string_view kind;
        std::uint8_t depth;
    } cases[] = {{"faust/Comb", 6}, {"faust/Notch", 4}};
    for (const Case& c : cases) {
        const Spec& s = find(c.kind);
        // The retired record refers to two knobs by index, so each index is checked together with
        // the name found there. For faust/Comb, knob 0 must be Freq and depth 6 must be the knob
        // called FM; moving either without updating the record fails here.
        const PortSpec& fm = s.inputs[2];
        EXPECT_EQ(fm.name, "FM");
        ASSERT_TRUE(fm.retired.has_value()) << c.kind;
        EXPECT_EQ(fm.retired->rate.law, Rate::Law::octaves) << c.kind;
        EXPECT_EQ(fm.retired->rate.amount, 1.0f) << c.kind;
        EXPECT_EQ(fm.retired->knob, 0) << c.kind;
        EXPECT_EQ(s.params[0].name, "Freq") << c.kind;
        EXPECT_EQ(fm.retired->depth, c.depth) << c.kind;
        EXPECT_EQ(s.params[c.depth].name, "FM") << c.kind;
        // The depth knob must remain in params, so that the index still resolves, yet be hidden,
        // while Freq stays visible.
        EXPECT_TRUE(s.hidden(c.depth)) << c.kind;
        EXPECT_FALSE(s.hidden(0)) << c.kind;
    }
}

TEST(LegacyAudioRows, OutputOrderOfStereoKinds) {
    struct Case {
        std::string_view kind;
        std::vector<std::string_view> outputs;
    } cases[] = {
        {"Compress", {"OutR", "OutL"}},
        {"Reverb", {"OutL", "OutR"}},
        {"FreqShift", {"Down", "Up"}},
        {"DXRouter", {"Out1", "Out2", "Out3", "Out4", "Out5", "Out6", "Main"}},
        {"faust/Comb", {"Out", "L", "R"}},
    };
    // Vector equality covers length and order as well as names. The order is not uniform across
    // kinds: Compress has OutR before OutL, and Reverb has them the other way round, so sorting a
    // row's outputs into a common order would fail.
    for (const Case& c : cases) {
        std::vector<std::string_view> names;
        for (const PortSpec& p : find(c.kind).outputs)
            names.push_back(p.name);
        EXPECT_EQ(names, c.outputs) << c.kind;
    }
}

TEST(LegacyAudioRows, MappingAndScalingTotals) {
    struct Totals {
        // Each slot belongs to one enumerator, because totals() uses the enum value as the
        // subscript. Adding an enumerator to Mapping::Kind or Scaling means widening the matching
        // array and the expected lists. The empty braces start the counts at zero.
        std::array<int, 6> mapping{};
        std::array<int, 4> scaling{};
        bool operator==(const Totals&) const = default;
    };
    // Each knob is counted once in both arrays, so their sums must agree. For the legacy audio
    // rows, 163 + 4 + 6 + 54 + 138 and 198 + 167 both come to 365, which is also the sum of the
    // knob counts listed for these kinds above.
    auto totals = [](std::span<const Spec> rows) {
        Totals t;
        for (const Spec& s : rows)
            for (const ParamSpec& p : s.params) {
                ++t.mapping[static_cast<std::size_t>(p.mapping.kind)];
                ++t.scaling[static_cast<std::size_t>(p.scaling)];
            }
        return t;
    };
    // direct, plain, range, pitch, fraction, legacy; linear, exponential, time, stepped
    EXPECT_TRUE(totals(rows::rows_legacy_audio()) ==
                (Totals{{0, 163, 4, 6, 54, 138}, {198, 0, 0, 167}}));
    // The 16 knobs are the 2, 8 and 6 of the three Faust kinds. The parentheses around Totals are
    // needed because the preprocessor would otherwise split the macro argument at the commas
    // inside the braces.
    EXPECT_TRUE(totals(rows::rows_faust()) == (Totals{{16, 0, 0, 0, 0, 0}, {10, 4, 0, 2}}));
}
