#pragma once

// The editor's top-level frame and the pieces of it that can be looked at
// alone: the panel layout and the error toast.

#include "kelplugin/editor/window.hpp"
#include "kelvane_ui/gui/context.hpp"

#include <optional>

namespace kelplugin::editor {

void draw(kelvane_ui::gui::Ui& ui, KelParams& params, Shared& shared, host::Gestures& gestures,
          Window& window);

// Heights of the bottom panels and where the main view may reach.
struct PanelLayout {
    float keyboard = 0; // height, 0 when closed
    float notes = 0;
    float available = 0;
    float gaps = 0;
    float cursor = 0; // the lowest y the main view may reach
};
PanelLayout lay_out_panels(const settings::Settings& settings, bool show_patch, float y0, float y1);

// A number that is not finite counts as not a number: the minimum.
float panel_height(float saved, float minimum);

} // namespace kelplugin::editor
