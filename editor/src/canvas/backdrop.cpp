// The look's background picture under an area's panels.

#include "backdrop.hpp"

#include "kelvane_ui/theme/active.hpp"

namespace kelplugin::editor::canvas {

namespace gui = kelvane_ui::gui;

// Paints nothing when the look has no picture, when no texture is ready for the key, or when place
// finds no rectangle for it.
void paint_backdrop(patch::PatchView& view, gui::Context& ctx, const gui::Painter& painter,
                    gui::Rect rect, patch::Area area, double now) {
    const std::optional<kelvane_ui::theme::Background> b = kelvane_ui::theme::background();
    if (!b || b->image.empty())
        return;
    backdrop::Backdrop& d = view.backdrop;
    const backdrop::Key key = d.key_at(b->image, backdrop::options_of(*b), now);
    const std::optional<gui::TextureId> texture = d.step(ctx, key);
    if (!texture)
        return;
    // Each area scrolls on its own: index 1 is the effects area, index 0 the other.
    const gui::Vec2 scroll = view.scroll[area == patch::Area::fx ? 1 : 0];
    // An empty body falls back to the rectangle being painted, so place is not handed an empty
    // canvas on that account.
    const gui::Rect canvas = view.body.is_empty() ? rect : view.body;
    if (const auto p = backdrop::place(*b, d.texture.size(), rect, scroll, view.zoom, canvas))
        painter.image(*texture, p->rect, p->uv, p->tint, p->rounding);
}

} // namespace kelplugin::editor::canvas
