#pragma once

// The highlight behind a selected or hovered row or tab of the library panels.

#include "kelvane_ui/gui/ui.hpp"

namespace kelplugin::editor::browser {

void row_background(kelvane_ui::gui::Ui& ui, kelvane_ui::gui::Rect rect, bool selected,
                    bool hovered);

} // namespace kelplugin::editor::browser
