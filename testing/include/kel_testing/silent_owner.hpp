#pragma once

// A clipboard owner that never answers: a window of the test's own on the
// test's X display, which takes the clipboard and reads none of its events,
// as a program that hangs does. The clipboard is its until another program
// takes it or this ends.

namespace kel_testing {

class SilentClipboardOwner {
public:
    SilentClipboardOwner();
    ~SilentClipboardOwner();
    SilentClipboardOwner(const SilentClipboardOwner&) = delete;
    SilentClipboardOwner& operator=(const SilentClipboardOwner&) = delete;

    // Whether it took the clipboard.
    bool owns() const { return owns_; }

private:
    void* display_ = nullptr;
    bool owns_ = false;
};

} // namespace kel_testing
