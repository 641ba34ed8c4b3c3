#pragma once

// What the test's X display shows, read back and kept as PNG files.

#include <cstdint>
#include <string>
#include <vector>

namespace kel_testing {

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows from the top
};

// A rectangle of the screen, cut at the screen's edges; empty when the
// display cannot be read.
Capture capture_screen(int x, int y, int width, int height);

// Whether keys typed now reach the window or one inside it: the display's
// keyboard focus, or the window under the pointer when the focus follows it.
bool has_keyboard_focus(unsigned long window);

} // namespace kel_testing
