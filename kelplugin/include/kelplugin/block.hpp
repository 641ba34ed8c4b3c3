#pragma once

// One audio block as the plug-in framework hands it to `Kelvane::process`,
// free of any framework's types.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace kelplugin {

// An incoming event at its sample offset within the block.
struct HostEvent {
    enum Kind : std::uint8_t {
        note_on,
        note_off,
        poly_pressure,
        channel_pressure,
        control_change,
        pitch_bend,
        program_change,
        note_pitch, // the framework's per-note pitch event (raw 32-bit value)
        other,
    };
    std::uint32_t offset = 0;
    Kind kind = other;
    std::uint8_t channel = 0;
    std::uint8_t data = 0;   // note, controller or program number
    std::uint16_t value = 0; // velocity, pressure or controller value 0..127; bend 0..16383
    std::uint32_t raw = 0;   // note_pitch
};

// Receives the MIDI the plug-in sends, one channel message at a time.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void send(std::uint32_t offset, std::uint8_t status, std::uint8_t data1,
                      std::uint8_t data2) = 0;
};

struct Transport {
    double tempo = 0.0; // BPM; 0 when the host gives none
    double beats = std::numeric_limits<double>::quiet_NaN();
    bool playing = false;
};

struct Block {
    std::span<const float* const> inputs; // up to 4 used
    std::span<float* const> outputs;      // up to 8 used
    std::size_t frames = 0;
    std::span<const HostEvent> events; // in list order
    Transport transport;
    EventSink* out = nullptr;
    // The host renders offline (an export): the block may wait.
    bool offline = false;
};

} // namespace kelplugin
