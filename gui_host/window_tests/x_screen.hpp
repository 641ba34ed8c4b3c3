#pragma once

// Reads back what the test's X display shows.

struct _XDisplay;

namespace gui_host::test {

class XScreen {
public:
    XScreen();
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool open() const { return display_ != nullptr; }
    // The colour at a point of the screen as 0xRRGGBB.
    unsigned long pixel(int x, int y);

private:
    _XDisplay* display_ = nullptr;
};

} // namespace gui_host::test
