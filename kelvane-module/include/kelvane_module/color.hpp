#pragma once

#include <cmath>

namespace kelvane_module::panel {

// An RGBA colour, each part 0..1.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    // The same colour with alpha `alpha` clamped to 0..1 (not-a-number reads as 0).
    constexpr Color alpha(float alpha) const {
        return {r, g, b, !(alpha > 0) ? 0.0f : alpha > 1 ? 1.0f : alpha};
    }
};

// A point in panel units, y growing downwards.
struct Point {
    float x = 0;
    float y = 0;
};

} // namespace kelvane_module::panel
