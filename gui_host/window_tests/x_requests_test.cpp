// Requests on windows another X client destroys: within the guard a window
// gone is met quietly, and every other error still reaches the process's X
// error handler, which a host owns.
#include "gui_host/editor/x_requests.hpp"

// Before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<int> errors_seen; // error codes, as the process's handler saw them

int record(Display*, XErrorEvent* e) {
    errors_seen.push_back(e->error_code);
    return 0;
}

struct XRequests : ::testing::Test {
    Display* ours = nullptr;
    Display* host = nullptr;
    XErrorHandler before = nullptr;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        ours = XOpenDisplay(nullptr);
        host = XOpenDisplay(nullptr);
        if (ours == nullptr || host == nullptr)
            GTEST_SKIP() << "no X connection";
        before = XSetErrorHandler(record);
        errors_seen.clear();
    }
    void TearDown() override {
        if (ours != nullptr)
            XCloseDisplay(ours);
        if (host != nullptr)
            XCloseDisplay(host);
        if (before != nullptr)
            XSetErrorHandler(before);
    }
    // A window of the host's connection, destroyed by it.
    Window gone() {
        const Window w = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(host, w);
        XSync(host, False);
        return w;
    }
};

// Requests with an answer and without, on a window gone: the ones with an
// answer fail, and none reaches the handler; within a nested guard too.
TEST_F(XRequests, AWindowGoneIsMetQuietlyWithinTheGuard) {
    const Window w = gone();
    {
        const gui_host::editor::XWindowRequests guard(ours);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        EXPECT_EQ(XQueryTree(ours, w, &root, &parent, &children, &count), 0);
        XWindowAttributes attributes{};
        EXPECT_EQ(XGetWindowAttributes(ours, w, &attributes), 0);
        {
            const gui_host::editor::XWindowRequests inner(ours);
            XClearArea(ours, w, 0, 0, 1, 1, False);
        }
        XSetInputFocus(ours, w, RevertToParent, CurrentTime);
        XMapWindow(ours, w); // the last request has no answer
    }
    XSync(ours, False);
    EXPECT_TRUE(errors_seen.empty()) << errors_seen.size() << " errors reached the handler";
}

// Outside the guard, on another connection, and errors of other kinds inside
// it, reach the handler as before.
TEST_F(XRequests, EveryOtherErrorReachesTheHandler) {
    const Window w = gone();
    {
        const gui_host::editor::XWindowRequests guard(ours);
        XChangeProperty(ours, DefaultRootWindow(ours), static_cast<Atom>(0x7ffffff0), XA_STRING, 8,
                        PropModeReplace, nullptr, 0); // BadAtom
    }
    XClearArea(ours, w, 0, 0, 1, 1, False);
    XSync(ours, False);
    {
        const gui_host::editor::XWindowRequests guard(ours);
        XClearArea(host, w, 0, 0, 1, 1, False);
        XSync(host, False);
    }
    EXPECT_EQ(errors_seen, (std::vector<int>{BadAtom, BadWindow, BadWindow}));
}

} // namespace
