/*
 * Converts colours between packed words with alpha in the lowest byte, hex text, and the
 * premultiplied form the GUI draws with. Alpha is multiplied in, or divided out, in linear light:
 * each channel is decoded from sRGB, scaled and encoded again. Fully opaque and fully transparent
 * colours skip that path, so opaque channels pass through exactly.
 */
#include "kelvane_ui/theme/color.hpp"

#include "text.hpp"

#include <cmath>

namespace kelvane_ui::theme {

namespace {

std::uint8_t round_u8(float v) {
    // Adding a half and truncating rounds to nearest for the non-negative values passed here.
    return static_cast<std::uint8_t>(v + 0.5f);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

float linear_from_srgb(std::uint8_t v) {
    // This is the sRGB curve with the byte scale folded in: 3294.6 is 255 × 12.92, while 14.025
    // and 269.025 are 255 × 0.055 and 255 × 1.055.
    if (v <= 10)
        return static_cast<float>(v) / 3294.6f;
    return std::pow((static_cast<float>(v) + 14.025f) / 269.025f, 2.4f);
}

std::uint8_t srgb_from_linear(float l) {
    // The negated test sends NaN to 0 too, before any conversion to an integer.
    if (!(l > 0.0f))
        return 0;
    if (l <= 0.0031308f)
        return round_u8(3294.6f * l);
    if (l <= 1.0f)
        return round_u8(269.025f * std::pow(l, 1.0f / 2.4f) - 14.025f);
    return 255;
}

Color32 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 255)
        return {r, g, b, 255};
    if (a == 0)
        return {};
    float alpha = static_cast<float>(a) / 255.0f;
    return {srgb_from_linear(linear_from_srgb(r) * alpha),
            srgb_from_linear(linear_from_srgb(g) * alpha),
            srgb_from_linear(linear_from_srgb(b) * alpha), a};
}

Color32 gui_color(Bits c) {
    return premultiplied(red_of(c), green_of(c), blue_of(c), alpha_of(c));
}

std::array<std::uint8_t, 4> straight(Color32 c) {
    if (c.a == 255)
        return {c.r, c.g, c.b, c.a};
    // Must come before the division by alpha. A channel brighter than its alpha allows ends up
    // above 1 and is capped at 255 by the encoder.
    if (c.a == 0)
        return {0, 0, 0, 0};
    float alpha = static_cast<float>(c.a) / 255.0f;
    return {srgb_from_linear(linear_from_srgb(c.r) / alpha),
            srgb_from_linear(linear_from_srgb(c.g) / alpha),
            srgb_from_linear(linear_from_srgb(c.b) / alpha), c.a};
}

std::optional<Bits> parse_bits(std::string_view text) {
    std::string_view t = trim(text);
    if (t.empty() || t[0] != '#' || (t.size() != 7 && t.size() != 9))
        return std::nullopt;
    Bits v = 0;
    for (char c : t.substr(1)) {
        int d = hex_digit(c);
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | static_cast<Bits>(d);
    }
    // Six digits mean opaque: #00ff41 is read as 0x0000ff41 and becomes 0x00ff41ff.
    return t.size() == 7 ? (v << 8) | 0xffu : v;
}

std::string format_bits(Bits c) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "#";
    // An opaque colour is written with six digits, which parse_bits fills up with ff again.
    int bytes = alpha_of(c) == 0xff ? 3 : 4;
    for (int i = 0; i < bytes; ++i) {
        auto byte = static_cast<std::uint8_t>(c >> (24 - 8 * i));
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

} // namespace kelvane_ui::theme
