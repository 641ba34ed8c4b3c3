#pragma once

// What the render tool plays: MIDI messages and macro dial moves at given times.

#include "rovivev/midi.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kel_render {

struct Timed {
    enum class Kind { midi, dial };
    double seconds = 0.0;
    Kind kind = Kind::midi;
    rovivev::midi::MidiEvent event;
    std::size_t dial = 0; // for dial moves
    float value = 0.0f;   // for dial moves
};

// Orders events by time; events at one time keep their order.
inline void sort_by_time(std::vector<Timed>& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
}

inline double last_time(const std::vector<Timed>& events) {
    double t = 0.0;
    for (const Timed& e : events)
        t = std::max(t, e.seconds);
    return t;
}

} // namespace kel_render
