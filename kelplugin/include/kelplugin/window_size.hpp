#pragma once

// The editor window's size in logical pixels, and the one rule that every
// size read back from a saved state or a file goes through before it sizes a
// window or an off-screen picture.

#include <cstdint>
#include <optional>

namespace kelplugin {

struct WindowSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The size an editor opens at when nothing was saved.
inline constexpr WindowSize default_window{1200, 600};
// The editor is never smaller than this.
inline constexpr WindowSize smallest_window{1120, 580};
// Nor, read from a file, larger than this (an 8K screen) when the screen is
// not known; a larger window only costs memory and time.
inline constexpr WindowSize largest_window{7680, 4320};

// Holds a saved size between the smallest editor and the largest window: the
// usable area of the screen when one is given, never below the smallest
// editor, and never above `largest_window`. A size with a zero side stands for
// a window that was never sized and is given back as it is.
WindowSize bounded_window(WindowSize saved, std::optional<WindowSize> screen = std::nullopt);

} // namespace kelplugin
