#pragma once

// Reading one channel of one frame from a checked layout.

#include "rovivev/modules/kel/wav.hpp"

#include <cmath>

namespace rovivev::modules::kel::wav {

// Bytes of one stored frame (all channels).
inline std::size_t frame_bytes(const WavLayout& w) {
    return static_cast<std::size_t>(w.channels) * (w.bits / 8);
}

// Channel `channel` of frame `frame`; the caller keeps both inside the data.
// Values that are not finite read as 0.
inline float decoded(const WavLayout& w, std::size_t frame, unsigned channel) {
    const std::size_t width = w.bits / 8;
    const std::size_t at = frame * frame_bytes(w) + channel * width;
    const float v = sample(w.bits, w.format, w.data.subspan(at, width)).value_or(0.0f);
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace rovivev::modules::kel::wav
