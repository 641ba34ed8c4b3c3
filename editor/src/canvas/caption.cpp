/*
 * Draws a control's caption centred near the bottom of its rectangle, fitted to the width, and
 * draws nothing while the zoom is below the label limit.
 */
#include "kelplugin/editor/canvas/paint.hpp"
#include "kelplugin/editor/patch/buttons.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

namespace kelplugin::editor::canvas {

void caption(gui::Ui& ui, const gui::Painter& painter, gui::Rect rect, std::string_view text,
             bool highlighted, float zoom, float size) {
    if (zoom < patch::label_zoom)
        return;
    const gui::FontId font = gui::FontId::proportional(size);
    const std::string shown = kelvane_ui::widgets::fit(ui, text, font, rect.width() - zoom);
    using kelvane_ui::theme::Role;
    // The offset scales with zoom, 14 pixels at zoom 2, but size is used as given.
    painter.text({(rect.min.x + rect.max.x) / 2.0f, rect.max.y - 7.0f * zoom},
                 gui::Align2::center_center(), shown, font,
                 kelvane_ui::theme::color(highlighted ? Role::value : Role::label));
}

} // namespace kelplugin::editor::canvas
