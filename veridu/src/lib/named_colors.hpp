/*
 * Declares the table of colour names that color searches, with red in the highest of three bytes.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace veridu {

struct NamedColor {
    std::string_view name;
    std::uint32_t rgb;
};

extern const std::array<NamedColor, 148> named_colors;

} // namespace veridu
