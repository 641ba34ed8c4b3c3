#pragma once

// What the render tool's input readers promise about the events they give:
// the tool plays them in order from the start, hands the MIDI messages to the
// engine and moves the macro dials. Values are within their ranges as a
// message's data bytes give them: 0 to 1, a bend from -1 (NaN fails
// every comparison).

#include "render/events.hpp"

#include <cmath>
#include <cstdlib>
#include <vector>

inline void require(bool ok) {
    if (!ok)
        std::abort();
}

inline void check_events(const std::vector<kel_render::Timed>& events) {
    using kel_render::Timed;
    using rovivev::midi::MidiEvent;
    double before = 0.0;
    for (const Timed& e : events) {
        require(std::isfinite(e.seconds) && e.seconds >= before);
        before = e.seconds;
        if (e.kind == Timed::Kind::dial) {
            require(e.dial < 16 && e.value >= 0.0f && e.value <= 1.0f);
            continue;
        }
        const float lowest = e.event.kind == MidiEvent::pitch_bend ? -1.0f : 0.0f;
        require(e.event.kind <= MidiEvent::program && e.event.channel < 16 && e.event.data < 128 &&
                e.event.value >= lowest && e.event.value <= 1.0f);
    }
}
