#pragma once

// The engine context: everything a module learns beyond its own inputs, knobs,
// modes, file and text. Every graph holds one and hands it to each tick; the
// factory gives a copy to every module it makes.

#include <array>
#include <cstdint>

namespace rovivev {

// A key held on the keyboard.
struct HeldKey {
    float note = 64.0f;
    float velocity = 0.0f;
};

struct Context {
    static constexpr std::size_t channel_count = 20;

    std::array<float, channel_count> channels{}; // the input channels at this sample
    std::uint64_t sample_count = 0;              // samples evaluated by this graph
    double tempo = 120.0;                        // beats per minute
    double beat = 0.0;                           // advances while running
    bool running = true;
    // Clocks that may run on their own tempo follow the beat position instead.
    bool clocks_on_master = false;
    float rate = 48000.0f; // hertz
    float dt = 1.0f / 48000.0f;
    // The voice's pitch in legacy units: one semitone is 1/256, note 64 is 0.
    float pitch = 0.0f;
    float note = 64.0f;
    float gate = 0.0f;
    float velocity = 0.0f;
    float release_velocity = 0.0f;
    HeldKey last_key;
    HeldKey lowest_key;
    HeldKey highest_key;
    float held_gate = 0.0f;
    float bend_semitones = 0.0f;
    float note_pitch = 0.0f; // per-note pitch expression, semitones
    float glide = 0.0f;      // semitones, decays towards 0
    float vibrato = 0.0f;    // semitones
    float level = 1.0f;      // the patch output level
    float wheel = 0.0f;
    float pressure = 0.0f;
    float expression = 0.0f;
    float bend = 0.0f; // -1..1
    float cc96 = 0.0f;
    float cc97 = 0.0f;
    bool sustain = false;
    std::uint16_t voice_index = 0;
    std::uint16_t voices = 1;

    Context() = default;
    // The context of a new graph at this sample rate.
    explicit Context(float sample_rate) : rate(sample_rate), dt(1.0f / sample_rate) {}
};

// The beat position `frames` frames after the position `from`, at `tempo`
// beats per minute and `rate` frames per second: the count of frames turned
// into beats in one go, so that a position hangs neither on how calls cut the
// frames nor on a step added up, and a whole beat lands on its frame exactly.
inline double beat_after(double from, std::uint64_t frames, double tempo, float rate) {
    return from + static_cast<double>(frames) * tempo / (60.0 * static_cast<double>(rate));
}

} // namespace rovivev
