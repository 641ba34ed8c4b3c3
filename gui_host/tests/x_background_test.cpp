// The parts of a window that the editor doesn't cover, and the editor's
// background as a pixel of the window's visual.
#include "gui_host/editor/x_background.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using gui_host::editor::outside;
using gui_host::editor::true_colour_pixel;
using gui_host::editor::XRect;

// Every pixel of the window lies in the editor or in exactly one part.
void covers_once(int width, int height, XRect drawn, const std::array<XRect, 4>& parts) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Ranges are half open: edges that touch don't count a pixel twice, and a part of zero
            // width or height counts none.
            int in = x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y &&
                     y < drawn.y + drawn.height;
            for (const XRect& p : parts)
                in += x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
            // A fatal failure returns from this helper, so one bad pixel is reported per case and
            // not thousands.
            ASSERT_EQ(in, 1) << "pixel " << x << "," << y;
        }
}

// The parts come in the order above, below, left, right. The first two span the whole window, the
// others only the editor's height, so corners aren't covered twice. For an editor at 10,5 of 40x30
// in a 60x45 window, the part below starts at 5 + 30 = 35 and is 10 high, and the right one starts
// at 10 + 40 = 50 and is 10 wide.
TEST(XBackground, TheWindowOutsideTheEditor) {
    const struct {
        const char* what;
        int width, height;
        XRect drawn;
        std::optional<std::array<XRect, 4>> parts; // else only that they cover it
    } cases[] = {
        {"a window as large as the editor", 40, 30, {0, 0, 40, 30}, std::nullopt},
        {"a host's window past the held editor",
         60,
         45,
         {0, 0, 40, 30},
         std::array{XRect{0, 0, 60, 0}, XRect{0, 30, 60, 15}, XRect{0, 0, 0, 30},
                    XRect{40, 0, 20, 30}}},
        {"an editor inside the window",
         60,
         45,
         {10, 5, 40, 30},
         std::array{XRect{0, 0, 60, 5}, XRect{0, 35, 60, 10}, XRect{0, 5, 10, 30},
                    XRect{50, 5, 10, 30}}},
        {"an editor reaching past the window", 30, 20, {10, 5, 40, 30}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parts = outside(c.width, c.height, c.drawn);
        if (c.parts) {
            EXPECT_EQ(parts, *c.parts);
        }
        // The editor cut to the window: 40x30 at 10,5 in a 30x20 window leaves 30 - 10 = 20 by 20
        // - 5 = 15.
        const XRect within{std::max(c.drawn.x, 0), std::max(c.drawn.y, 0),
                           std::min(c.drawn.x + c.drawn.width, c.width) - c.drawn.x,
                           std::min(c.drawn.y + c.drawn.height, c.height) - c.drawn.y};
        covers_once(c.width, c.height, within, parts);
    }
}

// Each 8-bit channel is scaled to its mask's width and rounded to the nearest: red 0x17 is 23, and
// 23 * 31 / 255 = 2.8 gives 3 in five bits, where dropping the low bits would give 2. Bits of the
// depth that no mask covers are set, which makes the alpha byte 0xff at depth 32.
TEST(XBackground, TheColourAsAPixelOfTheVisual) {
    const struct {
        const char* what;
        unsigned long red, green, blue;
        int depth;
        unsigned long want;
    } cases[] = {
        {"24 bits, red high", 0xff0000, 0x00ff00, 0x0000ff, 24, 0x17a0f0},
        {"32 bits with alpha", 0xff0000, 0x00ff00, 0x0000ff, 32, 0xff17a0f0},
        {"blue high", 0x0000ff, 0x00ff00, 0xff0000, 24, 0xf0a017},
        {"16 bits, 5-6-5", 0xf800, 0x07e0, 0x001f, 16, (0x03ul << 11) | (0x28ul << 5) | 0x1d},
        {"30 bits, 10 a channel", 0x3ff00000, 0x000ffc00, 0x000003ff, 30,
         (0x05cul << 20) | (0x282ul << 10) | 0x3c3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(true_colour_pixel(0x17a0f0, c.red, c.green, c.blue, c.depth), c.want);
    }
}

} // namespace
