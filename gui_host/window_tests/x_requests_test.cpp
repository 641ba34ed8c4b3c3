// Requests on windows another X client destroys: within the guard a window
// gone is met quietly, and every other error still reaches the process's X
// error handler, which a host owns; the framework's focus check, walking up
// from windows the host destroys, never ends a process whose handler ends it.
#include "gui_host/editor/x_requests.hpp"

#include "kel_testing/wait.hpp"

#include <juce_gui_basics/juce_gui_basics.h>

// Before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stop_token>
#include <thread>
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

// Ends the program on any X error, as a GTK host's handler does.
int ends_the_program(Display*, XErrorEvent* e) {
    std::fprintf(stderr, "X error %d on request %d: the program ends\n",
                 static_cast<int>(e->error_code), static_cast<int>(e->request_code));
    std::_Exit(3);
}

// The framework's focus check asks the server which window has the focus and
// walks up from it; here the host gives the focus to a window of its own and
// destroys it, again and again, as a closing window or a tooltip goes. In a
// process whose X error handler ends it, the checks go on.
TEST(XFocusCheck, MeetsTheFocusedWindowsTheHostDestroys) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    juce::ScopedJuceInitialiser_GUI juce_init;
    juce::Component editor;
    editor.setSize(200, 100);
    editor.addToDesktop(0);
    editor.setVisible(true);
    juce::ComponentPeer* peer = editor.getPeer();
    ASSERT_NE(peer, nullptr);
    const XErrorHandler before = XSetErrorHandler(ends_the_program);

    auto destroyed = std::make_shared<std::atomic<int>>(0);
    std::jthread host([destroyed](std::stop_token stop) {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr)
            return;
        while (!stop.stop_requested()) {
            const Window top = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 40, 0, 0, 0);
            const Window inner = XCreateSimpleWindow(d, top, 0, 0, 10, 10, 0, 0, 0);
            XMapWindow(d, top);
            XMapWindow(d, inner);
            XSync(d, False);
            XSetInputFocus(d, inner, RevertToParent, CurrentTime);
            XSync(d, False);
            XDestroyWindow(d, top);
            XSync(d, False);
            ++*destroyed;
        }
        XCloseDisplay(d);
    });
    EXPECT_TRUE(kel_testing::wait_until([&] { return *destroyed >= 300; },
                                        [&] {
                                            for (int i = 0; i < 50; ++i)
                                                peer->isFocused();
                                        }))
        << "the host destroyed " << *destroyed << " windows";
    host.request_stop();
    host.join();
    XSetErrorHandler(before);
}

} // namespace
