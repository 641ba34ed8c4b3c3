// One frame of an area: its geometry, the pointer's routing, painting in
// order, and the menu.

#include "frame.hpp"
#include "controls_pass.hpp"
#include "screens.hpp"

#include "backdrop.hpp"

#include "kelplugin/editor/canvas/paint.hpp"
#include "kelplugin/editor/patch/add_menu.hpp"
#include "kelplugin/editor/patch/library.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;
namespace widgets = kelvane_ui::widgets;
using theme::Role;

namespace {

// The enum's value is the index of the area's slot in the view's per-area arrays, such as scroll
// and area_rects.
std::size_t at(Area a) {
    return static_cast<std::size_t>(a);
}

void wheel(patch::PatchView& view, const gui::InputState& input, gui::Rect rect, Area area) {
    const gui::Vec2 d = widgets::wheel(input);
    if (d.x == 0.0f && d.y == 0.0f)
        return;
    // A screen gets the first claim on the turn; when it takes it, the canvas neither zooms nor
    // scrolls.
    if (wheel_screen(view, area, input, d))
        return;
    gui::Vec2& scroll = view.scroll[at(area)];
    // Ctrl with an upright turn zooms; a sideways-only turn scrolls.
    if (input.modifiers.ctrl && d.y != 0.0f) {
        const float old = view.zoom;
        const float now = zoom_step(old, d.y > 0.0f);
        const gui::Vec2 p = input.pointer.pos ? *input.pointer.pos - rect.min : rect.size() / 2.0f;
        // Scales the scroll about the pointer, or about the area's middle when there is no
        // pointer. A scroll of 100 with the pointer 50 in and the zoom going from 1 to 2 gives 150
        // * 2 - 50 = 250. The old scroll and both zooms are needed here, so the view's zoom is set
        // afterwards.
        scroll = (scroll + p) * (now / old) - p;
        view.zoom = now;
        return;
    }
    // With Shift both directions go into the sideways scroll, so an ordinary upright wheel can
    // move the canvas left and right.
    if (input.modifiers.shift)
        scroll.x -= d.x + d.y;
    else
        scroll = scroll - d;
    // A zoom has returned by now; what is left with Ctrl held is a sideways turn, which scrolls
    // but doesn't set the time.
    if (!input.modifiers.ctrl)
        view.canvas_state.wheel_time = input.time;
}

// Holds the scroll within what the layout needs at the present zoom and returns where canvas point
// zero falls on screen, 10 pixels in from the corner when unscrolled. It also pulls back a pan
// from the last frame, as drag_frame moves the scroll without a limit.
gui::Vec2 limit_scroll(patch::PatchView& view, std::span<const patch::Placed> layout,
                       gui::Rect rect, Area area) {
    gui::Vec2 extent;
    for (const patch::Placed& p : layout) {
        extent.x = std::max(extent.x, p.rect.right);
        extent.y = std::max(extent.y, p.rect.bottom);
    }
    gui::Vec2& scroll = view.scroll[at(area)];
    scroll.x = std::clamp(scroll.x, 0.0f, scroll_limit(view.zoom, extent.x, rect.width()));
    scroll.y = std::clamp(scroll.y, 0.0f, scroll_limit(view.zoom, extent.y, rect.height()));
    return rect.min + gui::Vec2{10.0f, 10.0f} - scroll;
}

// A jack or a knob stands for its module. Picking a module drops the selected cable, while picking
// a cable leaves the module selection alone; a click on anything else clears all three.
void click(Frame& f) {
    patch::PatchView& v = f.view;
    std::optional<std::uint32_t> module;
    if (const auto* m = f.target.get<MenuTarget::Module>())
        module = m->id;
    else if (const auto* j = f.target.get<Jack>())
        module = j->module;
    else if (const auto* k = f.target.get<MenuTarget::Knob>())
        module = k->module;
    if (const auto* c = f.target.get<MenuTarget::Cable>()) {
        v.selected_cable = c->index;
    } else if (module) {
        // The iterator is only used in the Ctrl branches, which leave the list untouched until
        // then; the plain click replaces the whole list.
        auto it = std::find(v.selection.begin(), v.selection.end(), *module);
        if (!f.input.modifiers.ctrl)
            v.selection = {*module};
        else if (it != v.selection.end())
            v.selection.erase(it);
        else
            v.selection.push_back(*module);
        v.focused = module;
        v.selected_cable.reset();
    } else {
        v.selection.clear();
        v.focused.reset();
        v.selected_cable.reset();
    }
}

// Shows what a press at this point would start, so its cases have to follow those of start_drag
// and cable_drag_start. A drag already running decides the icon alone, whatever lies under the
// pointer.
std::optional<gui::CursorIcon> cursor(const Frame& f) {
    using gui::CursorIcon;
    if (const Drag* d = f.view.canvas_state.drag_of(f.area)) {
        if (d->get<Drag::Module>() != nullptr)
            return CursorIcon::grabbing;
        if (d->get<Drag::NewCable>() != nullptr || d->get<Drag::MoveEnd>() != nullptr)
            return CursorIcon::crosshair;
        if (d->get<Drag::CableAmount>() != nullptr)
            return CursorIcon::resize_vertical;
        return std::nullopt;
    }
    if (f.target.get<MenuTarget::Knob>() != nullptr)
        return CursorIcon::resize_vertical;
    if (const auto* j = f.target.get<Jack>()) {
        if (!j->input)
            return CursorIcon::crosshair;
        const auto into = ending_in(f.patch, j->module, false, j->port);
        const auto sel = f.view.selected_cable;
        // Dragging the selected cable's end moves that cable, and an input without cables starts a
        // new one, so both show the crosshair before Shift and the disc are looked at.
        const bool selected_end = sel && std::find(into.begin(), into.end(), *sel) != into.end();
        if (selected_end || into.empty())
            return CursorIcon::crosshair;
        if (f.input.modifiers.shift)
            return CursorIcon::resize_vertical;
        // On the disc a drag pulls a new cable; in the ring round it, it changes the amount of a
        // cable already there.
        return f.pointer && left_input(f.panels, f.zoom, j->port, j->module, *f.pointer)
                   ? CursorIcon::resize_vertical
                   : CursorIcon::crosshair;
    }
    if (f.target.get<MenuTarget::Module>() != nullptr ||
        f.target.get<MenuTarget::Cable>() != nullptr)
        return CursorIcon::grab;
    return std::nullopt;
}

// Keeps a copy of the target in the canvas state, because the frame's own target is worked out
// anew each frame while the menu stays open and the pointer moves.
void open_menu(Frame& f, gui::Context& ctx) {
    State& s = f.state();
    s.menu_area = f.area;
    s.menu_target = f.target;
    s.folder = patch::read_library();
    patch::reset_add_menu(ctx);
    // A module's own entries are asked for afresh each time a menu opens.
    f.view.options.reset();
}

void paint_titles(const Frame& f, const gui::Painter& painter, bool empty, bool both_shown) {
    if (empty)
        painter.text(f.rect.center(), gui::Align2::center_center(),
                     "Right-click or double-click to add a module.",
                     gui::FontId::proportional(11.0f), theme::color(Role::faint));
    if (both_shown)
        painter.text({f.rect.max.x - 10.0f, f.rect.min.y + 8.0f}, gui::Align2::right_top(),
                     f.area == Area::voice ? "VOICE" : "FX", gui::FontId::proportional(10.0f),
                     theme::color(Role::faint));
}

} // namespace

// Runs in a fixed order: wheel and scroll settle the origin, the geometry is built from it, the
// pointer is matched against that geometry, the gestures run, and painting comes last. The patch
// is const here; changes to it go out through the two lists, so what is painted is still the patch
// as it was at the start.
patch::AreaFrame area_frame(patch::PatchView& view, gui::Ui& ui, gui::Rect rect, Area area,
                            bool both_shown, bool wheel_taken, std::uint64_t variation,
                            std::vector<patch::Action>& actions,
                            std::vector<patch::KnobTurn>& edits) {
    if (!view.patch)
        return {};
    gui::Ui child = ui.child(rect);
    const gui::Painter painter = child.painter();
    painter.rect_filled(rect, 4.0f, theme::color(Role::well));
    const rovivev::patch::Patch& patch = *view.patch;
    std::vector<patch::Placed> layout = patch::layout(patch, area);

    gui::Sense sense = gui::Sense::click_and_drag();
    sense.hold = true;
    // The panels' controls lie over the canvas and take the pointer from it.
    sense.under = true;
    const gui::Response canvas =
        child.interact(rect, gui::Id("patch-canvas").with(static_cast<std::uint64_t>(area)), sense);
    if (canvas.clicked || canvas.secondary_clicked || canvas.drag_started)
        view.current_area = area;
    const gui::InputState& input = child.input();

    if (!wheel_taken && canvas.hovered)
        wheel(view, input, rect, area);
    // Has to follow the wheel, which may change both scroll and zoom, and come before the panels
    // and curves, which are placed from this origin.
    const gui::Vec2 origin = limit_scroll(view, layout, rect, area);
    view.area_rects[at(area)] = rect;
    paint_backdrop(view, child.ctx(), painter, rect, area, input.time);
    view.canvas_state.default_spot[at(area)] =
        default_spot(patch, area, layout, rect.min.x, origin.x, view.zoom);
    const std::optional<gui::Vec2> pointer = input.pointer.pos;
    // Only set while the pointer is inside, so the view keeps the last spot after the pointer
    // leaves. The spot is in canvas pixels, free of scroll and zoom.
    if (pointer && rect.contains(*pointer)) {
        const gui::Vec2 spot = (*pointer - origin) / view.zoom;
        view.pointer_spot = patch::PointerSpot{area, spot.x, spot.y};
    }

    // The layout is moved into the frame, so the local one must not be read after this. Panels,
    // curves and target start empty and are filled in below, each from the ones before.
    Frame f{view,      patch, area,    rect,  origin,
            view.zoom, input, actions, edits, std::move(layout),
            {},        {},    pointer, {},    variation};
    f.panels = placed_panels(patch, f.layout, origin, f.zoom);
    f.curves = cable_curves(patch, f.panels, f.zoom);

    // Asks the state at each call, since the drag slot may be filled or emptied between the hit
    // test and the painting.
    auto cable_dragging = [&] {
        const Drag* d = view.canvas_state.drag_of(area);
        return d != nullptr &&
               (d->get<Drag::NewCable>() != nullptr || d->get<Drag::MoveEnd>() != nullptr);
    };
    // Only what shows inside the area can be hit, also during the area's own
    // drag: outside it lie the other area and panels scrolled out of sight.
    const bool dragging_here = view.canvas_state.drag_of(area) != nullptr;
    if (pointer && rect.contains(*pointer) && (canvas.hovered || dragging_here))
        f.target = f.hit_at(*pointer, cable_dragging());

    hover_screens(f);
    if (canvas.drag_started)
        start_drag(f, canvas);
    // Comes after start_drag and before the end, so a new drag is handled in its first frame and
    // the last movement counts before the release.
    drag_frame(f, canvas);
    // The slot is looked at again because drag_frame may have emptied it on Escape, in which case
    // the release does nothing.
    if (canvas.drag_stopped && view.canvas_state.drag_of(area) != nullptr) {
        // Copied out before the reset, which would destroy the drag that end_drag still needs.
        Drag drag = *view.canvas_state.drag;
        view.canvas_state.drag.reset();
        end_drag(f, std::move(drag));
    }
    if (canvas.clicked) {
        click_screen(f, canvas.double_clicked);
        click(f);
    }
    const bool double_on_spot =
        canvas.double_clicked && f.target.get<MenuTarget::Spot>() != nullptr;
    if ((canvas.secondary_clicked && !f.target.none()) || double_on_spot)
        open_menu(f, child.ctx());
    // Chosen after the gestures, so a drag that started or ended in this frame is already taken
    // into account.
    if (auto icon = cursor(f))
        child.ctx().set_cursor(*icon);

    // Painting, each layer over the one before.
    const bool cable_drag = cable_dragging();
    AreaView av{patch,
                f.panels,
                f.curves,
                f.zoom,
                rect,
                f.target,
                cable_drag,
                view.canvas_state.drag_of(area),
                view.show_cables,
                view.selected_cable,
                view.lights.get(),
                view.selection,
                view.focused};
    av.variation = variation;
    av.pictures = &view.pictures;
    av.drawings = &view.drawings;
    av.pointer = pointer;
    const std::vector<TitleRect> titles = paint_panels(child, av);
    paint_cables(painter, av);
    const bool control_hover = controls_pass(f, child, canvas, titles);
    paint_drag_overlays(f, painter);
    paint_dragged_cable(painter, av, pointer);
    // Jacks are painted after the cables and the dragged one, so they stay visible on top of the
    // cable ends.
    std::optional<std::string> text = paint_jacks(painter, av);
    if (text && !view.canvas_state.drag)
        canvas.on_hover_text(*text);
    paint_titles(f, painter, f.panels.empty(), both_shown);

    gui::Response menu = canvas;
    // The menu opens from a changed copy of the response: a double-click on an empty spot counts
    // as a right-click, and a right-click without a target doesn't. The condition must match the
    // one for open_menu, or the menu would show a stale target.
    menu.secondary_clicked = (canvas.secondary_clicked && !f.target.none()) || double_on_spot;
    patch::AreaFrame out;
    out.busy = control_hover;
    const bool menu_open = menu.context_menu([&](gui::Ui& m) { out.make = context_menu(f, m); });
    // A module's own entries live while its menu is open.
    if (!menu_open && view.canvas_state.menu_area == area && !view.canvas_state.menu_target.none())
        view.options.reset();
    return out;
}

} // namespace kelplugin::editor::canvas
