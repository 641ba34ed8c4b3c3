/*
 * Compiles short Faust programs and checks what is made of them: the spec, which describes jacks
 * and knobs, and the modules that play. make leads from a source through the compiled program to a
 * Script; tests then read its spec() or call create() and run the module with tick. Knobs and
 * sound state belong to one module, while trouble() is asked of the Script that its modules share.
 * Scripts are mostly used directly; the test of the graph's warning puts one in the registry and
 * takes it out again.
 */
#include "faust_fixture.hpp"
#include "temp_folder.hpp"

#include "faust_host/script.hpp"

#include "kel_testing/alloc_trap.hpp"
#include "rovivev/graph/build.hpp"
#include "rovivev/patch/patch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace faust_host;
using faust_host::testing::real_faust;
namespace spec = rovivev::spec;

// An error from the compiler and one from Script::make both come back as plain text, so a test can
// compare messages without knowing the stage. The path given to compile names a folder that isn't
// there, so no program can depend on files in it. The stem supplies the kind's name when the
// source declares none.
rovivev::Result<std::shared_ptr<script::Script>, std::string> make(const std::string& source,
                                                                   std::string_view stem = "Stem") {
    // A missing library is an error like the others, so these tests fail without libfaust and
    // don't skip.
    auto faust = real_faust();
    if (!faust)
        return rovivev::fail(std::string("libfaust isn't installed"));
    auto program = faust->compile(std::string(stem), source, "/nonexistent");
    if (!program)
        return rovivev::fail(program.error().text);
    return script::Script::make(faust, std::move(*program), stem);
}

TEST(ScriptKind, SpecFromAPlainProgram) {
    // The labels run C, A, B against the alphabet, so the bracketed numbers must set the order,
    // and they must not show up in the names. The stem has blanks around it that the kind's name
    // drops.
    auto s = make("process = _, _ : + : *(hslider(\"[1]C\", 0, 0, 1, 0.1)) : "
                  "*(hslider(\"[2]A\", 0, 0, 1, 0.1)) : *(hslider(\"[3]B\", 0, 0, 1, 0.1));",
                  "  My Stem ");
    ASSERT_TRUE(s) << s.error();
    const spec::Spec& sp = (*s)->spec();
    EXPECT_EQ(sp.kind, "faust/My Stem");
    EXPECT_EQ(sp.category, "custom");
    ASSERT_EQ(sp.inputs.size(), 2u);
    // Without declared names the first input is plain In and the next takes a number; a sole
    // output is Out.
    EXPECT_EQ(sp.inputs[0].name, "In");
    EXPECT_EQ(sp.inputs[1].name, "In 2");
    ASSERT_EQ(sp.outputs.size(), 1u);
    EXPECT_EQ(sp.outputs[0].name, "Out");
    ASSERT_EQ(sp.params.size(), 3u);
    EXPECT_EQ(sp.params[0].name, "C");
    EXPECT_EQ(sp.params[1].name, "A");
    EXPECT_EQ(sp.params[2].name, "B");
}

TEST(ScriptKind, DeclarationsShapeTheSpec) {
    // A name of blanks counts as none, so the stem is used. An empty entry in a list leaves that
    // jack at its default: the second input becomes In 2, and the leading comma in input_signals
    // passes over the first jack so that gate lands on the second.
    auto s = make(R"(declare name "   ";
declare category " filter";
declare input_names "Cutoff, , Res";
declare input_signals ",gate";
declare output_signals "cv";
declare depth_knobs "Res";
declare retired_inputs "Cutoff: Freq, octaves 1";
process = _, _, _ :> *(f + r + g + h + k + l + m + n)
with {
    f = hslider("[1]Freq[scale:log][unit:Hz]", 100, 20, 20000, 1);
    r = hslider("[2]Res[scale:log]", 0, 0, 20000, 1);
    g = button("[3]Go");
    h = checkbox("[4]Hold");
    k = nentry("[5]Steps[scale:log]", 1, 0, 16, 1);
    l = nentry("[6]Wide[scale:exp]", 1, 1, 18, 1);
    m = nentry("[7]Wide0", 1, 0, 17, 1);
    n = hslider("[8]Caps[scale:Log]", 1, 1, 10, 1);
};
)");
    ASSERT_TRUE(s) << s.error();
    const spec::Spec& sp = (*s)->spec();
    EXPECT_EQ(sp.kind, "faust/Stem");
    // The category keeps its leading blank, unlike the names of jacks and kinds.
    EXPECT_EQ(sp.category, " filter");
    ASSERT_EQ(sp.inputs.size(), 3u);
    EXPECT_EQ(sp.inputs[0].name, "Cutoff");
    EXPECT_EQ(sp.inputs[1].name, "In 2");
    EXPECT_EQ(sp.inputs[2].name, "Res");
    EXPECT_EQ(sp.inputs[1].signal, spec::logic);
    EXPECT_EQ(sp.outputs[0].signal, spec::control);
    // The depth is an index into params: the knob Res is the second, so 1, and it goes to the
    // input of the same name. The retired entry points at Freq, index 0, in the same way.
    EXPECT_EQ(sp.inputs[2].depth, std::optional<std::uint8_t>{1});
    ASSERT_TRUE(sp.inputs[0].retired);
    EXPECT_EQ(sp.inputs[0].retired->knob, 0);
    // Log and exp scales both become exponential, but only on a range above zero: Freq starts at
    // 20 and qualifies, Res starts at 0 and stays linear. A nentry in whole steps is stepped over
    // a span of 16, as Steps shows, and no longer over 17, as Wide and Wide0 show. Caps is linear
    // because "Log" with a capital isn't recognised, and because a slider in whole steps isn't
    // stepped.
    const std::vector<std::pair<std::string, spec::Scaling>> scalings = {
        {"Freq", spec::Scaling::exponential}, {"Res", spec::Scaling::linear},
        {"Go", spec::Scaling::stepped},       {"Hold", spec::Scaling::stepped},
        {"Steps", spec::Scaling::stepped},    {"Wide", spec::Scaling::exponential},
        {"Wide0", spec::Scaling::linear},     {"Caps", spec::Scaling::linear},
    };
    ASSERT_EQ(sp.params.size(), scalings.size());
    for (std::size_t i = 0; i < scalings.size(); ++i) {
        EXPECT_EQ(sp.params[i].name, scalings[i].first);
        EXPECT_EQ(sp.params[i].scaling, scalings[i].second) << scalings[i].first;
    }
    EXPECT_EQ(sp.params[0].unit, "Hz");
    // A button has no range in the source; the spec gives it 0 to 1, resting at 0.
    EXPECT_EQ(sp.params[2].max, 1.0f);
    EXPECT_EQ(sp.params[2].default_, 0.0f);
}

TEST(ScriptKind, Refusals) {
    // Messages about a declaration begin with its name. A list with more entries than jacks is
    // refused, whereas the test above passes one with fewer, two signals for three inputs.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"process = 0, 0 : soundfile(\"s\", 1) : !, !, _;", "soundfiles aren't supported"},
        {"declare input_signals \"a,b,c\";\nprocess = _, _ : +;",
         "input_signals: 3 signals for 2 jacks"},
        {"declare output_signals \"loud\";\nprocess = _;",
         "output_signals: \"loud\" isn't a signal: audio, control (cv) or logic (gate, trigger)"},
        {"declare depth_knobs \"In\";\nprocess = _;", "depth_knobs: no knob \"In\""},
        {"declare retired_inputs \"In: X\";\nprocess = _;",
         "retired_inputs: \"In: X\" isn't \"Input: Knob, octaves 1[, depth Knob]\""},
    };
    for (const auto& [source, message] : cases) {
        auto s = make(source);
        ASSERT_FALSE(s) << source;
        EXPECT_EQ(s.error(), message);
    }
}

TEST(ScriptKind, SpecsAreReused) {
    const std::string source = "process = *(hslider(\"G\", 1, 0, 2, 0.1));";
    auto a = make(source);
    auto b = make(source);
    auto c = make("process = *(hslider(\"G\", 0.5, 0, 2, 0.1));");
    ASSERT_TRUE(a && b && c);
    // Addresses are compared, not contents: two separate compiles of one text share a single spec
    // object. Another default value is enough to need a spec of its own.
    EXPECT_EQ(&(*a)->spec(), &(*b)->spec());
    EXPECT_NE(&(*a)->spec(), &(*c)->spec());
    // Making c must not have written over the spec that a and b share.
    EXPECT_EQ((*a)->spec().params[0].default_, 1.0f);
}

TEST(ScriptModule, PlaysWithoutHeapOrLocks) {
    // The second input is cut off by "!", so its 3.0 must not reach the output, which is the first
    // input times the gain.
    auto s = make("declare input_names \"In, V/Oct\";\n"
                  "process = *(hslider(\"Gain\", 1, 0, 4, 0.01)), !;");
    ASSERT_TRUE(s) << s.error();
    rovivev::Context ctx(44100.0f);
    auto m = (*s)->create(ctx);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->n_in(), 2u);
    ASSERT_EQ(m->n_out(), 1u);
    std::array<float, 2> in{0.5f, 3.0f};
    std::array<float, 1> out{};
    EXPECT_NO_HEAP(m->tick(in, out, ctx));
    EXPECT_FLOAT_EQ(out[0], 0.5f);

    m->set_param(0, 2.0f);
    EXPECT_NO_HEAP(m->tick(in, out, ctx));
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    // Values that aren't finite are ignored, not clamped: the gain stays 2, and 0.5 times 2 is
    // still 1.
    for (float bad : {NAN, INFINITY})
        m->set_param(0, bad);
    m->set_param(1, 0.0f); // past the knobs
    m->tick(in, out, ctx);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    m->set_param(0, 100.0f); // clamped to the knob's range
    m->tick(in, out, ctx);
    // 0.5 times the top of the range, 4.
    EXPECT_FLOAT_EQ(out[0], 2.0f);
}

TEST(ScriptModule, VOctReadsTheKeyUntilACableArrives) {
    // Passes the V/Oct input straight to the output, so a sample shows what the module fed the
    // program there.
    auto s = make("declare input_names \"In, V/Oct\";\nprocess = !, _;");
    ASSERT_TRUE(s) << s.error();
    rovivev::Context ctx(48000.0f);
    ctx.pitch = 12.0f / 256.0f; // an octave above the centre note
    auto m = (*s)->create(ctx);
    ASSERT_TRUE(m);
    // The declared jack name alone marks the input as a pitch input.
    EXPECT_TRUE((*s)->spec().inputs[1].pitch);
    std::array<float, 2> in{0.0f, -7.0f};
    std::array<float, 1> out{};
    m->tick(in, out, ctx);
    // With no cable the -7 in the buffer is ignored and the key is used: 12/256 times 21.333334 is
    // 1 for the octave, plus the offset of a third, about 1.3333.
    EXPECT_FLOAT_EQ(out[0], ctx.pitch * 21.333334f + 0.33333334f);
    const std::array<bool, 2> connected{false, true};
    m->set_connected(connected);
    m->tick(in, out, ctx);
    EXPECT_FLOAT_EQ(out[0], -7.0f);
}

TEST(ScriptModule, ResetClearsStateButKeepsKnobs) {
    // Computes y = x + Keep * previous y. With Keep at 0.25 and an input of 1 the samples are 1
    // and then 1.25.
    auto s = make("process = + ~ *(hslider(\"Keep\", 0.5, 0, 1, 0.01));");
    ASSERT_TRUE(s) << s.error();
    rovivev::Context ctx(48000.0f);
    auto m = (*s)->create(ctx);
    ASSERT_TRUE(m);
    m->set_param(0, 0.25f);
    std::array<float, 1> in{1.0f}, out{};
    m->tick(in, out, ctx);
    m->tick(in, out, ctx);
    EXPECT_FLOAT_EQ(out[0], 1.25f);
    m->reset();
    m->tick(in, out, ctx);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    m->tick(in, out, ctx);
    // Had reset put the knob back to its default of 0.5, this second sample would be 1.5.
    EXPECT_FLOAT_EQ(out[0], 1.25f);
}

// A trap in the script's sound stops that module for good, without heap on
// the audio thread: silent whatever comes (knobs, a new note, runs of
// frames), while another module of the kind plays on; the kind's note says
// so for as long as the stopped module is there.
TEST(ScriptModule, ATrapSilencesItForGoodAndItsKindSaysSo) {
    // The remainder is 0 or more and 1 is added, so a playing module gives at least 1 and a zero
    // sample can only mean silence. Setting Div to 0 makes the remainder an integer division by
    // zero.
    auto s = make("import(\"stdfaust.lib\");\n"
                  "process = ba.time % int(hslider(\"Div\", 3, 0, 16, 1)) : float : +(1);");
    ASSERT_TRUE(s) << s.error();
    rovivev::Context ctx(48000.0f);
    auto stopping = (*s)->create(ctx);
    auto other = (*s)->create(ctx);
    ASSERT_TRUE(stopping && other);
    std::array<float, 1> in{}, out{};
    stopping->tick(in, out, ctx);
    EXPECT_GE(out[0], 1.0f);
    EXPECT_FALSE((*s)->trouble());

    stopping->set_param(0, 0.0f);
    EXPECT_NO_HEAP(stopping->tick(in, out, ctx));
    // The sample in which the trap happens is already silent.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ((*s)->trouble(), "stopped while playing: integer division by zero");

    // Takes the cause away again; neither this nor the reset may bring the module back.
    stopping->set_param(0, 3.0f);
    EXPECT_NO_HEAP(stopping->reset());
    // A value left over from before, so that the zero below must have been written by tick. The
    // frames are filled with 9 for the same reason.
    out[0] = 9.0f;
    stopping->tick(in, out, ctx);
    EXPECT_EQ(out[0], 0.0f);
    std::vector<float> frames(rovivev::module::Frames::max, 9.0f), gates(frames.size()),
        pitches(frames.size());
    // The program has no inputs, but an array can't have zero elements, so one null is held and a
    // span of length 0 is passed.
    const float* ins[] = {nullptr};
    float* outs[] = {frames.data()};
    rovivev::module::Frames run{frames.size(), gates, pitches};
    EXPECT_NO_HEAP(stopping->tick_frames(std::span(ins, 0), outs, run, ctx));
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](float v) { return v == 0.0f; }));

    other->tick(in, out, ctx);
    EXPECT_GE(out[0], 1.0f);
    // The note lasts as long as the stopped module, so it goes here although other still lives.
    stopping = nullptr;
    EXPECT_FALSE((*s)->trouble());
}

// Its constants trap at one rate: no instance starts there, with a note;
// at another rate it plays, and the note goes.
TEST(ScriptKind, AnInstanceWhoseStartTrapsIsLeftOut) {
    // At 22050 Hz the divisor int(SR) - 22050 is zero. It depends on the rate alone, so the trap
    // comes while the instance starts, before any sample is asked for.
    auto s = make("import(\"stdfaust.lib\");\n"
                  "process = float(int(ma.SR) % (int(ma.SR) - 22050) + 1);");
    ASSERT_TRUE(s) << s.error();
    EXPECT_FALSE((*s)->create(rovivev::Context(22050.0f)));
    EXPECT_EQ((*s)->trouble(), "stopped while starting: integer division by zero");
    // The engine's note on the module it leaves out says the same.
    auto made = (*s)->try_create(rovivev::Context(22050.0f));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "stopped while starting: integer division by zero");
    // The graph finds kinds through the registry, so the script has to be there while the area is
    // built and is taken out straight after.
    rovivev::external::add(*s);
    rovivev::patch::Patch p;
    p.modules = {{.kind = "faust/Stem", .id = 1}};
    std::vector<std::string> warnings;
    rovivev::graph::build_area(p, rovivev::patch::Area::voice, warnings, 22050.0f);
    rovivev::external::remove("faust/Stem");
    // The build itself goes on; the module is left out, and the warning joins its kind to the
    // script's own message.
    EXPECT_EQ(warnings,
              std::vector<std::string>{
                  "faust/Stem: stopped while starting: integer division by zero — skipped"});
    rovivev::Context ctx(48000.0f);
    auto m = (*s)->create(ctx);
    ASSERT_TRUE(m);
    // A start that succeeds clears the note of the one that failed.
    EXPECT_FALSE((*s)->trouble());
    std::array<float, 1> in{}, out{};
    m->tick(in, out, ctx);
    // 48000 - 22050 is 25950, and 48000 % 25950 is 22050, so the sample is 22051.
    EXPECT_EQ(out[0], 48000 % 25950 + 1);
}

TEST(ScriptModule, RateRounding) {
    // Halves round away from zero, on the negative side too. NAN becomes 0, and values beyond the
    // range of int stop at its ends. The lowest int is written as a subtraction because its digits
    // alone don't fit an int before the minus applies.
    const std::vector<std::pair<float, int>> cases = {
        {44100.4f, 44100}, {44100.5f, 44101},   {-2.5f, -3},
        {NAN, 0},          {1e20f, 2147483647}, {-1e20f, -2147483647 - 1}};
    for (const auto& [rate, n] : cases)
        EXPECT_EQ(script::rate_of(rate), n) << rate;
}

} // namespace
