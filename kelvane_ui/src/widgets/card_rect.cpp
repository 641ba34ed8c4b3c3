/*
 * Places a card of a given size within bounds, centred when it fits and movable by drag and wheel
 * when it doesn't. The offset from the centre is kept in the context's temporary memory under the
 * same key as the drag, so an id has to stay the same between frames.
 */
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane_ui::widgets {

namespace {

float overflow_of(float card, float available) {
    const float o = (card - available) / 2;
    return std::isnan(o) ? 0.0f : std::max(o, 0.0f);
}

} // namespace

gui::Rect card_rect(gui::Ui& ui, gui::Rect bounds, std::string_view id, gui::Vec2 size) {
    const gui::Rect inner = bounds.shrink(8);
    const gui::Vec2 available = inner.size();
    const gui::Rect centred = gui::Rect::from_center_size(bounds.center(), size);
    if (size.x <= available.x && size.y <= available.y)
        return centred;

    const gui::Id key = gui::Id("kelvane-card-moved").with(id);
    const gui::Response r = ui.interact(bounds, key, gui::Sense::drag_only());
    const gui::Vec2 overflow{overflow_of(size.x, available.x), overflow_of(size.y, available.y)};
    // With nothing stored, the offset starts at +overflow, which lines the card's top left up with
    // the inner area's.
    gui::Vec2 offset = r.drag_delta + ui.ctx().memory().get_temp<gui::Vec2>(key).value_or(overflow);
    const auto& input = ui.input();
    if (input.pointer.pos && bounds.contains(*input.pointer.pos))
        offset += wheel(input);
    // An axis that fits has an overflow of 0 and so stays centred.
    offset.x = std::clamp(offset.x, -overflow.x, overflow.x);
    offset.y = std::clamp(offset.y, -overflow.y, overflow.y);
    ui.ctx().memory().insert_temp(key, offset);
    const gui::Rect card = centred.translate(offset);

    if (size.y > available.y) {
        const float thumb_h = std::max(available.y / size.y * available.y, 24.0f);
        // Runs from 0 with the card's top in view to 1 with its bottom in view.
        const float along = (inner.top() - card.top()) / (size.y - available.y);
        const float top = inner.top() + (available.y - thumb_h) * along;
        const gui::Rect thumb{{card.right() - 7, top}, {card.right() - 4, top + thumb_h}};
        ui.on_layer(gui::Layer::tooltip, bounds)
            .painter()
            .rect_filled(thumb, 2, theme::color(theme::Role::muted));
    }
    return card;
}

} // namespace kelvane_ui::widgets
