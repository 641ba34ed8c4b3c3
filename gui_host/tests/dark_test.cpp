/*
 * Pins each colour and stroke width that the dark theme sets, so a change to the palette has to be
 * made here as well.
 */
#include "gui_host/theme/dark.hpp"

#include "kelvane_ui/gui/context.hpp"

#include <gtest/gtest.h>

namespace {

using kelvane_ui::Color32;

// Takes the channels one by one, unlike the theme's packed numbers, so a mistake in unpacking
// them, such as red and blue swapped, fails the test.
constexpr Color32 opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
}

TEST(DarkVisuals, Table) {
    const auto v = gui_host::theme::dark();
    EXPECT_EQ(v.text, opaque(0xe6, 0xe6, 0xeb));
    EXPECT_EQ(v.noninteractive.fg_stroke, opaque(0x8c, 0x8c, 0x99));
    EXPECT_EQ(v.noninteractive.bg_fill, opaque(0x2e, 0x2e, 0x38));
    EXPECT_EQ(v.inactive.fg_stroke, opaque(0xe6, 0xe6, 0xeb));
    EXPECT_EQ(v.inactive.bg_fill, opaque(0x40, 0x40, 0x4d));
    EXPECT_EQ(v.hovered.fg_stroke, opaque(0xe6, 0xe6, 0xeb));
    EXPECT_EQ(v.hovered.bg_fill, opaque(0x4d, 0x4d, 0x5c));
    EXPECT_EQ(v.active.fg_stroke, opaque(0xff, 0xff, 0xff));
    EXPECT_EQ(v.active.bg_fill, opaque(0x4d, 0x99, 0xf2));
    EXPECT_EQ(v.selection_stroke, opaque(0x4d, 0x99, 0xf2));
    // The parentheses are needed: without them the macro would split its arguments at the commas
    // between the braces.
    EXPECT_EQ(v.selection_fill, (Color32{48, 100, 161, 102}));
    EXPECT_EQ(v.faint_bg, opaque(0x2e, 0x2e, 0x38));
    EXPECT_EQ(v.extreme_bg, opaque(0x14, 0x14, 0x1a));
    EXPECT_EQ(v.window_fill, opaque(0x2e, 0x2e, 0x38));
    EXPECT_EQ(v.panel_fill, opaque(0x1f, 0x1f, 0x24));
    for (float w : {v.noninteractive.fg_stroke_width, v.inactive.fg_stroke_width,
                    v.hovered.fg_stroke_width, v.active.fg_stroke_width, v.selection_stroke_width})
        EXPECT_EQ(w, 1.0f);
}

} // namespace
