#include "kelplugin/window_size.hpp"

#include <algorithm>

namespace kelplugin {

WindowSize bounded_window(WindowSize saved, std::optional<WindowSize> screen) {
    if (saved.width == 0 || saved.height == 0)
        return saved;
    WindowSize top = largest_window;
    if (screen && screen->width > 0 && screen->height > 0)
        top = {std::min(top.width, screen->width), std::min(top.height, screen->height)};
    // A screen smaller than the smallest editor still gets the smallest editor.
    top = {std::max(top.width, smallest_window.width),
           std::max(top.height, smallest_window.height)};
    return {std::clamp(saved.width, smallest_window.width, top.width),
            std::clamp(saved.height, smallest_window.height, top.height)};
}

} // namespace kelplugin
