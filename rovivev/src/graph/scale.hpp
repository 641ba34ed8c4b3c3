#pragma once

// Scaling of cables between the signal families: legacy units (scale 0),
// volts (scale 1) and the starter family's plain units (scale 2).

#include <cstdint>

namespace rovivev::graph {

inline constexpr float legacy_to_volts = 64.0f / 3.0f;

struct Conversion {
    float gain = 1.0f;
    float offset = 0.0f;
};

// `pitch`: both the source output and the destination input carry pitch.
constexpr Conversion conversion(std::uint8_t from_scale, std::uint8_t to_scale, bool pitch) {
    if (from_scale == 0 && to_scale == 1)
        return {legacy_to_volts, pitch ? 1.0f / 3.0f : 0.0f};
    if (from_scale == 1 && to_scale == 0)
        return {0.046875f, pitch ? -0.015625f : 0.0f};
    return {};
}

} // namespace rovivev::graph
