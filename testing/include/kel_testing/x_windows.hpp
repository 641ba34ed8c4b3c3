#pragma once

// Windows on the test's X display as another X client sees, sizes and maps them,
// on an X connection of its own.

#include <array>
#include <optional>
#include <vector>

namespace kel_testing {

// The windows directly inside `window`, bottom first; none when it isn't
// there.
std::vector<unsigned long> child_windows(unsigned long window);

// A window's width and height as the server has them now.
std::optional<std::array<int, 2>> window_size(unsigned long window);

// Where a window lies in its parent, and its size: x, y, width, height.
std::optional<std::array<int, 4>> window_place(unsigned long window);

// Asks the server to resize a window, as a program other than its owner
// may; returns once the server has done it.
void resize_window(unsigned long window, unsigned int width, unsigned int height);

// The same for a move and a resize in one.
void place_window(unsigned long window, int x, int y, unsigned int width, unsigned int height);

// Unmaps a window, or maps it again, as a program other than its owner may (a
// host hiding the window it embeds a plug-in's editor in); returns once the
// server has done it.
void map_window(unsigned long window, bool mapped);

// Whether the server shows a window: it and every window it lies in mapped.
bool window_viewable(unsigned long window);

} // namespace kel_testing
