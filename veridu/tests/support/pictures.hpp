#pragma once

// Test support: PNG files, the comparison of two pictures within the tolerances
// of anti-aliasing, and running the reference renderer.

#include "veridu/raster.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veridu::testing {

std::optional<Picture> read_png(const std::filesystem::path& path);
bool write_png(const std::filesystem::path& path, const Picture& picture);

// Compares premultiplied values: away from edges within 2/255, on edges (and
// next to them) within 32/255, the mean within 1/255 and the total alpha within
// half a percent. Gives an empty text when the pictures agree, else what
// differs; on a difference the two pictures and their difference are written
// next to each other under `name` in the temporary folder.
std::string differences(const Picture& ours, const Picture& theirs, const std::string& name);

// Renders an SVG file at a size with rsvg-convert at 75 dpi; none when the
// program is not installed or fails.
std::optional<Picture> reference_render(const std::filesystem::path& svg, std::uint32_t width,
                                        std::uint32_t height);

} // namespace veridu::testing
