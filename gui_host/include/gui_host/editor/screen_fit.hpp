#pragma once

// Sizes that come back from a saved state, made ones the screen can show.

#include "gui_host/editor/window_handler.hpp"

#include <juce_gui_basics/juce_gui_basics.h>

namespace gui_host::editor {

// `kelplugin::bounded_window` with the usable area of the display that `near`
// is on (the main display while it is on none). A size with a zero side gives
// the smallest editor.
Size fit_to_screen(Size size, const juce::Component* near = nullptr);

} // namespace gui_host::editor
