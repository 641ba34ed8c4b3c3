/*
 * Lists the audio outputs, the inputs and the MIDI ports in a job that start_scan launches, and
 * take_scan moves the finished lists into the panel.
 */
#include "kelplugin/editor/audio_panel.hpp"

namespace kelplugin::editor::audio {

Scanned scan(standalone::AudioLayer& audio, standalone::MidiLayer& midi) {
    Scanned out;
    standalone::DeviceList outputs = audio.outputs();
    out.devices.outputs = std::move(outputs.names);
    out.devices.default_output = std::move(outputs.default_name);
    out.devices.midi_ports = midi.ports();
    out.inputs = audio.inputs().names;
    return out;
}

void AudioPanel::start_scan() {
    if (scan.pending() || !seams.audio || !seams.midi)
        return;
    // The job holds the layers itself: the panel may be gone when it ends.
    scan.start([audio = seams.audio, midi = seams.midi] { return audio::scan(*audio, *midi); });
}

// Until a result is there the earlier lists stay, so the panel has something to show meanwhile.
void AudioPanel::take_scan() {
    if (auto found = scan.take()) {
        devices = std::move(found->devices);
        inputs = std::move(found->inputs);
    }
}

} // namespace kelplugin::editor::audio
