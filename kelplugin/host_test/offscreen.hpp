#pragma once

// The editor as a fresh plug-in instance would show it, drawn off screen by
// the UI kit's rasteriser instead of a window.

#include "kel_testing/x_screen.hpp"

namespace kel_host_test {

// Passes until the editor stops asking for another frame (at most 61).
kel_testing::Capture offscreen_editor(int width, int height);

} // namespace kel_host_test
