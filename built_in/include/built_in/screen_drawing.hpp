#pragma once

// Small pieces the built-in screens draw with.

#include "kelvane_module/color.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace built_in {

// The colour of a "#rrggbb" text written as 0xrrggbb, opaque unless given.
constexpr kelvane_module::panel::Color rgb(std::uint32_t hex, float alpha = 1) {
    return {static_cast<float>((hex >> 16) & 0xff) / 255,
            static_cast<float>((hex >> 8) & 0xff) / 255, static_cast<float>(hex & 0xff) / 255,
            alpha};
}

// The 16-sided polygon of radius r around (x, y), its first vertex to the right.
std::vector<kelvane_module::panel::Point> dot(float x, float y, float r);

// printf formatting into a short text.
template <class... A> std::string format(const char* pattern, A... args) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

} // namespace built_in
