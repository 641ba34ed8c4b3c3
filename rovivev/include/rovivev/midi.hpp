#pragma once

// The MIDI decoder of one plug-in instance: turns channel messages into calls
// on the playing engine (notes, MPE expression, pitch bend, the fixed
// controllers, the patch's controller assignments) and hands the raw messages
// to MIDI-taking modules. It lives across engine rebuilds.

#include <array>
#include <cstdint>

namespace rovivev {
class Synth;
}

namespace rovivev::midi {

struct MidiEvent {
    enum Kind : std::uint8_t {
        note_on = 0,
        note_off = 1,
        pitch_bend = 2,
        channel_pressure = 3,
        poly_pressure = 4,
        controller = 5,
        program = 6,
    };
    Kind kind = note_on;
    std::uint8_t channel = 0; // 0..15
    std::uint8_t data = 0;    // key, controller or program number
    float value = 0.0f;       // velocity or value: 0..1, pitch bend -1..1
};

class MidiIn {
public:
    std::array<std::uint8_t, 128> key_channel{};     // channel of each key's last note-on
    std::array<std::array<std::uint8_t, 2>, 16> rpn; // selected registered parameter (high, low)
    std::array<float, 16> note_bend_range;           // per-note bend range, semitones
    bool mpe = false;                                // channels 1 to 15 carry per-note expression

    MidiIn();

    void handle(Synth& synth, const MidiEvent& event);
    // An expression for every key whose last note-on came on this channel.
    void per_note(Synth& synth, std::uint8_t channel, std::uint8_t kind, float value);
};

} // namespace rovivev::midi
