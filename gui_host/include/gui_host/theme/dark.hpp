#pragma once

// The window host's starting visuals: a dark style with fixed colours, used
// until the editor's first frame installs the look.

#include "kelvane_ui/gui/visual_settings.hpp"

namespace gui_host::theme {

kelvane_ui::gui::VisualSettings dark();

} // namespace gui_host::theme
