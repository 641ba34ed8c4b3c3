/*
 * Takes the X CLIPBOARD selection for a tiny window and reads no events here, so a program that
 * asks for the contents gets no answer from this code. The connection stays open until
 * destruction, because closing it ends the ownership.
 */
#include "kel_testing/silent_owner.hpp"

#include <X11/Xlib.h>

namespace kel_testing {

SilentClipboardOwner::SilentClipboardOwner() {
    Display* d = XOpenDisplay(nullptr);
    display_ = d;
    if (d == nullptr)
        return;
    XSetWindowAttributes none{};
    const Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, CopyFromParent,
                                   InputOnly, CopyFromParent, 0, &none);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    owns_ = XGetSelectionOwner(d, clipboard) == w; // a round trip: the server has it
}

SilentClipboardOwner::~SilentClipboardOwner() {
    if (display_ != nullptr)
        XCloseDisplay(static_cast<Display*>(display_));
}

} // namespace kel_testing
