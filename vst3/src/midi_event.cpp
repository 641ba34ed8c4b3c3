/*
 * Turns one framework MIDI message into the core's event, with its data bytes cut to seven bits
 * and a negative offset raised to 0.
 */
#include "midi_event.hpp"

#include <algorithm>

namespace kelplugin::vst3 {

HostEvent to_event(const juce::MidiMessage& m, int offset) {
    HostEvent e;
    e.offset = static_cast<std::uint32_t>(std::max(offset, 0));
    e.channel = static_cast<std::uint8_t>(std::max(m.getChannel() - 1, 0));
    const juce::uint8* raw = m.getRawData();
    int size = m.getRawDataSize();
    // A byte past the message's end reads as 0, so a short message never reads outside its data.
    auto byte = [&](int i) -> std::uint8_t { return i < size ? raw[i] & 0x7f : 0; };
    // A note-on with velocity 0 fails this test and passes isNoteOff, so it becomes a note_off
    // with value 0.
    if (m.isNoteOn()) {
        e.kind = HostEvent::note_on;
        e.data = byte(1);
        e.value = byte(2);
    } else if (m.isNoteOff()) {
        e.kind = HostEvent::note_off;
        e.data = byte(1);
        e.value = byte(2);
    } else if (m.isAftertouch()) {
        e.kind = HostEvent::poly_pressure;
        e.data = byte(1);
        e.value = byte(2);
    } else if (m.isChannelPressure()) {
        e.kind = HostEvent::channel_pressure;
        e.value = byte(1);
    } else if (m.isController()) {
        e.kind = HostEvent::control_change;
        e.data = byte(1);
        e.value = byte(2);
    } else if (m.isPitchWheel()) {
        e.kind = HostEvent::pitch_bend;
        // The low seven bits come first: bytes 0x00 and 0x40 give 0 | (64 << 7) = 8192, the
        // wheel's centre.
        e.value = static_cast<std::uint16_t>(byte(1) | (byte(2) << 7));
    } else if (m.isProgramChange()) {
        e.kind = HostEvent::program_change;
        e.data = byte(1);
    }
    return e;
}

} // namespace kelplugin::vst3
