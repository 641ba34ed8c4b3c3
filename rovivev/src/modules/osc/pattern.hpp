#pragma once

// Pieces shared by the basic legacy oscillators: the six-wave table of the
// Wave selectors and the restart of a synced phase.

#include "modules/legacy/conventions.hpp"

#include <cstdint>

namespace rovivev::modules::osc {

struct WaveChoice {
    Wave wave;
    float width;
};

// Wave selector values 0..5 (values above 5 act as 5).
inline WaveChoice six_wave(std::uint8_t v) {
    switch (v) {
    case 0:
        return {Wave::Sine, 0.0f};
    case 1:
        return {Wave::Triangle, 0.0f};
    case 2:
        return {Wave::Saw, 0.0f};
    case 3:
        return {Wave::Pulse, 0.0f};
    case 4:
        return {Wave::Pulse, 0.5f};
    default:
        return {Wave::Pulse, 0.875f};
    }
}

// Where a sync edge restarts the cycle: sine and triangle at their upward
// zero crossing, the other waves at their start.
inline double sync_phase(Wave w) {
    return (w == Wave::Sine || w == Wave::Triangle) ? 0.75 : 0.0;
}

// The phase after one sample: restarted on a sync edge, else advanced.
inline double next_phase(double phase, double step, bool edge, double restart) {
    return edge ? restart : advance_phase(phase, step);
}

} // namespace rovivev::modules::osc
