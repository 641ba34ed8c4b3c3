#pragma once

// Reading colours back from the kit's off-screen snapshot in tests.

#include "kelvane_ui/snapshot/snapshot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pixel_probes {

using kelvane_ui::Color32;

// The colour of the pixel under a point of a picture taken at `scale` pixels
// per point.
inline Color32 at(const kelvane_ui::snapshot::Picture& p, kelvane_ui::gui::Vec2 point,
                  float scale) {
    const auto x = static_cast<std::size_t>(point.x * scale);
    const auto y = static_cast<std::size_t>(point.y * scale);
    const std::size_t i = (y * p.width + x) * 3;
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2], 255};
}

// Red, green and blue each within 3 of the wanted colour's.
inline ::testing::AssertionResult close(Color32 got, Color32 want) {
    auto d = [](std::uint8_t a, std::uint8_t b) { return std::abs(int{a} - int{b}); };
    if (d(got.r, want.r) <= 3 && d(got.g, want.g) <= 3 && d(got.b, want.b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << int{got.r} << "," << int{got.g} << "," << int{got.b} << " want "
           << int{want.r} << "," << int{want.g} << "," << int{want.b};
}

} // namespace pixel_probes
