// The audio device panel's entries, steps and status lines.
#include "kelplugin/editor/audio_panel.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelplugin::editor::audio;
using kelplugin::settings::MidiInput;
using kelplugin::standalone::Input;
using kelplugin::standalone::Started;

// Keeps only the visible texts, in order, so a failed comparison prints readable lists.
template <class V> std::vector<std::string> texts(const std::vector<Entry<V>>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.text);
    return out;
}

// A missing list means the scan hasn't finished, while an empty one means it found nothing.
// Outputs and inputs show a placeholder only in the first case. The MIDI row has no placeholder:
// its two fixed entries are there from the start.
TEST(AudioPanel, EntriesBeforeAndAfterTheScan) {
    EXPECT_EQ(texts(output_entries(std::nullopt, "A")),
              std::vector<std::string>{"Looking for devices\u2026"});
    EXPECT_EQ(texts(input_entries(std::nullopt, std::nullopt)),
              std::vector<std::string>{"Looking for devices\u2026"});
    EXPECT_EQ(texts(midi_entries(std::nullopt)),
              (std::vector<std::string>{"First there is: none there", "None"}));

    // In order: the outputs, the MIDI ports and the name of the default output.
    const Devices d{{"A", "B"}, {"P", "Q"}, "A"};
    EXPECT_EQ(texts(output_entries(d, std::nullopt)),
              (std::vector<std::string>{"System default: A", "A", "B"}));
    EXPECT_EQ(texts(output_entries(Devices{}, std::nullopt)),
              std::vector<std::string>{"System default: none"});
    EXPECT_EQ(texts(input_entries(std::vector<std::string>{"Mic"}, std::nullopt)),
              (std::vector<std::string>{"None", "Mic"}));
    EXPECT_EQ(texts(midi_entries(d)),
              (std::vector<std::string>{"First there is: P", "None", "P", "Q"}));
}

// The list under test has three entries: the system default, whose value is nullopt, then A and B.
// Stepping past either end comes out at the other.
TEST(AudioPanel, CurrentEntryAndWrappingSteps) {
    const Devices d{{"A", "B"}, {}, "A"};
    const auto outs = output_entries(d, std::nullopt);
    Stepped s = find_current<Name>(outs, std::nullopt, "");
    EXPECT_EQ(s.shown, "System default: A");
    EXPECT_EQ(outs[step(outs.size(), s.current, +1)].value, Name("A"));
    s = find_current<Name>(outs, Name("B"), "B");
    EXPECT_EQ(outs[step(outs.size(), s.current, +1)].value, std::nullopt); // wraps
    s = find_current<Name>(outs, std::nullopt, "");
    EXPECT_EQ(outs[step(outs.size(), s.current, -1)].value, Name("B"));
    // A saved device that is not listed: any step selects the first entry.
    s = find_current<Name>(outs, Name("C"), "C");
    EXPECT_EQ(s.shown, "C (not there)");
    // Even a step back lands on index 0 here, not on the last entry, because there is no current
    // position to count from.
    EXPECT_EQ(step(outs.size(), s.current, -1), 0u);

    // Before the scan a saved port can't be matched, yet its name is still shown.
    const auto midi = midi_entries(std::nullopt);
    EXPECT_EQ(find_current(midi, MidiInput{MidiInput::Kind::port, "P"}, "P").shown,
              "P (not there)");
    EXPECT_EQ(find_current(midi, MidiInput{}, "").shown, "First there is: none there");
}

TEST(AudioPanel, StatusLines) {
    using kelplugin::standalone::InputInUse;
    using kelplugin::standalone::OutputInUse;
    // Each row pairs one report with the three lines expected from it. The delay is samples over
    // rate, rounded: 512 / 48000 is 10.7 ms, shown as 11, and 256 / 44100 is 5.8 ms, shown as 6. A
    // block size of 0 leaves out both the samples and the delay. Without an output the MIDI line
    // stays empty, while an input that is missing or failed is still reported.
    const struct {
        std::optional<Started> report;
        Status output, input, midi;
    } cases[] = {
        {std::nullopt, {"Started with command-line options."}, {}, {}},
        {Started{OutputInUse{"Card", 48000, 512}, std::nullopt, "Keys", std::nullopt},
         {"Playing on Card, 48 kHz, 512 samples (11 ms)"},
         {"No audio input."},
         {"Listening to Keys"}},
        {Started{OutputInUse{"Card", 44100, 256}, InputInUse{"Mic", Input::Opening}, {}, {}},
         {"Playing on Card, 44.1 kHz, 256 samples (6 ms)"},
         {"Opening Mic\u2026"},
         {"No MIDI input."}},
        {Started{OutputInUse{"Card", 48000, 0}, InputInUse{"Mic", Input::Open}, {}, {}},
         {"Playing on Card, 48 kHz"},
         {"Hearing Mic"},
         {"No MIDI input."}},
        {Started{std::nullopt, InputInUse{"Mic", Input::Missing}, {}, "Couldn't open X: busy"},
         {"No sound: Couldn't open X: busy", Tone::error},
         {"No audio input: Mic isn't there.", Tone::error},
         {}},
        {Started{std::nullopt, InputInUse{"Mic", Input::Failed}, {}, {}},
         {"No sound."},
         {"Couldn't open Mic.", Tone::error},
         {}},
        {Started{}, {"No sound."}, {}, {}},
    };
    for (const auto& c : cases) {
        // The output text is added to each failure to tell which row it came from.
        EXPECT_EQ(output_status(c.report), c.output) << c.output.text;
        EXPECT_EQ(input_status(c.report), c.input) << c.output.text;
        EXPECT_EQ(midi_status(c.report), c.midi) << c.output.text;
    }
    // Trailing zeros are dropped, but needed decimals stay.
    EXPECT_EQ(khz(22050), "22.05");
    EXPECT_EQ(khz(96000), "96");
}

} // namespace
