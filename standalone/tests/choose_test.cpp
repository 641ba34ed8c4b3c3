// Choosing devices by their saved names, and what a failed start leaves.
#include "fakes.hpp"

#include "kelplugin/standalone/app.hpp"
#include "kelplugin/standalone/choose.hpp"
#include "support/fake_engine.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kelplugin::standalone;
using fakes::FakeAudio;
using fakes::FakeMidi;
using kelplugin::settings::MidiInput;
using kelplugin::settings::Settings;

// Arguments left out stay unset in the settings, and a default MidiInput asks for the first port.
Settings saved(std::optional<std::string> output, std::optional<std::string> input = {},
               MidiInput midi = {}) {
    Settings s;
    s.standalone.output = std::move(output);
    s.standalone.input = std::move(input);
    s.standalone.midi = std::move(midi);
    return s;
}

TEST(Choose, OutputByExactNameElseTheDefault) {
    FakeAudio audio;
    FakeMidi midi;
    // The first member is the default device's name, the second the list of all names.
    audio.outs = {"Speakers", {"Speakers", "Headphones"}};
    struct Case {
        std::optional<std::string> saved;
        std::optional<std::string> option;
        std::string reported;
    } cases[] = {
        {"Headphones", "Headphones", "Headphones"},
        {"headphones", std::nullopt, "Speakers"}, // no similar-name fallback
        {"Gone", std::nullopt, "Speakers"},
        {std::nullopt, std::nullopt, "Speakers"},
    };
    // Only an exact match fills the option. For the other three cases it stays unset, which leaves
    // the choice to the default, while the report still names the device that default stands for.
    for (const Case& c : cases) {
        const Choice got = choose(saved(c.saved), audio, midi);
        EXPECT_EQ(got.options.output, c.option) << c.saved.value_or("none");
        ASSERT_TRUE(got.report.output);
        EXPECT_EQ(got.report.output->name, c.reported);
        // A saved name that isn't there is no problem as long as a default can take its place.
        EXPECT_FALSE(got.report.problem);
        EXPECT_TRUE(got.options.output_enabled);
    }
}

// The fake lists no outputs, so choose reports that by itself. open_devices tries the start all
// the same, and the error from that start replaces the earlier message.
TEST(Choose, NoOutputAtAllSaysSoAndAFailedStartSaysWhy) {
    kelplugin::testing::FakeKit kit;
    kelplugin::testing::KitScope scope(kit);
    FakeAudio audio;
    FakeMidi midi;
    midi.names = {"Keys"};
    audio.error = "device busy";
    const Choice c = choose(saved("Gone"), audio, midi);
    EXPECT_EQ(c.report.problem, "There's no audio output.");
    EXPECT_FALSE(c.report.output);

    Opened o = open_devices(saved("Gone"), audio, midi);
    EXPECT_EQ(audio.started.size(), 1u); // still tried
    // The fields are output, input, MIDI port and problem. The port is empty although "Keys" is
    // listed, because MIDI isn't started when the audio fails.
    EXPECT_EQ(o.choice.report, (Started{std::nullopt, std::nullopt, std::nullopt,
                                        "Couldn't open the audio output: device busy"}));
    EXPECT_FALSE(o.audio_running);
    EXPECT_FALSE(o.midi);
    EXPECT_TRUE(midi.started.empty());
    EXPECT_FALSE(o.transport);
    // The editor still needs a plugin to work on without audio, so one is made at 48000 Hz.
    ASSERT_TRUE(o.plugin);
    EXPECT_EQ(o.plugin->rate(), 48000.0);

    // A named output that fails is named in the problem.
    audio.outs = {std::nullopt, {"Card"}};
    // There is no default here, but the saved name is in the list, so it is chosen and the message
    // can name it. The error set above still holds.
    o = open_devices(saved("Card"), audio, midi);
    EXPECT_EQ(o.choice.report.problem, "Couldn't open Card: device busy");
}

TEST(Choose, InputOnlyWhenSavedAndThere) {
    FakeAudio audio;
    FakeMidi midi;
    audio.outs = {"Out", {"Out"}};
    audio.ins = {"Mic", {"Mic", "Line"}};
    Choice c = choose(saved(std::nullopt, "Line"), audio, midi);
    EXPECT_EQ(c.options.input, "Line");
    EXPECT_EQ(c.options.input_channels, "1-2");
    EXPECT_TRUE(c.options.input_enabled);
    // Choosing doesn't open the input, so a device that is there is reported as Opening.
    EXPECT_EQ(c.report.input, (InputInUse{"Line", Input::Opening}));

    // Unlike an output, a missing input doesn't fall back to the default "Mic". It stays off and
    // is reported as Missing under its saved name.
    c = choose(saved(std::nullopt, "Gone"), audio, midi);
    EXPECT_FALSE(c.options.input);
    EXPECT_FALSE(c.options.input_channels);
    EXPECT_FALSE(c.options.input_enabled);
    EXPECT_EQ(c.report.input, (InputInUse{"Gone", Input::Missing}));

    // Without a saved input none is used, even though the system has a default one.
    c = choose(saved(std::nullopt), audio, midi);
    EXPECT_FALSE(c.report.input);
    EXPECT_FALSE(c.options.input_enabled);
}

TEST(Choose, MidiPortByChoice) {
    FakeAudio audio;
    audio.outs = {"Out", {"Out"}};
    const MidiInput first{}, none{MidiInput::Kind::none, ""};
    const MidiInput q{MidiInput::Kind::port, "Q"}, gone{MidiInput::Kind::port, "Gone"};
    // A saved port that is gone falls back to the first port, "P". The choice of none stays
    // without a port even when there are some, and an empty list gives none for every choice
    // tried.
    struct Case {
        std::vector<std::string> ports;
        MidiInput choice;
        std::optional<std::string> port;
    } cases[] = {
        {{"P", "Q"}, first, "P"}, {{"P", "Q"}, none, std::nullopt}, {{"P", "Q"}, q, "Q"},
        {{"P", "Q"}, gone, "P"},  {{}, first, std::nullopt},        {{}, q, std::nullopt},
    };
    for (const Case& c : cases) {
        FakeMidi midi;
        midi.names = c.ports;
        const Choice got = choose(saved(std::nullopt, std::nullopt, c.choice), audio, midi);
        EXPECT_EQ(got.report.midi, c.port);
        // The start options must carry just the port that is reported, as a list of one name or an
        // empty list.
        EXPECT_EQ(got.options.midi_ports,
                  c.port ? std::vector<std::string>{*c.port} : std::vector<std::string>{});
    }
}

TEST(Choose, ASuccessfulStartKeepsTheRateAndStartsMidi) {
    kelplugin::testing::FakeKit kit;
    kelplugin::testing::KitScope scope(kit);
    FakeAudio audio;
    FakeMidi midi;
    audio.outs = {"Out", {"Out"}};
    // The fraction shows that the reported rate is cut and not rounded: 44100.9 becomes 44100.
    audio.rate = 44100.9;
    midi.names = {"P"};
    Opened o = open_devices(saved(std::nullopt), audio, midi);
    EXPECT_TRUE(o.audio_running);
    // The last number is the longest block, which is 0 because the stored report is made before
    // any block is measured.
    EXPECT_EQ(o.choice.report.output, (OutputInUse{"Out", 44100, 0}));
    EXPECT_EQ(midi.started, (std::vector<std::vector<std::string>>{{"P"}}));
    EXPECT_TRUE(o.midi);
    EXPECT_TRUE(o.transport);
    // Values outside the 32-bit range are held at its ends, since a plain cast of such a double is
    // undefined in C++.
    EXPECT_EQ(whole_rate(-1.0), 0u);
    EXPECT_EQ(whole_rate(1e12), 4294967295u);
}

} // namespace
