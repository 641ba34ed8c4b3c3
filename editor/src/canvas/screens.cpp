// Pointer input for native module screens on the canvas.

#include "screens.hpp"

#include "native_host/views.hpp"

#include <algorithm>

namespace kelplugin::editor::canvas {

namespace mo = module_options;

namespace {

// Index into the state kept per area, such as `screen_hover`.
std::size_t at(Area a) {
    return static_cast<std::size_t>(a);
}

// Straight to the instance, never waiting for it: skipped when it is busy or
// gone.
void direct(std::uint64_t view, const native_host::PointerEvent& event) {
    native_host::with_view(view, native_host::Wait::no,
                           [&](const native_host::Instance& i) { i.pointer(event); });
}

bool within(const patch::Rect& r, gui::Vec2 p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Canvas point to the panel's own unzoomed units. When no panel shows the view any more, the point
// stands in for the corner and the result is (0, 0).
gui::Vec2 local(const Frame& f, std::uint64_t view, gui::Vec2 point) {
    const gui::Vec2 min = d_min(f.panels, f.view.lights.get(), view).value_or(point);
    return (point - min) / f.zoom;
}

} // namespace

std::optional<ScreenHover> screen_under(std::span<const PlacedPanel> panels, float zoom,
                                        const rovivev::Lights* lights, gui::Vec2 point) {
    // Searched from the back, so of overlapping panels the last in the span counts as topmost. If
    // that one fails a test below, the panels under it are not tried.
    auto top = std::find_if(panels.rbegin(), panels.rend(),
                            [&](const PlacedPanel& p) { return p.rect.contains(point); });
    if (top == panels.rend() || lights == nullptr || !top->ports.own)
        return std::nullopt;
    const own_panels::OwnPanel& own = *top->ports.own;
    const std::optional<std::uint64_t> view = lights->view(top->module->id);
    if (!view)
        return std::nullopt;
    const gui::Vec2 pos = (point - top->rect.min) / zoom;
    // Positions are in unzoomed panel units: at zoom 2 a point 50 right of the corner has x = 25.
    // Outside the stock look the whole width by height takes the pointer; the lower bounds already
    // hold because the panel's rectangle contains the point.
    const bool on = own.stock ? std::any_of(own.screens.begin(), own.screens.end(),
                                            [&](const patch::Rect& r) { return within(r, pos); })
                              : pos.x <= own.width && pos.y <= own.height;
    if (!on || !native_host::takes_pointer(*view))
        return std::nullopt;
    return ScreenHover{*view, top->module->id, pos};
}

std::optional<gui::Vec2> d_min(std::span<const PlacedPanel> panels, const rovivev::Lights* lights,
                               std::uint64_t view) {
    if (lights == nullptr)
        return std::nullopt;
    for (const PlacedPanel& p : panels)
        if (lights->view(p.module->id) == view)
            return p.rect.min;
    return std::nullopt;
}

// Shift and Alt together give 5.
std::uint32_t modifier_bits(gui::Modifiers m) {
    return (m.shift ? 1u : 0u) | (m.ctrl ? 2u : 0u) | (m.alt ? 4u : 0u);
}

// Compares the screen under the pointer with the one stored for this area last frame and sends the
// difference. A held button or a running drag counts as no hover, so the screen hovered before
// gets a leave.
void hover_screens(Frame& f) {
    const Drag* drag = f.state().drag_of(f.area);
    std::optional<ScreenHover> now;
    if (f.target.get<MenuTarget::Module>() != nullptr && !f.input.pointer.any_down() &&
        drag == nullptr && f.pointer)
        now = screen_under(f.panels, f.zoom, f.view.lights.get(), *f.pointer);
    std::optional<ScreenHover>& before = f.state().screen_hover[at(f.area)];
    if (now && before && now->view == before->view) {
        // A resting pointer sends nothing. The distance is taken between panel positions, so it is
        // unzoomed too.
        if (now->pos != before->pos) {
            const gui::Vec2 d = now->pos - before->pos;
            direct(now->view, native_host::PointerEvent::move(now->pos.x, now->pos.y, d.x, d.y));
        }
    } else {
        // The old screen's leave goes out before the new one's first move, which carries no
        // distance because there is no earlier position on that screen.
        if (before)
            direct(before->view, native_host::PointerEvent::leave());
        if (now)
            direct(now->view, native_host::PointerEvent::move(now->pos.x, now->pos.y, 0, 0));
    }
    // Stored last, since the comparison above needs the old value; `wheel_screen` reads it later.
    before = now;
}

void click_screen(Frame& f, bool double_clicked) {
    if (f.target.get<MenuTarget::Module>() == nullptr || !f.pointer)
        return;
    const auto s = screen_under(f.panels, f.zoom, f.view.lights.get(), *f.pointer);
    if (!s)
        return;
    const std::uint32_t mods = modifier_bits(f.input.modifiers);
    // Press and release travel in one job, in that order, and a double click is appended after
    // them.
    mo::ScreenJob job{
        {mo::Press{0, mods, s->pos.x, s->pos.y}, mo::Release{0, mods, s->pos.x, s->pos.y}},
        s->view,
        s->module,
        true,
        true};
    if (double_clicked)
        job.events.push_back(mo::DoubleClick{s->pos.x, s->pos.y});
    f.view.screen_events.post(std::move(job));
}

std::optional<std::optional<Drag>> press_screen(Frame& f, const MenuTarget& t0, gui::Vec2 p) {
    const auto* m = t0.get<MenuTarget::Module>();
    if (m == nullptr)
        return std::nullopt;
    const auto s = screen_under(f.panels, f.zoom, f.view.lights.get(), p);
    // The hit target and the topmost panel must agree on the module, or the press is left to the
    // caller.
    if (!s || s->module != m->id)
        return std::nullopt;
    const std::uint32_t mods = modifier_bits(f.input.modifiers);
    const bool took = f.view.screen_events.send(
        {{mo::Press{0, mods, s->pos.x, s->pos.y}}, s->view, s->module, true, false});
    // The braces matter: this is an outer optional that holds an empty one, telling the caller the
    // press was used up. A plain nullopt would mean that no screen was hit.
    if (!took)
        return std::optional<Drag>{};
    // The press point becomes the drag's `last`, so the first move is measured from there.
    return std::optional<Drag>{Drag{Drag::Screen{s->view, p, s->module}}};
}

void drag_screen(Frame& f, Drag::Screen& d) {
    if (!f.pointer || *f.pointer == d.last)
        return;
    const gui::Vec2 pos = local(f, d.view, *f.pointer);
    const gui::Vec2 moved = (*f.pointer - d.last) / f.zoom;
    direct(d.view, native_host::PointerEvent::move(pos.x, pos.y, moved.x, moved.y));
    // Moves on even if the instance was busy and the event was skipped; the next event still
    // carries the full position.
    d.last = *f.pointer;
}

void release_screen(Frame& f, const Drag::Screen& d) {
    // Without a pointer the release happens at the last dragged point, so the screen still gets an
    // end to its press.
    const gui::Vec2 pos = local(f, d.view, f.pointer.value_or(d.last));
    f.view.screen_events.post({{mo::Release{0, modifier_bits(f.input.modifiers), pos.x, pos.y}},
                               d.view,
                               d.module,
                               false,
                               true});
}

bool wheel_screen(patch::PatchView& view, Area area, const gui::InputState& input,
                  gui::Vec2 wheel) {
    // With Ctrl held, without any wheel movement or within 0.4 of `wheel_time`, the wheel is not
    // offered to the screen and false leaves it to the caller.
    const std::optional<ScreenHover>& hover = view.canvas_state.screen_hover[at(area)];
    if (!hover || (wheel.x == 0.0f && wheel.y == 0.0f) || input.modifiers.ctrl ||
        !(input.time - view.canvas_state.wheel_time > 0.4))
        return false;
    return view.screen_events.send(
        {{mo::Wheel{hover->pos.x, hover->pos.y, wheel.x * 1.25f, wheel.y * 1.25f}},
         hover->view,
         hover->module,
         true,
         true});
}

} // namespace kelplugin::editor::canvas
