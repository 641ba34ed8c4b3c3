#pragma once

#include "kelplugin/editor/patch/view.hpp"

#include "kelvane_ui/gui/painter.hpp"

namespace kelplugin::editor::canvas {

// The look's background picture over the area's plain fill, read again when
// its file, path or texture options change.
void paint_backdrop(patch::PatchView& view, kelvane_ui::gui::Context& ctx,
                    const kelvane_ui::gui::Painter& painter, kelvane_ui::gui::Rect rect,
                    patch::Area area, double now);

} // namespace kelplugin::editor::canvas
