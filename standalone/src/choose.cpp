/*
 * Matches the saved device settings against the devices present now. choose fills two things side
 * by side: the options the audio and MIDI start with, and the report of what is in use. After the
 * start, the report gets its rate through whole_rate, or failed_start turns it into a problem.
 */
#include "kelplugin/standalone/choose.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::standalone {

namespace {

bool among(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

Choice choose(const settings::Settings& settings, AudioLayer& audio, MidiLayer& midi) {
    Choice c;
    const settings::StandaloneSettings& s = settings.standalone;

    const DeviceList outputs = audio.outputs();
    if (s.output && among(outputs.names, *s.output)) {
        c.options.output = s.output;
        c.report.output = OutputInUse{*s.output};
    } else if (outputs.default_name) {
        // The options keep no output name here: only the report names the default device.
        c.report.output = OutputInUse{*outputs.default_name};
    } else {
        // This is only reported; open_devices still tries to start the audio.
        c.report.problem = "There's no audio output.";
    }

    if (s.input) {
        const DeviceList inputs = audio.inputs();
        if (among(inputs.names, *s.input)) {
            c.options.input = s.input;
            c.options.input_channels = "1-2";
            c.options.input_enabled = true;
            c.report.input = InputInUse{*s.input, Input::Opening};
        } else {
            // A missing input is shown in the report but not enabled, so the audio starts without
            // it.
            c.report.input = InputInUse{*s.input, Input::Missing};
        }
    }

    const std::vector<std::string> ports = midi.ports();
    std::optional<std::string> port;
    using Kind = settings::MidiInput::Kind;
    // With ports "A" and "B", a saved "C" falls back to "A". Kind::none gives no port even when
    // some are present.
    if (s.midi.kind == Kind::port && among(ports, s.midi.port))
        port = s.midi.port;
    else if (s.midi.kind != Kind::none && !ports.empty())
        port = ports.front();
    if (port) {
        c.options.midi_ports = {*port};
        c.report.midi = port;
    }
    return c;
}

// The name is read before the output is reset, as the message needs it.
Started failed_start(Started report, const std::string& error) {
    const std::string name = report.output ? report.output->name : "the audio output";
    report.output.reset();
    report.input.reset();
    report.midi.reset();
    report.problem = "Couldn't open " + name + ": " + error;
    return report;
}

// Cuts off the fraction, so 44100.7 gives 44100. NaN fails the first test and gives 0; the upper
// limit is needed because casting a double that doesn't fit is undefined.
std::uint32_t whole_rate(double rate) {
    if (!(rate > 0))
        return 0;
    if (rate >= 4294967295.0)
        return 0xffffffffu;
    return static_cast<std::uint32_t>(std::trunc(rate));
}

} // namespace kelplugin::standalone
