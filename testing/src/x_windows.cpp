/*
 * Looks up and changes windows by their ids, each call over its own short connection, which the
 * unique_ptr closes on return. A failed lookup gives an empty list, nullopt or false, and without
 * a display the changes do nothing. An id that no longer exists raises an X error first, so these
 * failure returns are reached only with an error handler that returns.
 */
#include "kel_testing/x_windows.hpp"

#include <X11/Xlib.h>

#include <memory>

namespace kel_testing {

namespace {

// unique_ptr skips its deleter for null, so a display that did not open is not passed to
// XCloseDisplay.
struct Closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

std::unique_ptr<Display, Closer> open() {
    return std::unique_ptr<Display, Closer>(XOpenDisplay(nullptr));
}

} // namespace

std::vector<unsigned long> child_windows(unsigned long window) {
    std::vector<unsigned long> out;
    const auto d = open();
    Window root = None, parent = None, *kids = nullptr;
    unsigned int n = 0;
    if (d == nullptr || !XQueryTree(d.get(), window, &root, &parent, &kids, &n))
        return out;
    // Copied before XFree, as Xlib allocated the list. A window without children gives null and 0,
    // an empty range.
    out.assign(kids, kids + n);
    if (kids != nullptr)
        XFree(kids);
    return out;
}

std::optional<std::array<int, 4>> window_place(unsigned long window) {
    const auto d = open();
    Window root = None;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (d == nullptr ||
        !XGetGeometry(d.get(), window, &root, &x, &y, &width, &height, &border, &depth))
        return std::nullopt;
    // The position is relative to the parent window, not the screen, and the size leaves out the
    // border.
    return std::array<int, 4>{x, y, static_cast<int>(width), static_cast<int>(height)};
}

std::optional<std::array<int, 2>> window_size(unsigned long window) {
    const auto place = window_place(window);
    if (!place)
        return std::nullopt;
    return std::array<int, 2>{(*place)[2], (*place)[3]};
}

void resize_window(unsigned long window, unsigned int width, unsigned int height) {
    if (const auto d = open()) {
        XResizeWindow(d.get(), window, width, height);
        // Waits until the server has processed the request. Where a window manager redirects it,
        // the resize itself may still come later.
        XSync(d.get(), False);
    }
}

void place_window(unsigned long window, int x, int y, unsigned int width, unsigned int height) {
    if (const auto d = open()) {
        XMoveResizeWindow(d.get(), window, x, y, width, height);
        XSync(d.get(), False);
    }
}

void map_window(unsigned long window, bool mapped) {
    if (const auto d = open()) {
        if (mapped)
            XMapWindow(d.get(), window);
        else
            XUnmapWindow(d.get(), window);
        XSync(d.get(), False);
    }
}

bool window_viewable(unsigned long window) {
    const auto d = open();
    XWindowAttributes attributes{};
    // IsViewable needs every ancestor mapped too: a mapped window inside an unmapped parent gives
    // false.
    return d != nullptr && XGetWindowAttributes(d.get(), window, &attributes) &&
           attributes.map_state == IsViewable;
}

} // namespace kel_testing
