#include "gui_host/editor/x_requests.hpp"

#include <array>
#include <atomic>
#include <cstdint>

// After the standard headers: it defines min and max as macros. It declares
// the connection's hooks.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#undef min
#undef max

namespace gui_host::editor {

// A connection given the hook. The rest is read and written under the
// connection's lock: by a guard, which holds it, and by the hook, which libX11
// calls holding it.
struct Watch {
    std::atomic<Display*> display{nullptr};
    unsigned long first = 0; // the serial of the outermost guard's first request
    int depth = 0;
};

namespace {

// The framework opens one connection; a few more are room to spare.
std::array<Watch, 4> watches;

Watch* watch_of(Display* display) {
    for (Watch& w : watches)
        if (w.display.load(std::memory_order_acquire) == display)
            return &w;
    return nullptr;
}

bool window_gone(int code) {
    return code == BadWindow || code == BadDrawable || code == BadMatch;
}

int on_error(Display* display, xError* error, XExtCodes*, int* answer) {
    Watch* w = watch_of(display);
    if (w == nullptr || w->depth == 0 || !window_gone(error->errorCode))
        return 0;
    // The error carries the low 16 bits of its request's serial; the guard's
    // requests are the few since its first.
    const auto since_first = static_cast<std::uint16_t>(error->sequenceNumber - w->first);
    const auto made = static_cast<std::uint16_t>(NextRequest(display) - w->first);
    if (since_first >= made)
        return 0;
    *answer = 0; // the request answers as failed
    return 1;
}

int on_close(Display* display, XExtCodes*) {
    if (Watch* w = watch_of(display)) {
        w->depth = 0;
        w->display.store(nullptr, std::memory_order_release);
    }
    return 0;
}

// Called under the connection's lock.
Watch* watch(Display* display) {
    if (Watch* w = watch_of(display))
        return w;
    for (Watch& w : watches) {
        Display* none = nullptr;
        if (!w.display.compare_exchange_strong(none, display, std::memory_order_acq_rel))
            continue;
        XExtCodes* codes = XAddExtension(display);
        if (codes == nullptr) {
            w.display.store(nullptr, std::memory_order_release);
            return nullptr;
        }
        w.depth = 0;
        XESetError(display, codes->extension, on_error);
        XESetCloseDisplay(display, codes->extension, on_close);
        return &w;
    }
    return nullptr;
}

} // namespace

XWindowRequests::XWindowRequests(_XDisplay* display) noexcept : display_(display), watch_(nullptr) {
    if (display_ == nullptr)
        return;
    XLockDisplay(display_);
    watch_ = watch(display_);
    if (watch_ != nullptr && watch_->depth++ == 0)
        watch_->first = NextRequest(display_);
}

XWindowRequests::~XWindowRequests() {
    if (display_ == nullptr)
        return;
    if (watch_ != nullptr) {
        // A request without an answer has its error read by the round trip;
        // read later, outside the guard, it would reach the process's handler.
        if (watch_->depth == 1 && LastKnownRequestProcessed(display_) + 1 != NextRequest(display_))
            XSync(display_, False);
        --watch_->depth;
    }
    XUnlockDisplay(display_);
}

} // namespace gui_host::editor
