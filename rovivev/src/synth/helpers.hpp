#pragma once

// Small rules that the engine's note, controller and settings code share.

#include "rovivev/context.hpp"
#include "rovivev/graph/graph.hpp"
#include "rovivev/numeric.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace rovivev::synth {

// The voice's pitch in legacy units from its note fields.
inline void pitch_rule(Context& c) {
    c.pitch = (c.note + c.bend_semitones + c.note_pitch + c.glide + c.vibrato - 64.0f) / 256.0f;
}

// A 0..1 value as a MIDI data byte.
inline std::uint8_t value_byte(float v) {
    return numeric::sat_round<std::uint8_t>(127.0f * numeric::clamp(v, 0.0f, 1.0f));
}

// The same without limiting the value first: 0..255.
inline std::uint8_t raw_byte(float v) {
    return numeric::sat_round<std::uint8_t>(127.0f * v);
}

// A note-on velocity byte: never 0, which would read as a note-off.
inline std::uint8_t velocity_byte(float v) {
    std::uint8_t b = value_byte(v);
    return b == 0 ? 1 : b;
}

// Hands a message to every MIDI-taking module of a graph.
inline void send_to_takers(graph::Graph& g, std::span<const std::uint8_t> message) {
    for (std::size_t m : g.midi_takers)
        g.modules[m]->midi(message);
}

inline std::array<std::uint8_t, 3> message(std::uint8_t status, std::uint8_t a, std::uint8_t b) {
    return {status, a, b};
}

} // namespace rovivev::synth
