/*
 * Checks the colour arithmetic of themes and the functions that read colours from the active look.
 * Stored colours are 32-bit values in the order red, green, blue, alpha with straight alpha;
 * gui_color() turns them into premultiplied Color32 values, with the multiplication done in linear
 * light. The first tests cover that conversion, the text form and the theme lookup without any
 * window. The ActiveLook tests then set a look with apply_here() and compare what cable(),
 * accent_alpha(), overlay_dim() and background() return.
 */
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/theme/color.hpp"
#include "kelvane_ui/theme/theme.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvane_ui::theme {
namespace {

// The exact sRGB conversions, in double precision.
double exact_linear(int v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The inverse of exact_linear, rounded to the nearest byte. The limit 0.0031308 is where 0.04045 /
// 12.92 falls, so both functions change branch at the same place.
int exact_srgb(double l) {
    double c = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(c * 255));
}

// Compares all 256 values at alphas 1 to 254 with the exact formula, allowing no deviation. Alphas
// 0 and 255 are special cases with a test of their own below.
TEST(GuiColor, PremultipliesInLinearLightToTheNearestValue) {
    for (int v = 0; v < 256; ++v)
        for (int a = 1; a < 255; ++a) {
            Color32 c =
                premultiplied(static_cast<std::uint8_t>(v), 0, 0, static_cast<std::uint8_t>(a));
            ASSERT_EQ(c.r, exact_srgb(exact_linear(v) * a / 255.0)) << v << " " << a;
            ASSERT_EQ(c.a, a);
        }
}

TEST(GuiColor, OpaqueKeepsAndTransparentClears) {
    // For red, 0x12 is 18, or 0.00605 in linear light; times 0x78/255 that is 0.00285, which goes
    // back to 9. Multiplying the byte directly would give 8.
    EXPECT_EQ(gui_color(0x12345678u), (Color32{0x09, 0x22, 0x3b, 0x78}));
    EXPECT_EQ(gui_color(0x123456ffu), (Color32{0x12, 0x34, 0x56, 0xff}));
    EXPECT_EQ(gui_color(0xffffff00u), (Color32{0, 0, 0, 0}));
}

TEST(GuiColor, StraightUndoesPremultiplying) {
    EXPECT_EQ(straight(Color32{0x12, 0x34, 0x56, 0xff}),
              (std::array<std::uint8_t, 4>{0x12, 0x34, 0x56, 0xff}));
    // Alpha 0 leaves nothing to divide by, so the result is defined as all zero.
    EXPECT_EQ(straight(Color32{}), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    // Bright colours at half strength come back within one step.
    for (int v = 128; v < 256; ++v) {
        // Premultiplying rounds to a byte, so the original cannot be restored exactly in each
        // case; alpha itself is not changed.
        auto s = straight(premultiplied(static_cast<std::uint8_t>(v), 0, 0, 128));
        EXPECT_NEAR(s[0], v, 1) << v;
        EXPECT_EQ(s[3], 128);
    }
}

TEST(ParseBits, TheColourSyntaxOfThemeFiles) {
    // Six digits mean an opaque colour, so ff is added as the alpha byte. Eight digits bring their
    // own.
    EXPECT_EQ(parse_bits("#00ff41"), 0x00ff41ffu);
    EXPECT_EQ(red_of(*parse_bits("#00ff41")), 0x00);
    EXPECT_EQ(green_of(*parse_bits("#00ff41")), 0xff);
    EXPECT_EQ(blue_of(*parse_bits("#00ff41")), 0x41);
    EXPECT_EQ(alpha_of(*parse_bits("#00ff41")), 0xff);
    EXPECT_EQ(parse_bits("  #00FF41 \t"), 0x00ff41ffu);
    EXPECT_EQ(parse_bits("#12345680"), 0x12345680u);
    EXPECT_EQ(alpha_of(*parse_bits("#00ff4180")), 0x80);
    // From here to the empty cases, each text is refused as a whole: the # and exactly six or
    // eight hex digits are required, without short forms.
    EXPECT_EQ(parse_bits("#0f4"), std::nullopt);
    EXPECT_EQ(parse_bits("00ff41"), std::nullopt);
    EXPECT_EQ(parse_bits("#00ff410"), std::nullopt);
    // Has the right length, but a sign is not a digit, although common number parsers accept one.
    EXPECT_EQ(parse_bits("#+0ff41"), std::nullopt);
    EXPECT_EQ(parse_bits("#00fg41"), std::nullopt);
    EXPECT_EQ(parse_bits("#00 ff41"), std::nullopt);
    EXPECT_EQ(parse_bits(""), std::nullopt);
    EXPECT_EQ(parse_bits("#"), std::nullopt);
    EXPECT_EQ(parse_bits("\xC2\xA0#00ff41\xE3\x80\x80"), 0x00ff41ffu); // Unicode spaces
}

TEST(FormatBits, SixDigitsWhenOpaque) {
    EXPECT_EQ(format_bits(0x00ff41ffu), "#00ff41");
    EXPECT_EQ(format_bits(0x0b0d10b8u), "#0b0d10b8");
    // Alpha 00 is written out; ff alone is left off. Digits are lower case whatever the source
    // used.
    EXPECT_EQ(format_bits(0xABCDEF00u), "#abcdef00");
}

TEST(BuiltInNamed, TrimmedAnyCaseAndAliases) {
    // Gives the name of the theme found, so that an alias shows which theme it leads to.
    auto name = [](std::string_view n) -> std::string {
        auto t = Theme::built_in_named(n);
        return t ? t->name : "none";
    };
    EXPECT_EQ(name("Matrix"), "Matrix");
    EXPECT_EQ(name("  DUSK  "), "Dusk");
    EXPECT_EQ(name("paper"), "Paper");
    EXPECT_EQ(name("Phosphor"), "Matrix");
    EXPECT_EQ(name(" the MATRIX "), "Matrix");
    // The whole text must match: extra words are refused, and spaces inside a name are not
    // reduced.
    EXPECT_EQ(name("Dusk theme"), "none");
    EXPECT_EQ(name("the  matrix"), "none");
    EXPECT_EQ(name(""), "none");
    EXPECT_EQ(*Theme::built_in_named("dusk"), Theme::built_in()[1]);
}

TEST(IsDark, ByTheWindowColourDarkenedByItsAlpha) {
    const auto& looks = Theme::built_in();
    EXPECT_TRUE(looks[0].is_dark());
    EXPECT_TRUE(looks[1].is_dark());
    EXPECT_FALSE(looks[2].is_dark());
    Theme t = looks[2];
    t[Role::window] = 0xffffff00u; // white, fully transparent: black as a GUI colour
    EXPECT_TRUE(t.is_dark());
    t[Role::window] = 0xffffff80u; // half: linear 0.5, luminance 0.5
    EXPECT_FALSE(t.is_dark());
    t[Role::window] = 0xffffff60u; // 0x60/255 of white in linear light: 0.376
    EXPECT_TRUE(t.is_dark());
    // Together with the next value this pins the limit between linear 0.397 and 0.402, one byte
    // step apart.
    t[Role::window] = 0xaaaaaaffu; // linear 0.402
    EXPECT_FALSE(t.is_dark());
    t[Role::window] = 0xa9a9a9ffu; // linear 0.397
    EXPECT_TRUE(t.is_dark());
}

// Gives each test a fresh window, so that apply_here() changes neither the chosen look nor another
// test's window.
class ActiveLook : public ::testing::Test {
protected:
    WindowLook window;
    // Must stay below window: members are constructed in order and destroyed in reverse, so the
    // scope ends while its window still exists.
    WindowLook::Scope scope{window};
};

TEST_F(ActiveLook, CableTakesTheSevenCableRolesInTurn) {
    for (int look = 0; look < 3; ++look) {
        const Theme& t = Theme::built_in()[static_cast<std::size_t>(look)];
        apply_here(t);
        // The order is part of what is tested: cable n takes entry n % 7, so 7 starts again at red
        // and 13 is white.
        const Role order[] = {Role::cable_red,    Role::cable_blue,  Role::cable_yellow,
                              Role::cable_orange, Role::cable_green, Role::cable_purple,
                              Role::cable_white};
        for (std::size_t n = 0; n < 30; ++n)
            EXPECT_EQ(cable(n), gui_color(t[order[n % 7]])) << n;
        EXPECT_EQ(cable(7), cable(0));
        EXPECT_EQ(cable(13), color(Role::cable_white));
        // The largest index there is. It must be reduced as an unsigned number; as a signed one it
        // would be -1 and give a negative remainder.
        EXPECT_EQ(cable(static_cast<std::size_t>(-1)),
                  color(order[static_cast<std::size_t>(-1) % 7]));
    }
    apply_here(Theme::matrix());
    EXPECT_EQ(cable(0), (Color32{0xd8, 0x55, 0x4f, 0xff}));
    EXPECT_EQ(cable(13), (Color32{0xd0, 0xd0, 0xd0, 0xff}));
}

TEST_F(ActiveLook, AccentAlpha) {
    apply_here(Theme::matrix());
    EXPECT_EQ(accent_alpha(0), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(accent_alpha(255), color(Role::accent));
    EXPECT_EQ(accent_alpha(255), (Color32{0x00, 0xff, 0x41, 0xff}));
    // Green 0xff is 1.0 in linear light; times 128/255 that is 0.502, which is 0xbc as a byte.
    // Plain scaling of the byte would give 0x80.
    EXPECT_EQ(accent_alpha(128), (Color32{0x00, 0xbc, 0x2d, 0x80}));
    apply_here(Theme::built_in()[1]);
    EXPECT_EQ(accent_alpha(128), (Color32{0x63, 0x93, 0x7f, 0x80}));
    EXPECT_EQ(accent_alpha(0x40), (Color32{0x46, 0x6a, 0x5c, 0x40}));
    apply_here(Theme::built_in()[2]);
    EXPECT_EQ(accent_alpha(128), (Color32{0x19, 0x51, 0x44, 0x80}));
    // A translucent accent is darkened by its own alpha first, then again.
    Theme t = Theme::matrix();
    t[Role::accent] = 0xffffff80u;
    apply_here(t);
    Color32 once = color(Role::accent);
    EXPECT_EQ(once, premultiplied(0xff, 0xff, 0xff, 0x80));
    // At 255 nothing is darkened further, but the alpha is replaced, not multiplied: the colour
    // already darkened by 0x80 comes back as opaque.
    EXPECT_EQ(accent_alpha(255), (Color32{once.r, once.g, once.b, 0xff}));
    EXPECT_EQ(accent_alpha(0x80), premultiplied(once.r, once.g, once.b, 0x80));
}

TEST_F(ActiveLook, OverlayDim) {
    apply_here(Theme::matrix());
    EXPECT_EQ(overlay_dim(), (Color32{0, 0, 0, 0xb8}));
    apply_here(Theme::built_in()[1]);
    EXPECT_EQ(overlay_dim(), (Color32{0x08, 0x0a, 0x0c, 0xb8}));
    apply_here(Theme::built_in()[2]);
    EXPECT_EQ(overlay_dim(), (Color32{0x16, 0x11, 0x0b, 0x52}));
}

TEST_F(ActiveLook, ApplyHereSetsColoursNameAndBackground) {
    Theme t = Theme::built_in()[1];
    t.name = "Mine";
    t.background = Background{.image = "a.png"};
    t[Role::text] = 0x01020304u;
    apply_here(t);
    EXPECT_EQ(current(), t);
    EXPECT_EQ(background(), t.background);
    // bits() returns the stored value with straight alpha, where color() would return it
    // premultiplied.
    EXPECT_EQ(bits(Role::text), 0x01020304u);
    apply_here(Theme::matrix());
    EXPECT_EQ(current(), Theme::matrix());
    // Applying a theme without a background clears the one set before instead of keeping it.
    EXPECT_EQ(background(), std::nullopt);
}

} // namespace
} // namespace kelvane_ui::theme
