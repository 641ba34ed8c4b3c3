/*
 * Checks how jack names and text declarations become signals, pitch flags and knob indices.
 * Signals are either guessed from a jack's name, which can't fail, or read from a declaration,
 * with the guess filling the fields left open. Parsers of declarations return a result or an error
 * message, and where a message is checked it is compared in full, so rewording one breaks its
 * test. Parsed lists hold one slot per jack, in jack order.
 */
#include "rovivev/modules/faust/ports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rovivev::modules::faust;
using rovivev::spec::Signal;
namespace spec = rovivev::spec;

TEST(SignalOf, GuessesFromWords) {
    // Only whole words count: "Env" matches but "Envelope" doesn't. A digit or slash continues a
    // word, so "reset2" and "Trig/Gate" stay audio, while the bytes of an accented letter end one,
    // which leaves "gate" in the last row. The first matching word doesn't simply win: "CV Gate"
    // is logic, yet "Gate v/oct" is control.
    const std::vector<std::pair<std::string, Signal>> cases = {
        {"V/Oct", spec::control},
        {"1v/oct in", spec::control},
        {"Pitch CV", spec::control},
        {"Clock In", spec::logic},
        {"Reset 2", spec::logic},
        {"EOC", spec::logic},
        {"Trig/Gate", spec::audio},
        {"reset2", spec::audio},
        {"Envelope", spec::audio},
        {"Env Out", spec::control},
        {"", spec::audio},
        {"L", spec::audio},
        {"CV Gate", spec::logic},
        {"Gate v/oct", spec::control},
        {"vel\xC3\xA9gate", spec::logic},
    };
    for (const auto& [name, signal] : cases)
        EXPECT_EQ(signal_of(name), signal) << name;
}

TEST(SignalNamed, WordsAndErrors) {
    EXPECT_EQ(*signal_named(" Gate "), std::optional{spec::logic});
    EXPECT_EQ(*signal_named("CV"), std::optional{spec::control});
    // A blank word, no-break space included, is a success holding nullopt, so callers must tell
    // "nothing declared" apart from an error.
    EXPECT_EQ(*signal_named("\t \xC2\xA0"), std::nullopt);
    auto bad = signal_named("Sidechain");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(),
              "\"sidechain\" isn't a signal: audio, control (cv) or logic (gate, trigger)");
}

TEST(SignalsOf, DeclarationsAndFallbacks) {
    const std::vector<std::string> three = {"A", "Clock", "C"};
    auto r = signals_of("audio,,gate", three);
    ASSERT_TRUE(r);
    // The blank second field falls back to the name "Clock", hence logic; the other two are as
    // declared.
    EXPECT_EQ(*r, (std::vector<Signal>{spec::audio, spec::logic, spec::logic}));

    const std::vector<std::string> two = {"A", "B"};
    EXPECT_EQ(signals_of("audio,,gate", two).error(), "3 signals for 2 jacks");
    // A list shorter than the jacks is allowed: "gate" sets the first, and "Clock" and "C" are
    // guessed. Only surplus fields are an error.
    EXPECT_EQ(*signals_of("gate", three),
              (std::vector<Signal>{spec::logic, spec::logic, spec::audio}));
    EXPECT_EQ(signals_of("", {}).error(), "1 signals for 0 jacks");
    EXPECT_EQ(*signals_of(std::nullopt, three),
              (std::vector<Signal>{spec::audio, spec::logic, spec::audio}));
    EXPECT_FALSE(signals_of("audio,bogus", two));
}

TEST(Ports, PitchFlagOnlyOnInputs) {
    const std::vector<std::string> names = {"In", " v/oct ", "1V/Oct", "Gate"};
    auto ports = input_ports(names);
    ASSERT_EQ(ports.size(), 4u);
    // An input is a pitch input when its whole trimmed name is v/oct, so the "1" in "1V/Oct" rules
    // it out. The stored name keeps its spaces.
    EXPECT_FALSE(ports[0].pitch);
    EXPECT_TRUE(ports[1].pitch);
    EXPECT_FALSE(ports[2].pitch);
    EXPECT_EQ(ports[3].signal, spec::logic);
    EXPECT_EQ(ports[1].name, " v/oct ");
    EXPECT_FALSE(output_port("V/Oct").pitch);
    EXPECT_EQ(output_port("V/Oct").signal, spec::control);
}

TEST(DepthsOf, TableOfDeclarations) {
    const std::vector<std::string> inputs = {"In", "Mod"};
    const std::vector<std::string> knobs = {"A", "B", "C", "Mod"};
    // Each field names an input and a knob that share a name: "Mod" is input 1 and knob 3, so slot
    // 1 holds 3. Blank fields are skipped and a repeat is harmless.
    auto r = depths_of("Mod, ,Mod", inputs, knobs);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[0], std::nullopt);
    EXPECT_EQ((*r)[1], std::optional<std::uint8_t>{3});
    // Names match by exact case, and the input is looked up before the knob.
    EXPECT_EQ(depths_of("mod", inputs, knobs).error(), "depth_knobs: no input \"mod\"");
    EXPECT_EQ(depths_of("In", inputs, knobs).error(), "depth_knobs: no knob \"In\"");
    EXPECT_EQ(depths_of(std::nullopt, inputs, knobs)->size(), 2u);

    // Knob indices are stored in a std::uint8_t, so 255 is the highest. "Mod" sits at 256, which
    // would wrap to 0 if it were not refused.
    std::vector<std::string> many(257, "x");
    many[256] = "Mod";
    EXPECT_EQ(depths_of("Mod", inputs, many).error(),
              "depth_knobs: \"Mod\" is past the 256th knob");
    EXPECT_EQ(depths_of("Mo\"d", std::vector<std::string>{"Mo\"d"}, knobs).error(),
              "depth_knobs: no knob \"Mo\\\"d\"");
}

TEST(RetiredOf, Entries) {
    const std::vector<std::string> inputs = {"Cutoff", "Res"};
    const std::vector<std::string> knobs = {"Freq", "Q", "Amount"};
    auto r = retired_of("Cutoff: Freq, octaves 1; Res: Q, add 0.5, depth Amount", inputs, knobs);
    ASSERT_TRUE(r) << r.error();
    // Slots follow the inputs, not the order of knobs: "Res" is input 1, its knob "Q" is index 1
    // and its depth "Amount" is index 2.
    ASSERT_TRUE((*r)[0]);
    EXPECT_EQ((*r)[0]->rate.law, spec::Rate::Law::octaves);
    EXPECT_EQ((*r)[0]->rate.amount, 1.0f);
    EXPECT_EQ((*r)[0]->knob, 0);
    EXPECT_EQ((*r)[0]->depth, std::nullopt);
    ASSERT_TRUE((*r)[1]);
    EXPECT_EQ((*r)[1]->rate.law, spec::Rate::Law::add);
    EXPECT_EQ((*r)[1]->rate.amount, 0.5f);
    EXPECT_EQ((*r)[1]->knob, 1);
    EXPECT_EQ((*r)[1]->depth, std::optional<std::uint8_t>{2});

    const auto shape = [](std::string entry) {
        return "retired_inputs: \"" + entry + "\" isn't \"Input: Knob, octaves 1[, depth Knob]\"";
    };
    // Malformed entries get the shape message quoting the whole entry, while a well-formed one
    // with an unknown law or name gets a message naming that word. 1e39 is refused because it
    // exceeds the largest float, about 3.4e38.
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"Cutoff: Freq", shape("Cutoff: Freq")},
        {"Cutoff Freq", shape("Cutoff Freq")},
        {"Cutoff: Freq, lin 1", "retired_inputs: no law \"lin\" (octaves, add)"},
        {"Cutoff: Freq, octaves x", shape("Cutoff: Freq, octaves x")},
        // Only finite numbers are amounts.
        {"Cutoff: Freq, octaves nan", shape("Cutoff: Freq, octaves nan")},
        {"Cutoff: Freq, octaves inf", shape("Cutoff: Freq, octaves inf")},
        {"Cutoff: Freq, add -infinity", shape("Cutoff: Freq, add -infinity")},
        {"Cutoff: Freq, add +NaN", shape("Cutoff: Freq, add +NaN")},
        {"Cutoff: Freq, octaves 1e39", shape("Cutoff: Freq, octaves 1e39")},
        {"Cutoff: Freq, octaves 1, Amount", shape("Cutoff: Freq, octaves 1, Amount")},
        {"Cutoff: Freq, octaves 1, depth A, B", shape("Cutoff: Freq, octaves 1, depth A, B")},
        {"Gone: Freq, octaves 1", "retired_inputs: no input \"Gone\""},
        {"Cutoff: Nope, octaves 1", "retired_inputs: no knob \"Nope\""},
        {"Cutoff: Freq, octaves 1, depth Nope", "retired_inputs: no knob \"Nope\""},
    };
    for (const auto& [decl, message] : failures) {
        auto f = retired_of(decl, inputs, knobs);
        ASSERT_FALSE(f) << decl;
        EXPECT_EQ(f.error(), message);
    }
    // Blank entries are skipped, so this succeeds with the slots unset.
    auto none = retired_of(" ; ", inputs, knobs);
    ASSERT_TRUE(none);
    EXPECT_FALSE((*none)[0]);
}

} // namespace
