/*
 * Reads the X server's state over a connection that each call opens and closes itself: the pixels
 * of a rectangle of the root window, and whether the keyboard focus lies in a given window.
 * Without a display, the capture comes back unfilled and the focus answer is false.
 */
#include "kel_testing/x_screen.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace kel_testing {

Capture capture_screen(int x, int y, int width, int height) {
    Capture c;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return c;
    XSync(d, False);
    // What lies beyond the screen's edge is not there to read.
    Screen* screen = DefaultScreenOfDisplay(d);
    // On a screen 1920 wide, x = 1900 and width = 100 leave 20 columns; x = 1920 leaves 0, which
    // the check below turns away. XGetImage answers a rectangle that reaches past the screen with
    // a BadMatch error.
    width = std::min(width, WidthOfScreen(screen) - x);
    height = std::min(height, HeightOfScreen(screen) - y);
    if (x < 0 || y < 0 || width <= 0 || height <= 0) {
        XCloseDisplay(d);
        return c;
    }
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image != nullptr) {
        c.width = width;
        c.height = height;
        c.rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                const unsigned long p = XGetPixel(image, col, row);
                // The casts keep the low eight bits of each shift, so a pixel 0x336699 is stored
                // as 0x33, 0x66, 0x99.
                c.rgb.push_back(static_cast<std::uint8_t>(p >> 16));
                c.rgb.push_back(static_cast<std::uint8_t>(p >> 8));
                c.rgb.push_back(static_cast<std::uint8_t>(p));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return c;
}

// True also when the focus is on a descendant of `window`: the search starts at the focused window
// and climbs through its parents.
bool has_keyboard_focus(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return false;
    Window w = None;
    int revert = 0;
    XGetInputFocus(d, &w, &revert);
    // With the focus following the pointer, keys go to the window under it.
    if (w == PointerRoot) {
        Window root = None, child = None;
        int rx = 0, ry = 0, x = 0, y = 0;
        unsigned int mask = 0;
        w = None;
        // Each query gives the child of `at` under the pointer, so `w` ends as the innermost
        // window there, or stays None over the bare root.
        for (Window at = DefaultRootWindow(d);
             XQueryPointer(d, at, &root, &child, &rx, &ry, &x, &y, &mask) && child != None;
             at = child)
            w = child;
    }
    bool inside = false;
    // Up from the focused window to the root.
    while (!inside && w != None && w != PointerRoot) {
        inside = w == window;
        Window root = None, parent = None, *kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &kids, &n))
            break;
        if (kids != nullptr)
            XFree(kids);
        w = parent == root ? None : parent;
    }
    XCloseDisplay(d);
    return inside;
}

} // namespace kel_testing
