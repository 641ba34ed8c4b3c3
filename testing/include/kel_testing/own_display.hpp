#pragma once

// An X server of a test's own, which the test may end or hand to a window
// manager: the shared display serves the other tests.

#include <sys/types.h>

#include <string>

namespace kel_testing {

struct OwnDisplay {
    // Starts Xvfb with one 1920 × 1200 screen.
    OwnDisplay();
    ~OwnDisplay() { end(); }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // Starts openbox on the display and waits until it manages the screen:
    // it names its check window and sets the work area. Whether it does.
    bool manage();
    // Ends the window manager and the server.
    void end();

    // ":N"; empty when no server could start.
    std::string display;
    pid_t pid = -1;
    pid_t manager = -1;
};

// Whether openbox is there to start.
bool has_openbox();

} // namespace kel_testing
