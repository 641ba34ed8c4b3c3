// The patch card: its title, the toolbar, the voice and FX areas with the
// divider between them, the fit, the module browser and the make-module card.

#include "kelplugin/editor/patch/canvas_frame.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "kelvane_ui/gui/context.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <utility>

namespace kelplugin::editor::patch {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;
namespace gui = kelvane_ui::gui;

std::size_t slot(Area a) {
    return a == Area::fx ? 1 : 0;
}

// The divider between the areas: dragging it changes the voice share; the
// layout counts as changed once the drag ends.
void divider(gui::Ui& ui, PatchView& view, const Split& s) {
    const gui::Response r =
        ui.interact(s.divider, gui::Id("patch-divider"), gui::Sense::drag_only());
    if (r.hovered || r.dragged)
        ui.ctx().set_cursor(gui::CursorIcon::resize_vertical);
    const Role grip = r.dragged || r.pressed ? Role::accent
                      : r.hovered            ? Role::secondary
                                             : Role::ring;
    const gui::Vec2 c = s.divider.center();
    ui.painter().line_segment({c.x - 16, c.y}, {c.x + 16, c.y}, {2, color(grip)});
    if (r.dragged && r.drag_delta.y != 0)
        view.voice_share = std::clamp((s.voice_height + r.drag_delta.y) / s.avail, 0.05f, 0.95f);
    if (r.drag_stopped)
        view.layout_changed = true;
}

} // namespace

void PatchView::canvas(gui::Ui& ui, gui::Rect rect, std::uint64_t variation, FrameLists& lists) {
    const gui::Rect content = kelvane_ui::widgets::section(ui, rect, "Patch");
    const gui::Rect b{{content.left() - 4, content.top() + 4},
                      {content.right() + 4, content.bottom() + 2}};
    head(ui, rect, variation, lists.actions);
    if (!patch)
        return;

    // The areas shown, in drawing order.
    std::vector<std::pair<Area, gui::Rect>> areas;
    if (voice_shown && fx_shown) {
        const Split s = split(b, voice_share);
        divider(ui, *this, s);
        areas = {{Area::voice, s.voice}, {Area::fx, s.fx}};
    } else if (voice_shown) {
        areas = {{Area::voice, b}};
    } else if (fx_shown) {
        areas = {{Area::fx, b}};
    }
    body = b;
    area_rects = {};
    for (const auto& [area, r] : areas)
        area_rects[slot(area)] = r;
    if (!areas.empty() && std::none_of(areas.begin(), areas.end(),
                                       [&](const auto& a) { return a.first == current_area; }))
        current_area = areas.front().first;

    if (fit != Fit::done) {
        std::vector<std::optional<float>> zooms;
        for (const auto& [area, r] : areas)
            zooms.push_back(area_fit(r.size(), layout(*patch, area)));
        // An empty patch is fitted as soon as it holds a module.
        if (const std::optional<float> z = fitted_zoom(zooms, fit == Fit::start)) {
            zoom = *z;
            for (const auto& [area, r] : areas)
                scroll[slot(area)] = {0, 0};
            fit = Fit::done;
            ui.ctx().request_repaint();
        }
    }

    bool busy = false;
    std::optional<std::vector<std::uint32_t>> make;
    for (const auto& [area, r] : areas) {
        AreaFrame f = area_canvas(ui, r, area, areas.size() == 2, areas_busy, variation,
                                  lists.actions, lists.turns);
        busy = busy || f.busy;
        if (!make && f.make)
            make = std::move(f.make);
    }
    areas_busy = busy;

    // The browser and the make-module card lie over the patch's areas, each
    // on an area of its own, so the pointer over them never reaches what
    // lies under them.
    if (add_menu_open) {
        gui::Ui over = ui.area(gui::Id("patch-view-browser"), ui.max_rect());
        browser(over,
                {{b.right() - popup_inset - browser_width, b.top() + popup_inset},
                 {b.right() - popup_inset, b.bottom() - popup_inset}},
                lists.actions);
    }
    browser_shown = add_menu_open;
    if (!add_menu_open)
        browser_panel.spot = {};

    if (make) {
        selection = *make;
        start_making(selection);
    }
    if (making) {
        gui::Ui over = ui.area(gui::Id("patch-view-make"), ui.max_rect());
        make_card(over, variation, lists.actions);
    }
}

} // namespace kelplugin::editor::patch
