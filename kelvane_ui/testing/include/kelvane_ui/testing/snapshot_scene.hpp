#pragma once

// A scene of the kit's and the library's widgets for comparing renderers: a
// card, a section, the brand, arcs, texts of 9 to 20 points, a check box, a
// combo, a slider, a scroll area, a clip rectangle and a repeating picture.
// Edges lie on multiples of 4 points, so on whole pixels at 1 and 1.25 pixels
// per point. Run it inside a frame of a context that has the kit installed.

#include "kelvane_ui/gui/context.hpp"

namespace kelvane_ui::testing {

// A 4 × 4 checker picture with an opaque and a half-transparent colour.
gui::ColorImage checker_picture();
void snapshot_scene(gui::Context& ctx, gui::TextureId picture);

} // namespace kelvane_ui::testing
