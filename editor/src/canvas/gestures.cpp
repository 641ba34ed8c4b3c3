// The drag slot: what a drag on the canvas starts, does each frame and leaves
// when it ends.

#include "frame.hpp"
#include "screens.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::canvas {

using patch::Action;
using rovivev::patch::Destination;

namespace {

void set_status(Frame& f, std::string text) {
    f.view.status = patch::Status{std::move(text), std::nullopt};
}

// The cable whose destination end `t` is, when `t` is the selected cable's end.
std::optional<std::uint64_t> selected_end(const Frame& f, const MenuTarget& t) {
    const auto sel = f.view.selected_cable;
    // The selection is a plain index and may point past the end once cables have been removed.
    if (!sel || *sel >= f.patch.cables.size())
        return std::nullopt;
    const rovivev::patch::CableSpec& c = f.patch.cables[*sel];
    if (const auto* j = t.get<Jack>())
        if (j->input && !c.to_param && c.to == j->module && c.to_port == j->port)
            return sel;
    if (const auto* k = t.get<MenuTarget::Knob>())
        if (c.to_param && c.to == k->module && *c.to_param == k->param)
            return sel;
    return std::nullopt;
}

// Start and present amount begin equal, so a drag that changes nothing sends no action. The Shift
// state at the press is kept for dragged_amount.
Drag amount_drag(const Frame& f, std::uint64_t cable, gui::Vec2 press, bool shift) {
    const float a = f.patch.cables[cable].amount;
    return {Drag::CableAmount{cable, press, a, a, shift}};
}

// Gives nothing only when the target is neither a jack nor a knob; start_drag then chooses between
// lasso and pan.
std::optional<Drag> cable_drag_start(const Frame& f, const MenuTarget& t,
                                     std::optional<gui::Vec2> p, bool shift) {
    if (const auto* j = t.get<Jack>()) {
        if (!j->input)
            return Drag{Drag::NewCable{*j}};
        const auto into = ending_in(f.patch, j->module, false, j->port);
        // A missing point counts as on the disc, which is what makes it right to dereference the
        // point further down.
        const bool on_disc =
            !p || (!shift && !left_input(f.panels, f.zoom, j->port, j->module, *p));
        if (into.empty() || on_disc)
            return Drag{Drag::NewCable{*j}};
        return amount_drag(f, into.back(), *p, shift);
    }
    if (const auto* k = t.get<MenuTarget::Knob>()) {
        const auto into = ending_in(f.patch, k->module, true, k->param);
        if (!into.empty() && p)
            return amount_drag(f, into.back(), *p, shift);
        // A knob without a cable pans at once, so holding still on it doesn't turn into a lasso.
        return Drag{Drag::Pan{}};
    }
    return std::nullopt;
}

// Works from the whole distance since the press, with upward raising the amount: from 1.0, moving
// 50 pixels up gives 1.5, or 1.08 with Shift for fine steps. Shift already held at the press only
// picked the amount drag, so it doesn't mean fine until it has been let go once.
float dragged_amount(const Drag::CableAmount& d, float pointer_y, bool shift_now) {
    const float rate = shift_now && !d.shift ? 600.0f : 100.0f;
    const float a = std::clamp(d.start - (pointer_y - d.press.y) / rate, -4.0f, 4.0f);
    return std::round(a * 100.0f) / 100.0f;
}

} // namespace

// Tries the meanings of a press from the most particular to the most general: screen, selected
// cable's end, cable, module, jack or knob, and at last lasso or pan. The first match takes the
// drag slot.
void start_drag(Frame& f, const gui::Response& canvas) {
    const gui::PointerState& ptr = f.input.pointer;
    std::optional<gui::Vec2> p = ptr.press_origin;
    if (!p && f.pointer && f.rect.contains(*f.pointer))
        p = f.pointer;
    const bool shift = f.input.modifiers.shift;
    // Held still past the longest click, by the window system's times: a
    // frame that comes late neither makes a quick drag a hold nor a hold a
    // quick drag.
    const bool held = shift || ptr.held_still >= gui::longest_click_time;
    // Tests the point of the press rather than using the frame's target, which belongs to where
    // the pointer is now and may already be something else.
    const MenuTarget t0 = p ? f.hit_at(*p, false) : MenuTarget{};
    (void)canvas;

    std::optional<Drag> drag;
    if (p) {
        // The result has two layers: the outer says the screen took the press, the inner holds a
        // drag if one begins. With only the outer set, the press is used up and no drag starts.
        if (auto screen = press_screen(f, t0, *p)) {
            if (*screen) {
                f.state().drag_area = f.area;
                f.state().drag = **screen;
            }
            return;
        }
    }
    // Comes before the jack and knob cases, which would start a new cable or an amount drag from
    // the same place.
    if (p)
        if (auto end = selected_end(f, t0))
            drag = Drag{Drag::MoveEnd{*end, *p}};
    if (!drag && p)
        if (const auto* c = t0.get<MenuTarget::Cable>())
            drag = Drag{Drag::MoveEnd{c->index, *p}};
    // A module target implies a press point, as the target is empty without one. The grab offset
    // is in screen pixels, and drag_cell takes it off before dividing by the zoom.
    if (!drag)
        if (const auto* m = t0.get<MenuTarget::Module>())
            if (const PlacedPanel* panel = panel_of(f.panels, m->id))
                drag = Drag{Drag::Module{*p - panel->rect.min, m->id}};
    if (!drag)
        drag = cable_drag_start(f, t0, p, shift);
    if (!drag)
        drag = held && p ? Drag{Drag::Lasso{*p}} : Drag{Drag::Pan{}};
    f.state().drag_area = f.area;
    f.state().drag = *drag;
}

void drag_frame(Frame& f, const gui::Response& canvas) {
    Drag* drag = f.state().drag_of(f.area);
    if (drag == nullptr)
        return;
    if (drag->get<Drag::Pan>() != nullptr) {
        // May run past the limits for now; limit_scroll puts it right at the start of the next
        // frame.
        auto& scroll = f.view.scroll[static_cast<std::size_t>(f.area)];
        scroll = scroll - canvas.drag_delta;
    } else if (auto* a = drag->get<Drag::CableAmount>(); a != nullptr && f.pointer) {
        const bool shift = f.input.modifiers.shift;
        const float amount = dragged_amount(*a, f.pointer->y, shift);
        // From the first frame without Shift on, pressing it again means fine steps.
        if (!shift)
            a->shift = false;
        // Compares the rounded amounts, so a resting pointer or a movement under a hundredth
        // doesn't queue an action.
        if (amount != a->now) {
            a->now = amount;
            f.actions.push_back(Action::SharedAmount{a->cable, amount, false});
        }
    } else if (auto* s = drag->get<Drag::Screen>()) {
        drag_screen(f, *s);
    } else if (drag->get<Drag::MoveEnd>() != nullptr && f.input.key_pressed(gui::Key::Escape)) {
        // Emptying the slot cancels the move: the later release finds no drag, and the cable stays
        // where it was. The drag pointer is dangling after this.
        f.state().drag.reset();
    }
}

namespace {

// A release on the starting jack, or on anything but a jack or knob, leaves the patch as it is.
void end_new_cable(Frame& f, const Drag::NewCable& d) {
    if (const auto* t = f.target.get<Jack>()) {
        if (*t == d.from)
            return;
        if (auto c = cable_between(f.patch, d.from, *t))
            f.actions.push_back(Action::Connect{*c});
        else
            set_status(f, "Two outputs don't connect.");
    } else if (const auto* k = f.target.get<MenuTarget::Knob>()) {
        f.actions.push_back(Action::Connect{cable_into_knob(f.patch, d.from, k->module, k->param)});
    }
}

void end_move_end(Frame& f, const Drag::MoveEnd& d) {
    const auto* j = f.target.get<Jack>();
    if (j != nullptr && j->input) {
        f.actions.push_back(Action::MoveCable{d.cable, j->module, Destination::to_input(j->port)});
        return;
    }
    if (const auto* k = f.target.get<MenuTarget::Knob>()) {
        f.actions.push_back(Action::MoveCable{d.cable, k->module, Destination::to_knob(k->param)});
        return;
    }
    // A release away from any input or knob removes the cable, but only at 12 pixels or more from
    // the press, so a slight twitch doesn't delete it.
    if (!f.pointer || (*f.pointer - d.press).length() < 12.0f)
        return;
    // Picks the other area's rectangle, to tell a try at wiring across the areas from a cable
    // pulled off; the former only sets a status and keeps the cable.
    const auto& other = f.view.area_rects[f.area == Area::voice ? 1 : 0];
    if (!f.rect.contains(*f.pointer) && other && other->contains(*f.pointer))
        set_status(f, "The voice and FX areas don't connect.");
    else
        f.actions.push_back(Action::RemoveCables{{d.cable}});
}

// A group is tried first and never splices. A single module is spliced in when released on a panel
// that allows it, and otherwise moves to the cell from drag_cell.
void end_module(Frame& f, const Drag::Module& d) {
    if (!f.pointer)
        return;
    const gui::Vec2 p = *f.pointer;
    if (auto group = moved_with(f.view.selection, d.id)) {
        const gui::Vec2 anchor = (p - d.grab - f.origin) / f.zoom;
        if (auto place = group_place(f.patch.modules, *group, d.id, anchor))
            f.actions.push_back(Action::MoveGroup{std::move(*group), *place});
        return;
    }
    if (auto splice = f.rect.contains(p) ? splice_at(f.patch, f.panels, d.id, p) : std::nullopt) {
        f.actions.push_back(Action::Splice{d.id, splice->target, splice->place});
        return;
    }
    f.actions.push_back(Action::Move{
        d.id, drag_cell(f.patch, f.area, f.panels, d.id, p, d.grab, f.origin, f.zoom)});
}

// Replaces the selection instead of adding to it. The corners are sorted because the drag may go
// in any direction, and without a pointer the lasso shrinks to the press point.
void end_lasso(Frame& f, const Drag::Lasso& d) {
    const gui::Vec2 q = f.pointer.value_or(d.press);
    const gui::Rect r{{std::min(q.x, d.press.x), std::min(q.y, d.press.y)},
                      {std::max(q.x, d.press.x), std::max(q.y, d.press.y)}};
    // Panels outside the area are out of sight: the lasso stops at its edge.
    f.view.selection = caught(f.panels, r.intersect(f.rect));
    f.view.focused =
        f.view.selection.empty() ? std::nullopt : std::optional<std::uint32_t>(f.view.selection[0]);
    f.view.selected_cable.reset();
}

} // namespace

// The slot is already empty when this runs, so the drag comes by value. A pan has nothing left to
// do.
void end_drag(Frame& f, Drag drag) {
    if (const auto* d = drag.get<Drag::NewCable>())
        end_new_cable(f, *d);
    else if (const auto* d = drag.get<Drag::MoveEnd>())
        end_move_end(f, *d);
    else if (const auto* d = drag.get<Drag::CableAmount>()) {
        if (d->now != d->start)
            f.actions.push_back(Action::SharedAmount{d->cable, d->now, true});
    } else if (const auto* d = drag.get<Drag::Module>())
        end_module(f, *d);
    else if (const auto* d = drag.get<Drag::Lasso>())
        end_lasso(f, *d);
    else if (const auto* d = drag.get<Drag::Screen>())
        release_screen(f, *d);
}

} // namespace kelplugin::editor::canvas
