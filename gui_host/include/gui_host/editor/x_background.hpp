#pragma once

// What the X server shows of a window where its program draws nothing. A host
// may size the editor's window past the size the editor is held to (the
// screen's, see live_limits.hpp); the framework draws only the editor, and a
// window without a background of its own shows there whatever the screen
// showed before: copies of earlier frames. With the editor's background as
// the window's, the server paints every part of it that comes into view.
// Defined in the framework's window code (cmake/kel_juce.cmake patches it
// in). Plain types only: the framework's source includes this.

#include <array>
#include <bit>

namespace gui_host::editor {

struct XRect {
    int x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const XRect&) const = default;
};

// Gives the window (of the framework's X connection) the colour, 0xRRGGBB,
// as its background, and paints the window with it now but where the editor
// is drawn (`drawn`, in the window's pixels): what lay there before is gone.
// A window whose visual isn't a true-colour one is left as it is. Message
// thread only.
void show_x_background(unsigned long window, unsigned long rgb, XRect drawn) noexcept;

// The parts of a window of this size outside `drawn`: the rows above and
// below it, then the rest of its rows left and right of it; an empty part
// has no width or height.
constexpr std::array<XRect, 4> outside(int width, int height, XRect drawn) {
    const auto clamp = [](int v, int low, int high) { return v < low ? low : v > high ? high : v; };
    const int left = clamp(drawn.x, 0, width);
    const int right = clamp(drawn.x + drawn.width, left, width);
    const int top = clamp(drawn.y, 0, height);
    const int bottom = clamp(drawn.y + drawn.height, top, height);
    return {XRect{0, 0, width, top}, XRect{0, bottom, width, height - bottom},
            XRect{0, top, left, bottom - top}, XRect{right, top, width - right, bottom - top}};
}

// A colour, 0xRRGGBB, as a pixel of a true-colour visual with these channel
// masks and depth. The bits no colour channel uses (an alpha channel's) are
// set, so the pixel is opaque.
constexpr unsigned long true_colour_pixel(unsigned long rgb, unsigned long red_mask,
                                          unsigned long green_mask, unsigned long blue_mask,
                                          int depth) {
    const auto place = [](unsigned long value, unsigned long mask) {
        if (mask == 0)
            return 0ul;
        const unsigned long top = (1ul << std::popcount(mask)) - 1;
        return (((value * top + 127) / 255) << std::countr_zero(mask)) & mask;
    };
    const unsigned long colour = place((rgb >> 16) & 0xff, red_mask) |
                                 place((rgb >> 8) & 0xff, green_mask) |
                                 place(rgb & 0xff, blue_mask);
    const unsigned long all = depth >= 32 ? 0xfffffffful : (1ul << depth) - 1;
    return colour | (all & ~(red_mask | green_mask | blue_mask));
}

} // namespace gui_host::editor
