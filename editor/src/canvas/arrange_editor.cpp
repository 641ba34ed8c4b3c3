// The arrange editor: every control and free jack of a composite module's
// panel as a box that can be dragged, the panel's bottom edge as a handle,
// and the buttons that finish, reset or cancel the arrangement.

#include "controls_pass.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::canvas {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;
using Grab = patch::Arranging::Grab;

// The reach does not grow with zoom, and arrange_input widens its interactive rectangle by the
// same amount.
constexpr float edge_reach = 4.0f; // screen pixels around the bottom edge
constexpr float tallest = 1200.0f;

// A place without a position yields no box, but i remains the jack's own number, so the indices of
// the boxes can have gaps. Each box is a square of 13 panel units centred on the jack.
void jack_boxes(std::vector<ArrangeBox>& out, std::span<const patch::Place> places,
                Grab::What what) {
    for (std::size_t i = 0; i < places.size(); ++i)
        if (const patch::Place::At* at = places[i].at())
            out.push_back({what, i, {at->x - 6.5f, at->y - 6.5f, at->x + 6.5f, at->y + 6.5f}});
}

// Rounds to whole units when whole is set, otherwise to multiples of 5: 12.4 becomes 12 or 10.
float snapped(float v, bool whole) {
    return whole ? std::round(v) : std::round(v / 5.0f) * 5.0f;
}

gui::Rect box_on_screen(const PlacedPanel& panel, const patch::Rect& box, float z) {
    return on_screen(panel, box, z);
}

bool near_edge(gui::Rect panel, gui::Vec2 p) {
    return p.x >= panel.min.x && p.x <= panel.max.x && std::abs(p.y - panel.max.y) <= edge_reach;
}

// Searches the boxes backwards, so where two overlap the later one wins, which is also the one
// arrange_paint draws on top. The bottom edge is tried last, so a box lying over it can still be
// picked up.
std::optional<Grab> grab_at(const ArrangeFrame& a, gui::Vec2 press, float z) {
    for (auto it = a.boxes.rbegin(); it != a.boxes.rend(); ++it) {
        const gui::Rect r = box_on_screen(*a.panel, it->rect, z);
        // The offset inside the box is kept in panel units, so drag can subtract it from the
        // pointer's panel position and the box doesn't jump to the pointer. At zoom 2, a press 10
        // pixels in from the left stores 5.
        if (press.x >= r.min.x && press.x <= r.max.x && press.y >= r.min.y && press.y <= r.max.y)
            return Grab{it->what, it->index, (press.x - r.min.x) / z, (press.y - r.min.y) / z};
    }
    if (near_edge(a.panel->rect, press))
        return Grab{Grab::What::edge, 0, 0.0f, 0.0f};
    return std::nullopt;
}

// An edge grab would fall through to the parameters here, so drag has to deal with the edge before
// it asks for the spots.
std::vector<rovivev::composite::Spot>& spots_of(rovivev::composite::Layout& l, Grab::What what) {
    switch (what) {
    case Grab::What::mode:
        return l.modes;
    case Grab::What::input:
        return l.inputs;
    case Grab::What::output:
        return l.outputs;
    default:
        return l.params;
    }
}

// Needs arr.grab to be set, which arrange_input checks before the call. The pointer is first
// turned into panel units, and the result goes straight into arr.layout.
void drag(patch::Arranging& arr, const ArrangeFrame& a, gui::Vec2 pointer, bool shift, float z) {
    const Grab& g = *arr.grab;
    const gui::Vec2 at = (pointer - a.panel->rect.min) / z;
    if (g.what == Grab::What::edge) {
        // Starts at the top limit that boxes have below, so a panel without boxes still keeps a
        // height of at least 19.
        float lowest = 17.0f;
        for (const ArrangeBox& b : a.boxes)
            lowest = std::max(lowest, b.rect.bottom);
        // A box reaching past the tallest panel wins: no box leaves the panel.
        const float lo = lowest + 2.0f;
        // std::clamp is undefined when its lower bound exceeds its upper one, so hi is raised to
        // lo.
        const float hi = std::max(lo, tallest);
        // Clamping comes after snapping, so a height at the limit can lie off the grid: with the
        // lowest box ending at 300, a pointer at 298 snaps to 300 and ends up as 302.
        arr.layout.height = std::clamp(snapped(at.y, shift), lo, hi);
        return;
    }
    // The grabbed box is looked up again by kind and index because its size sets the limits. If no
    // box matches, nothing moves.
    for (const ArrangeBox& b : a.boxes) {
        if (b.what != g.what || b.index != g.index)
            continue;
        // The inner std::max keeps the upper bound from going below the lower one when a box is
        // wider than the panel; such a box stays at 0. The vertical clamp does the same with 17.
        const float x = std::clamp(snapped(at.x - g.dx, shift), 0.0f,
                                   std::max(patch::panel_width - b.rect.width(), 0.0f));
        const float y = std::clamp(snapped(at.y - g.dy, shift), 17.0f,
                                   std::max(arr.layout.height - b.rect.height(), 17.0f));
        rovivev::composite::Layout::put(spots_of(arr.layout, g.what), g.index, x, y);
        return;
    }
}

} // namespace

// Controls come first, then inputs, then outputs, so grab_at prefers a jack to a control beneath
// it. control_cell takes the position k in the combined list, while the box stores the control's
// own index, which drag uses to write the layout.
std::vector<ArrangeBox> arrange_boxes(const patch::Plan& plan, const rovivev::spec::Spec& spec) {
    std::vector<ArrangeBox> out;
    const std::vector<patch::PanelControl> list = patch::controls(spec);
    for (std::size_t k = 0; k < list.size(); ++k)
        out.push_back(
            {list[k].kind == patch::PanelControl::Mode ? Grab::What::mode : Grab::What::param,
             list[k].index, control_cell(plan.cells, k)});
    jack_boxes(out, plan.inputs, Grab::What::input);
    jack_boxes(out, plan.outputs, Grab::What::output);
    return out;
}

// Leaves panel null whenever there is nothing to arrange on this area, and arrange_paint relies on
// that. The returned frame points into f.panels, so it must not outlive them.
ArrangeFrame arrange_input(Frame& f, gui::Ui& ui, bool& hover) {
    ArrangeFrame a;
    std::optional<patch::Arranging>& arr = f.view.arranging;
    if (!arr)
        return a;
    const rovivev::patch::ModuleInst* m = f.patch.find(arr->module);
    const PlacedPanel* panel = panel_of(f.panels, arr->module);
    if (m == nullptr || panel == nullptr || m->area != f.area || !panel->ports.plan)
        return a;
    const rovivev::spec::Spec* spec = f.patch.spec_of(*m);
    if (spec == nullptr)
        return a;
    a.panel = panel;
    a.boxes = arrange_boxes(*panel->ports.plan, *spec);

    const float z = f.zoom;
    gui::Rect editor = panel->rect;
    // Lets the bottom edge be grabbed from just below the panel as well.
    editor.max.y += edge_reach;
    const gui::Response r = ui.interact(editor, gui::Id("arrange").with(std::uint64_t{m->id}),
                                        gui::Sense::click_and_drag());
    a.hovered = r.hovered;
    hover |= r.hovered;
    const gui::InputState& input = ui.input();
    // Tests where the button went down, not where the pointer is now, since the two can lie over
    // different boxes once the pointer has moved. A press on no box leaves the grab empty, and the
    // drag then moves nothing.
    if (r.drag_started && input.pointer.press_origin)
        arr->grab = grab_at(a, *input.pointer.press_origin, z);
    if (r.dragged && arr->grab && input.pointer.pos)
        drag(*arr, a, *input.pointer.pos, input.modifiers.shift, z);
    if (r.drag_stopped)
        arr->grab.reset();
    if (r.hovered && input.pointer.pos)
        ui.ctx().set_cursor(near_edge(panel->rect, *input.pointer.pos)
                                ? gui::CursorIcon::resize_vertical
                                : gui::CursorIcon::grab);
    return a;
}

void arrange_paint(Frame& f, gui::Ui& ui, const ArrangeFrame& a) {
    if (a.panel == nullptr || !f.view.arranging)
        return;
    patch::Arranging& arr = *f.view.arranging;
    const float z = f.zoom;
    const gui::Rect p = a.panel->rect;
    const gui::Painter painter = ui.painter();
    painter.rect_stroke(p.expand(1.5f), 5.0f, {2.0f, color(Role::accent)});
    for (const ArrangeBox& b : a.boxes) {
        // Index alone is not enough, as a parameter and a jack can share the same number.
        const bool grabbed = arr.grab && arr.grab->what == b.what && arr.grab->index == b.index;
        painter.rect_stroke(box_on_screen(*a.panel, b.rect, z), 2.0f,
                            grabbed ? gui::Stroke{1.5f, color(Role::accent)}
                                    : gui::Stroke{1.0f, color(Role::accent_soft)});
    }
    const gui::Vec2 handle{p.center().x, p.max.y};
    painter.rect_filled(gui::Rect::from_center_size(handle, {28.0f, 4.0f}), 2.0f,
                        color(Role::accent));

    struct Ending {
        std::string_view label;
        float x;
        int style;
        patch::Arranging::Outcome outcome;
    };
    const Ending endings[] = {{"Done", 0.0f, 2, patch::Arranging::Outcome::finish},
                              {"Reset", 60.0f, 0, patch::Arranging::Outcome::reset},
                              {"Cancel", 120.0f, 0, patch::Arranging::Outcome::cancel}};
    // The buttons start 8 pixels under the panel, clear of the 4-pixel reach of the edge, and do
    // not scale with zoom. A click only records the outcome in the arranging state; the layout is
    // not touched here.
    for (const Ending& e : endings) {
        const gui::Rect rect =
            gui::Rect::from_min_size({p.min.x + e.x, p.max.y + 8.0f}, {56.0f, 18.0f});
        if (kelvane_ui::widgets::button(ui, rect, "arrange-finish", e.label, e.style, false)
                .clicked)
            arr.outcome = e.outcome;
    }
}

} // namespace kelplugin::editor::canvas
