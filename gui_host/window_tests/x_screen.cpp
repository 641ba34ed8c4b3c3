/*
 * Reads single pixels off the root window over its own X connection, held from construction to
 * destruction.
 */
#include "x_screen.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui_host::test {

XScreen::XScreen() : display_(XOpenDisplay(nullptr)) {}

XScreen::~XScreen() {
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

unsigned long XScreen::pixel(int x, int y) {
    if (display_ == nullptr)
        return 0xffffffff;
    XSync(display_, False);
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xffffffff;
    // The mask drops any bits above the low 24, so a pixel read never equals the 0xffffffff
    // returned on failure.
    const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return p;
}

} // namespace gui_host::test
