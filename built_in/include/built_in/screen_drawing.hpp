#pragma once

// Small pieces the built-in screens draw with.

#include "kelvane_module/color.hpp"

#include <cstdint>
#include <vector>

namespace built_in {

// The colour of a "#rrggbb" text written as 0xrrggbb, opaque.
constexpr kelvane_module::panel::Color rgb(std::uint32_t hex) {
    return {static_cast<float>((hex >> 16) & 0xff) / 255,
            static_cast<float>((hex >> 8) & 0xff) / 255, static_cast<float>(hex & 0xff) / 255, 1};
}

// The 16-sided polygon of radius r around (x, y), its first vertex to the right.
std::vector<kelvane_module::panel::Point> dot(float x, float y, float r);

} // namespace built_in
