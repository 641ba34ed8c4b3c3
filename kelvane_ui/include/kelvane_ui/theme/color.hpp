#pragma once

// Stored colours and the GUI's colour.
//
// A stored colour is one 32-bit number 0xRRGGBBAA: straight (not premultiplied)
// RGBA in the sRGB encoding, red in the most significant byte. The GUI's colour
// is 8-bit sRGB with premultiplied alpha; the two conversions below premultiply
// and unpremultiply in linear light.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane_ui {

// The GUI's colour: 8-bit sRGB red, green and blue premultiplied by alpha.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    constexpr bool operator==(const Color32&) const = default;
};

namespace theme {

// A stored colour, 0xRRGGBBAA, straight alpha.
using Bits = std::uint32_t;

constexpr std::uint8_t red_of(Bits c) {
    return static_cast<std::uint8_t>(c >> 24);
}
constexpr std::uint8_t green_of(Bits c) {
    return static_cast<std::uint8_t>(c >> 16);
}
constexpr std::uint8_t blue_of(Bits c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t alpha_of(Bits c) {
    return static_cast<std::uint8_t>(c);
}
constexpr Bits bits_of(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return (Bits{r} << 24) | (Bits{g} << 16) | (Bits{b} << 8) | Bits{a};
}

// An 8-bit sRGB value in linear light (0 to 1), and back to the nearest 8-bit
// sRGB value (below 0 gives 0, above 1 gives 255).
float linear_from_srgb(std::uint8_t v);
std::uint8_t srgb_from_linear(float linear);

// Straight sRGB with alpha to the GUI's colour: alpha 0 is fully transparent
// (all four channels 0), alpha 255 keeps red, green and blue, any other alpha
// premultiplies them in linear light and keeps alpha.
Color32 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// A stored colour as the GUI's colour.
Color32 gui_color(Bits c);
// The GUI's colour back to straight sRGB with alpha {r, g, b, a} (alpha 0 gives
// all zeros; alpha 255 is unchanged; otherwise unpremultiplied in linear light).
// For back ends that blend straight alpha.
std::array<std::uint8_t, 4> straight(Color32 c);

// The colour written in a theme file's text: trimmed of white space, "#" and
// exactly six or eight hexadecimal digits (either case). Six digits give alpha
// ff. Anything else gives none.
std::optional<Bits> parse_bits(std::string_view text);
// The colour as theme files write it: "#rrggbb" (lower case) when alpha is ff,
// else "#rrggbbaa".
std::string format_bits(Bits c);

} // namespace theme
} // namespace kelvane_ui
