#pragma once

// Requests on windows that another X client may destroy at any moment: the
// host's windows (the editor's parent, the window with the keyboard focus and
// the windows above it) and the framework's own window, which goes with its
// parent. Inside a plug-in, the process's X error handler is the host's, and
// a GTK host ends the program on an error it didn't expect; a window gone
// between two requests must be met quietly instead.
//
// The process-wide handler is never touched (the host's threads share it):
// the connection itself is given an error hook, which libX11 asks before that
// handler about every error it reads while waiting for an answer. The hook
// takes the errors that say a window is gone (BadWindow, BadDrawable,
// BadMatch) on requests made within a `XWindowRequests`; the requests answer
// as failed. Every other error, and every error on other requests or
// connections, reaches the process's handler as before.
//
// Used by the framework's window code (cmake/kel_juce.cmake patches it in)
// and compiled into the framework's library (gui_host/juce/x_requests.cpp).

struct _XDisplay;

namespace gui_host::editor {

// Holds the connection's lock while it lives, so the requests within it are
// this thread's alone. Nests. Before it ends, the answers to every request
// within it have been read (a round trip when the last had no answer).
class XWindowRequests {
public:
    explicit XWindowRequests(_XDisplay* display) noexcept;
    ~XWindowRequests();
    XWindowRequests(const XWindowRequests&) = delete;
    XWindowRequests& operator=(const XWindowRequests&) = delete;

private:
    _XDisplay* display_;
    struct Watch* watch_; // none: the connection's errors are left as they were
};

} // namespace gui_host::editor
