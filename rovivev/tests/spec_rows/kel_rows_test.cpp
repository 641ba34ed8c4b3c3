/*
 * Checks the kel rows, which come in fragments, against the kind table and against expected values
 * written out here. kel_fragments names each fragment's function and kinds, all_kel_rows joins the
 * rows, and row finds one by kind for the table-driven tests. Some tests hold for every row, such
 * as index ranges and label counts; others compare chosen knobs and ports. Ports refer to knobs by
 * index, so inserting or moving a knob in a row can break the depth and retired links.
 */
#include "rovivev/spec/spec.hpp"
#include "rovivev/spec/table.hpp"

#include "spec_rows/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace rovivev::spec;

namespace {

using Fragment = std::span<const Spec> (*)();

// kinds repeats by hand what rows should return, so a kind dropped from a fragment is noticed.
struct FragmentCase {
    const char* name;
    Fragment rows;
    std::vector<std::string_view> kinds;
};

const std::vector<FragmentCase>& kel_fragments() {
    // Static, so the returned reference stays valid and the list is built once.
    static const std::vector<FragmentCase> cases = {
        {"osc", rows::rows_kel_osc, {"kel/VCO", "kel/Wavetable"}},
        {"expr", rows::rows_kel_expr, {"kel/Expr"}},
        {"sampler", rows::rows_kel_sampler, {"kel/Sampler", "kel/Grains"}},
        {"vocoder", rows::rows_kel_vocoder, {"kel/Vocoder"}},
        {"delay",
         rows::rows_kel_delay,
         {"kel/Delay", "kel/Chorus", "kel/Phaser", "kel/Plate", "kel/Pluck"}},
        {"basic",
         rows::rows_kel_basic,
         {"kel/ADSR", "kel/LFO", "kel/Slew", "kel/Noise", "kel/Logic", "kel/S&H", "kel/Bernoulli",
          "kel/Quantizer"}},
        {"io",
         rows::rows_kel_io,
         {"kel/Out", "kel/In", "kel/Keys", "kel/Controls", "kel/Mixer", "kel/VCA", "kel/Atten",
          "kel/Scope", "kel/NoteOut", "kel/CCOut"}},
        {"seq",
         rows::rows_kel_seq,
         {"kel/Clock", "kel/Euclid", "kel/Turing", "kel/Seq", "kel/ShiftReg", "kel/Switch",
          "kel/Arp"}},
        {"filter",
         rows::rows_kel_filter,
         {"kel/SVF", "kel/Ladder", "kel/Resonator", "kel/Compressor", "kel/Folder", "kel/Ring"}},
    };
    return cases;
}

// The pointers outlive the span that each call returns, so a fragment's rows must sit in storage
// that lasts beyond the call.
std::vector<const Spec*> all_kel_rows() {
    std::vector<const Spec*> out;
    for (const FragmentCase& f : kel_fragments())
        for (const Spec& s : f.rows())
            out.push_back(&s);
    return out;
}

const Spec& row(std::string_view kind) {
    for (const Spec* s : all_kel_rows())
        if (s->kind == kind)
            return *s;
    // A missing kind is reported without ending the test: the caller gets a reference to a static
    // empty Spec, which stays valid but has no ports or knobs to index.
    ADD_FAILURE() << "no row for " << kind;
    static const Spec none{};
    return none;
}

// Gives the first input of that name, or -1, which the caller must rule out before indexing.
int input_index(const Spec& s, std::string_view name) {
    for (std::size_t i = 0; i < s.inputs.size(); ++i)
        if (s.inputs[i].name == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(KelRows, EachFragmentListsItsKindsOnceWithTheTableCategory) {
    for (const FragmentCase& f : kel_fragments()) {
        SCOPED_TRACE(f.name);
        // A multiset keeps repeats, so a kind listed twice differs from the expected list, while
        // the order of rows within a fragment does not matter.
        std::multiset<std::string_view> got;
        for (const Spec& s : f.rows()) {
            got.insert(s.kind);
            int i = built_in_index(s.kind);
            // Stops here on an unknown kind, as -1 must not index kind_table.
            ASSERT_GE(i, 0) << s.kind;
            EXPECT_EQ(s.category, kind_table[i].category) << s.kind;
            EXPECT_FALSE(s.legacy) << s.kind;
            EXPECT_EQ(s.legacy_type, 0) << s.kind;
            EXPECT_TRUE(s.modes.empty()) << s.kind;
        }
        EXPECT_EQ(got, std::multiset<std::string_view>(f.kinds.begin(), f.kinds.end()));
    }
}

TEST(KelRows, EveryKelKindOfTheTableHasARow) {
    // The reverse of the test above: that one goes from the rows to the table, this one from the
    // table to the rows, so neither side can hold a kel kind that the other lacks.
    std::set<std::string_view> rows;
    for (const Spec* s : all_kel_rows())
        rows.insert(s->kind);
    for (const KindRow& k : kind_table)
        if (k.kind.starts_with("kel/")) {
            EXPECT_TRUE(rows.contains(k.kind)) << k.kind;
        }
}

// Mistakes that are easy to make in a hand-written row: a selector whose range does not
// match its labels, a default outside the range, a retired input aimed at a missing knob.
TEST(KelRows, KnobsAndRetiredInputsAreConsistent) {
    for (const Spec* s : all_kel_rows()) {
        SCOPED_TRACE(std::string(s->kind));
        for (const ParamSpec& p : s->params) {
            SCOPED_TRACE(std::string(p.name));
            EXPECT_FALSE(p.name.empty());
            EXPECT_LE(p.min, p.default_);
            EXPECT_LE(p.default_, p.max);
            // Labels decide the shape of a knob. Without them the stored number is the real value,
            // so it is direct and not stepped; with them it is a whole-number index, plain and
            // stepped.
            if (p.choices.empty()) {
                EXPECT_EQ(p.mapping.kind, Mapping::Kind::direct);
                EXPECT_NE(p.scaling, Scaling::stepped);
                if (p.scaling == Scaling::exponential) {
                    // The scaling alone does not make the taper: a mapping other than direct turns
                    // it linear, so the knob itself is asked.
                    EXPECT_TRUE(p.exponential_taper());
                }
            } else {
                EXPECT_EQ(p.mapping.kind, Mapping::Kind::plain);
                EXPECT_EQ(p.scaling, Scaling::stepped);
                EXPECT_EQ(p.min, 0.0f);
                // Labels are numbered from 0, so 14 of them give a max of 13. The branch ensures
                // at least one label; with none, size() - 1 would wrap round.
                EXPECT_EQ(p.max, static_cast<float>(p.choices.size() - 1));
                EXPECT_TRUE(p.unit.empty());
            }
        }
        for (const PortSpec& in : s->inputs) {
            EXPECT_FALSE(in.hidden);
            EXPECT_FALSE(in.knob.has_value());
            // A retired input names a knob to act on and may name a second as its depth; both are
            // positions in params and must lie inside it.
            if (in.retired) {
                EXPECT_LT(in.retired->knob, s->params.size()) << in.name;
                if (in.retired->depth) {
                    EXPECT_LT(*in.retired->depth, s->params.size()) << in.name;
                }
            }
            if (in.depth) {
                EXPECT_LT(*in.depth, s->params.size()) << in.name;
            }
        }
    }
}

TEST(KelRows, PortAndKnobCounts) {
    // The knob counts pin the layout: the 53 of kel/Seq leave 52 as the last index, which is where
    // the spot checks below expect Width.
    struct Case {
        std::string_view kind;
        std::size_t inputs, outputs, knobs;
    } cases[] = {
        {"kel/VCO", 4, 4, 6},        {"kel/Wavetable", 4, 1, 8}, {"kel/Expr", 4, 1, 4},
        {"kel/Sampler", 4, 3, 13},   {"kel/Grains", 7, 2, 15},   {"kel/Vocoder", 6, 1, 9},
        {"kel/Delay", 4, 2, 7},      {"kel/Chorus", 2, 2, 5},    {"kel/Phaser", 2, 2, 7},
        {"kel/Plate", 2, 2, 6},      {"kel/Pluck", 2, 1, 7},     {"kel/ADSR", 2, 3, 8},
        {"kel/LFO", 2, 6, 7},        {"kel/Slew", 1, 1, 3},      {"kel/Noise", 0, 3, 0},
        {"kel/Logic", 2, 4, 0},      {"kel/S&H", 2, 1, 1},       {"kel/Bernoulli", 2, 2, 2},
        {"kel/Quantizer", 1, 2, 3},  {"kel/Out", 2, 0, 3},       {"kel/In", 0, 2, 2},
        {"kel/Keys", 0, 5, 1},       {"kel/Controls", 0, 5, 0},  {"kel/Mixer", 4, 1, 5},
        {"kel/VCA", 2, 1, 2},        {"kel/Atten", 2, 2, 4},     {"kel/Scope", 2, 2, 4},
        {"kel/NoteOut", 3, 0, 1},    {"kel/CCOut", 4, 0, 5},     {"kel/Clock", 0, 6, 4},
        {"kel/Euclid", 2, 3, 3},     {"kel/Turing", 1, 2, 3},    {"kel/Seq", 2, 3, 53},
        {"kel/ShiftReg", 3, 8, 2},   {"kel/Switch", 12, 9, 3},   {"kel/Arp", 3, 4, 6},
        {"kel/SVF", 3, 4, 5},        {"kel/Ladder", 3, 4, 6},    {"kel/Resonator", 3, 1, 8},
        {"kel/Compressor", 3, 3, 7}, {"kel/Folder", 2, 1, 3},    {"kel/Ring", 2, 1, 1},
    };
    for (const Case& c : cases) {
        const Spec& s = row(c.kind);
        EXPECT_EQ(s.inputs.size(), c.inputs) << c.kind;
        EXPECT_EQ(s.outputs.size(), c.outputs) << c.kind;
        EXPECT_EQ(s.params.size(), c.knobs) << c.kind;
    }
}

// The complete list of retired inputs: old patches' cables into them must land on the
// right knob at the right rate.
TEST(KelRows, RetiredInputs) {
    using Law = Rate::Law;
    // Read by row, PWM of kel/VCO has law add, amount 0.09, depth knob 5 and target knob 4;
    // nullopt means that the input has no depth knob. Mind that the depth stands before the target
    // here.
    struct Case {
        std::string_view kind, input;
        Law law;
        float amount;
        std::optional<std::uint8_t> depth;
        std::uint8_t knob;
    } cases[] = {
        {"kel/VCO", "PWM", Law::add, 0.09f, 5, 4},
        {"kel/Wavetable", "Pos", Law::add, 0.1f, 6, 5},
        {"kel/Sampler", "Sample", Law::add, 12.0f, std::nullopt, 0},
        {"kel/Sampler", "Start", Law::add, 0.1f, std::nullopt, 4},
        {"kel/Grains", "Pos", Law::add, 0.1f, 2, 1},
        {"kel/Grains", "Size", Law::octaves, 1.0f, std::nullopt, 5},
        {"kel/Grains", "Dens", Law::octaves, 1.0f, std::nullopt, 6},
        {"kel/Grains", "Sample", Law::add, 12.0f, std::nullopt, 0},
        {"kel/Vocoder", "Shift", Law::add, 12.0f, std::nullopt, 1},
        {"kel/Vocoder", "Width", Law::octaves, 0.4f, std::nullopt, 2},
        {"kel/Vocoder", "Release", Law::octaves, 1.0f, std::nullopt, 4},
        {"kel/Delay", "Time", Law::octaves, -1.0f, std::nullopt, 0},
        {"kel/Delay", "FB", Law::add, 0.1f, std::nullopt, 3},
        {"kel/LFO", "Rate", Law::octaves, 1.0f, std::nullopt, 0},
        {"kel/Bernoulli", "Prob", Law::add, 0.1f, std::nullopt, 0},
        {"kel/ShiftReg", "Loop", Law::add, 0.1f, std::nullopt, 1},
        {"kel/Arp", "Hold", Law::add, 0.1f, std::nullopt, 5},
        {"kel/SVF", "FM", Law::octaves, 1.0f, 3, 0},
        {"kel/Ladder", "FM", Law::octaves, 1.0f, 3, 0},
        {"kel/Folder", "Fold", Law::add, 1.0f, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::string(c.input));
        const Spec& s = row(c.kind);
        int i = input_index(s, c.input);
        // Ends the whole test, so the entries after a missing input are not checked in that run.
        ASSERT_GE(i, 0);
        const PortSpec& in = s.inputs[i];
        ASSERT_TRUE(in.retired.has_value());
        EXPECT_EQ(in.retired->rate.law, c.law);
        EXPECT_EQ(in.retired->rate.amount, c.amount);
        EXPECT_EQ(in.retired->depth, c.depth);
        EXPECT_EQ(in.retired->knob, c.knob);
    }
    std::size_t retired = 0;
    for (const Spec* s : all_kel_rows())
        for (const PortSpec& in : s->inputs)
            retired += in.retired.has_value();
    // The loop above catches a wrong or lost entry; this total of 20 catches an added one that the
    // list does not know.
    EXPECT_EQ(retired, std::size(cases)) << "a retired input missing from the list above";
}

TEST(KelRows, DepthKnobsAreHidden) {
    // In these rows the hidden knobs are depths of inputs. For kel/VCO, 3 is the depth of FM and 5
    // that of the retired PWM; the retired inputs of kel/Delay have no depth, and its list is
    // empty.
    struct Case {
        std::string_view kind;
        std::vector<std::size_t> hidden;
    } cases[] = {
        {"kel/VCO", {3, 5}}, {"kel/Wavetable", {3, 6}}, {"kel/Grains", {2}},
        {"kel/SVF", {3}},    {"kel/Ladder", {3}},       {"kel/Delay", {}},
    };
    for (const Case& c : cases) {
        const Spec& s = row(c.kind);
        // Runs over every knob, not just the listed ones, so a knob hidden by mistake fails too.
        for (std::size_t k = 0; k < s.params.size(); ++k)
            EXPECT_EQ(s.hidden(k), std::ranges::count(c.hidden, k) == 1) << c.kind << " knob " << k;
    }
}

TEST(KelRows, KnobSpotChecks) {
    struct Case {
        std::string_view kind;
        std::size_t knob;
        std::string_view name, unit;
        float min, max, default_;
        Scaling scaling;
        // Left empty, these say that the knob has no labels. Otherwise the stored value counts
        // labels from 0: knob 0 of kel/Sampler stores 0 for "1" and 127 for "128".
        std::string_view first_choice = {}, last_choice = {};
    } cases[] = {
        {"kel/VCO", 4, "Width", "", 0.02f, 0.98f, 0.5f, Scaling::linear},
        {"kel/Wavetable", 4, "Table", "", 0, 9, 0, Scaling::stepped, "Basic", "File"},
        {"kel/Sampler", 0, "Sample", "", 0, 127, 0, Scaling::stepped, "1", "128"},
        {"kel/Sampler", 8, "Attack", "s", 0.0001f, 5, 0.0001f, Scaling::exponential},
        {"kel/Grains", 6, "Density", "Hz", 0.5f, 200, 20, Scaling::exponential},
        {"kel/Vocoder", 0, "Bands", "", 0, 4, 2, Scaling::stepped, "8", "32"},
        {"kel/Delay", 0, "Time", "s", 0.001f, 4, 0.375f, Scaling::time},
        {"kel/Delay", 2, "Division", "", 0, 13, 13, Scaling::stepped, "8 bars", "1/8 ."},
        {"kel/Chorus", 2, "Delay", "ms", 1, 30, 12, Scaling::linear},
        {"kel/Phaser", 4, "Stages", "", 0, 3, 1, Scaling::stepped, "4", "12"},
        {"kel/LFO", 2, "Division", "", 0, 13, 5, Scaling::stepped, "8 bars", "1/8 ."},
        {"kel/LFO", 3, "Phase", "°", 0, 360, 0, Scaling::linear},
        {"kel/Quantizer", 0, "Scale", "", 0, 13, 1, Scaling::stepped, "Chromatic", "Whole tone"},
        {"kel/Atten", 1, "+A", "V", -10, 10, 0, Scaling::linear},
        {"kel/Scope", 1, "A", "", 0, 3, 2, Scaling::stepped, "1 V", "10 V"},
        {"kel/CCOut", 2, "CC 2", "", 0, 127, 2, Scaling::stepped, "0", "127"},
        {"kel/Clock", 0, "A", "", 0, 10, 6, Scaling::stepped, "/16", "x16"},
        {"kel/Euclid", 1, "Pulses", "", 0, 32, 4, Scaling::stepped, "0", "32"},
        {"kel/Turing", 0, "Length", "", 0, 14, 6, Scaling::stepped, "2", "16"},
        {"kel/Seq", 15, "Step 16", "", 0, 1, 0, Scaling::linear},
        {"kel/Seq", 16, "Gate 1", "", 0, 1, 1, Scaling::stepped, "Off", "On"},
        {"kel/Seq", 47, "Ratchet 16", "", 0, 3, 0, Scaling::stepped, "1", "4"},
        {"kel/Seq", 52, "Width", "", 0.05f, 1, 0.5f, Scaling::linear},
        {"kel/Switch", 0, "Steps", "", 0, 7, 3, Scaling::stepped, "1", "8"},
        {"kel/Arp", 2, "Rate", "", 0, 13, 7, Scaling::stepped, "8 bars", "1/8 ."},
        {"kel/Compressor", 0, "Thresh", "dB", -40, 0, -12, Scaling::linear},
        {"kel/Compressor", 3, "Release", "s", 0.01f, 2, 0.15f, Scaling::time},
        {"kel/Folder", 0, "Fold", "", 0.5f, 10, 1, Scaling::exponential},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " knob " + std::to_string(c.knob));
        const Spec& s = row(c.kind);
        // Must stop here, as an index past the end of params would read outside the list.
        ASSERT_LT(c.knob, s.params.size());
        const ParamSpec& p = s.params[c.knob];
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.unit, c.unit);
        EXPECT_EQ(p.min, c.min);
        EXPECT_EQ(p.max, c.max);
        // Floats are compared exactly, so the value written here must round to the same float as
        // the one in the row.
        EXPECT_EQ(p.default_, c.default_);
        EXPECT_EQ(p.scaling, c.scaling);
        if (c.first_choice.empty()) {
            EXPECT_TRUE(p.choices.empty());
        } else {
            ASSERT_FALSE(p.choices.empty());
            EXPECT_EQ(p.choices.front(), c.first_choice);
            EXPECT_EQ(p.choices.back(), c.last_choice);
        }
    }
}

TEST(KelRows, PortSpotChecks) {
    struct Case {
        std::string_view kind;
        // Chooses which list index counts in, as inputs and outputs are numbered separately.
        bool output;
        std::size_t index;
        std::string_view name;
        std::uint8_t signal;
        bool pitch;
        // Entries that end early expect 0 and no depth; FM of kel/VCO has to spell out the 0.0 in
        // order to reach its depth, 3.
        float normal = 0.0f;
        std::optional<std::uint8_t> depth = std::nullopt;
    } cases[] = {
        {"kel/VCO", false, 0, "V/Oct", control, true},
        {"kel/VCO", false, 1, "FM", audio, false, 0.0f, 3},
        {"kel/Wavetable", false, 1, "FM", audio, false, 0.0f, 3},
        {"kel/Switch", false, 3, "In", control, false, 10.0f},
        {"kel/Switch", false, 11, "8", control, false},
        {"kel/Quantizer", true, 0, "Out", control, true},
        {"kel/Keys", true, 0, "V/Oct", control, true},
        {"kel/Sampler", true, 2, "End", logic, false},
        {"kel/Logic", true, 3, "NOT A", logic, false},
        {"kel/Compressor", true, 2, "GR", control, false},
        {"kel/Resonator", false, 2, "V/Oct", control, true},
        {"kel/SVF", false, 1, "V/Oct", control, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.output ? " out " : " in ") + std::to_string(c.index));
        const Spec& s = row(c.kind);
        auto ports = c.output ? s.outputs : s.inputs;
        ASSERT_LT(c.index, ports.size());
        const PortSpec& p = ports[c.index];
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.signal, c.signal);
        // The flag does not follow the name: V/Oct is a pitch input on kel/Resonator but not on
        // kel/SVF.
        EXPECT_EQ(p.pitch, c.pitch);
        EXPECT_EQ(p.normal, c.normal);
        // Optionals compare equal when both are empty, so nullopt demands that no depth is set.
        EXPECT_EQ(p.depth, c.depth);
    }
}
