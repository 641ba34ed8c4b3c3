#pragma once

// Sizes that come back from a saved state, made ones the screen can show.

#include "gui_host/editor/window_handler.hpp"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_host::editor {

// `kelplugin::bounded_window` with the usable area of the display that `near`
// is on (the main display while it is on none). A size with a zero side gives
// the smallest editor.
Size fit_to_screen(Size size, const juce::Component* near = nullptr);

// The largest size a window near `near` may take: what `fit_to_screen` makes
// of a size no screen shows.
Size largest_on_screen(const juce::Component* near = nullptr);

// Keeps a resizable window's largest size (its framework size limits, which a
// host's size check, the window manager's hints and the sizes the X server
// gives the window all keep to) to the display it is on now; its smallest
// size stays. A window larger than a display it has moved to is brought
// within it.
template <class Window> void limit_to_screen(Window& window) {
    const Size most = largest_on_screen(&window);
    const auto* limits = window.getConstrainer();
    if (limits == nullptr || (limits->getMaximumWidth() == static_cast<int>(most[0]) &&
                              limits->getMaximumHeight() == static_cast<int>(most[1])))
        return;
    window.setResizeLimits(limits->getMinimumWidth(), limits->getMinimumHeight(),
                           static_cast<int>(most[0]), static_cast<int>(most[1]));
}

} // namespace gui_host::editor
