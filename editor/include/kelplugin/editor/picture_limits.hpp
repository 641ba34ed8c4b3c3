#pragma once

// The bounds on a picture from outside (a look's background, a module's art),
// checked from its header before any pixel is decoded.

#include <cstdint>

namespace kelplugin::editor {

// The longest side, in pixels.
inline constexpr std::uint32_t max_picture_side = 8192;
// The memory its decoded 8-bit RGBA pixels may take.
inline constexpr std::uint64_t max_picture_bytes = std::uint64_t{64} << 20;

constexpr bool picture_fits_memory(std::uint64_t width, std::uint64_t height) {
    return width * height * 4 <= max_picture_bytes;
}

} // namespace kelplugin::editor
