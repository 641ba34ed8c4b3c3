#pragma once

// One event of an on-screen or computer keyboard, as it travels to the audio
// thread: a note of a touch (by its note id), a per-note expression, or a MIDI
// controller change.

#include <cstdint>

namespace keyboards {

struct Event {
    enum Kind : std::uint8_t {
        note_on = 0,  // key: note number, channel, id: the note, value: velocity 0..1
        note_off = 1, // id
        pitch = 2,    // id, value: semitones
        pressure = 3, // id, value: 0..1
        timbre = 4,   // id, value: 0..1
        control = 5,  // channel, controller, value: 0..1
    };

    std::uint8_t kind = note_on;
    std::uint8_t key = 0;
    std::uint8_t channel = 0;
    std::uint8_t controller = 0;
    std::uint32_t id = 0;
    float value = 0.0f;

    bool operator==(const Event&) const = default;
};

} // namespace keyboards
