// The jacks of an area with their glow, amount rings and hover rings, the
// small jacks beside knobs that cables drive, and the hover texts they make.

#include "kelplugin/editor/canvas/paint.hpp"
#include "kelplugin/editor/patch/knob.hpp"
#include "kelplugin/editor/patch/knob_menu.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kelplugin::editor::canvas {

namespace theme = kelvane_ui::theme;
using rovivev::patch::ModuleInst;
using theme::Role;

namespace {

// Paints the jacks of the panels that meet the area, the rings of knobs that cables drive, and
// makes the hover text. For each panel paint_jacks runs the inputs, the outputs and then the knob
// rings, which share one optional text: a later write replaces an earlier one, and the text of a
// pointed cable is used just when none was written. Amounts are read through amount_of, so a ring
// and its text follow a drag in progress instead of the stored value.
constexpr float top = -std::numbers::pi_v<float> / 2.0f;
constexpr float turn = 2.0f * std::numbers::pi_v<float>;

// The plus sign is printed too: 0.5 gives "+50" and -0.25 gives "-25". The caller adds the percent
// sign.
std::string percent(float amount) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.0f", static_cast<double>(amount) * 100.0);
    return buf;
}

// The count includes the cable already named, so 3 gives " (and 2 more)" while 0 and 1 give
// nothing.
std::string more(std::size_t count) {
    return count > 1 ? " (and " + std::to_string(count - 1) + " more)" : std::string();
}

// Rectangles that merely share an edge count as meeting.
bool intersects(gui::Rect a, gui::Rect b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// The amount being dragged on `cable`, else its stored amount.
float amount_of(const AreaView& view, std::uint64_t cable) {
    if (view.drag != nullptr)
        if (const auto* a = view.drag->get<Drag::CableAmount>(); a != nullptr && a->cable == cable)
            return a->now;
    // A cable's number is its index in the patch, so it must lie within the list.
    return view.patch.cables[cable].amount;
}

bool dragging_amount_of(const AreaView& view, std::uint64_t cable) {
    if (view.drag == nullptr)
        return false;
    const auto* a = view.drag->get<Drag::CableAmount>();
    return a != nullptr && a->cable == cable;
}

void highlight(const gui::Painter& painter, gui::Rect r, bool buttons, float z) {
    const gui::Stroke s{1.5f, theme::color(Role::accent)};
    // Buttons and tall controls get a box, others a circle: 20 by 40 is boxed because 40 is over
    // 30, 20 by 24 is circled.
    if (buttons || r.height() > 1.5f * r.width())
        painter.rect_stroke(r.expand(2.0f * z), 3.0f, s);
    else
        painter.circle_stroke(r.center(), r.width() / 2.0f + 2.0f * z, s);
}

std::string knob_name(const rovivev::patch::Patch& patch, const ModuleInst& m, std::uint64_t k) {
    const rovivev::spec::Spec* spec = patch.spec_of(m);
    // An unknown kind or a parameter past the list is named "?", so hover texts can be built for
    // either.
    if (spec == nullptr || k >= spec->params.size())
        return "?";
    return std::string(spec->params[k].name);
}

void paint_side(const gui::Painter& painter, const AreaView& view, const PlacedPanel& p, bool input,
                std::optional<std::string>& text) {
    const float z = view.zoom;
    const ModuleInst& m = *p.module;
    const auto& ports = input ? p.ports.inputs : p.ports.outputs;
    const rovivev::spec::Spec* spec = view.patch.spec_of(m);
    for (std::uint64_t i = 0; i < ports.size(); ++i) {
        const patch::Place* place = place_of(p, input, i);
        // Skipping leaves i as the true port number, which the jack identity and the light lookup
        // rely on. A port with no place entry is still painted.
        if (place != nullptr && place->off())
            continue;
        const JackSpot spot = jack_spot(p, z, input, i);
        const Color32 col = signal_color(ports[i].signal);
        const Jack jack{i, m.id, input};
        const bool pointed = view.target.get<Jack>() != nullptr && *view.target.get<Jack>() == jack;
        // Stays empty for outputs, which therefore get no amount ring.
        std::vector<std::uint64_t> into;
        if (input) {
            into = ending_in(view.patch, m.id, false, i);
            // Several cables can end on one input. Selecting one of them brings up the ring, but
            // the ring shows the amount of the last. It is drawn before the jack, so the jack lies
            // on top.
            if (!into.empty() &&
                (pointed ||
                 (view.selected_cable &&
                  std::find(into.begin(), into.end(), *view.selected_cable) != into.end()) ||
                 dragging_amount_of(view, into.back())))
                amount_rings(painter, spot.centre, spot.radius, amount_of(view, into.back()), z);
            painter.circle_filled(spot.centre, spot.radius, theme::color(Role::well));
            painter.circle_stroke(spot.centre, spot.radius,
                                  {spot.control != nullptr ? 1.2f : 1.5f, col});
        } else {
            if (view.lights != nullptr && spec != nullptr)
                if (auto v = view.lights->output(m.id, i)) {
                    // The glow goes under the jack and fades with the level: scaled also
                    // multiplies alpha, so full level turns 255 into 140. Levels up to 0.02 draw
                    // nothing.
                    const float level = glow_level(*v, ports[i].signal, spec->scale());
                    if (level > 0.02f)
                        painter.circle_filled(spot.centre, 8.0f * z, scaled(col, 0.55f * level));
                }
            painter.circle_filled(spot.centre, spot.radius, col);
        }
        const bool attached = !cables_at(view.patch.cables, jack).empty();
        // The dot marks an attached jack where the cable itself may not show it: when cables are
        // hidden, or on a small jack beside a control. Inputs get a coloured dot in the well,
        // outputs a dark hole in the filled disc.
        if (attached && !(view.show_cables && spot.control == nullptr))
            painter.circle_filled(spot.centre, 0.45f * spot.radius,
                                  input ? col : theme::color(Role::well));
        const bool lifting = view.drag != nullptr && view.drag->get<Drag::MoveEnd>() != nullptr;
        // Output jacks don't react while a cable end is being moved, matching the snapping to
        // inputs in paint_dragged_cable.
        if (pointed && (input || !lifting)) {
            painter.circle_stroke(spot.centre, spot.radius + 3.0f,
                                  {1.5f, theme::color(Role::accent)});
            // While a cable is dragged, the control that a small jack belongs to is outlined as
            // well.
            if (spot.control != nullptr && view.cable_drag)
                highlight(painter, on_screen(p, spot.control->rect, z), spot.control->buttons, z);
            std::string t = title(m) + ": " + (input ? "input " : "output ") + ports[i].name;
            if (input && !into.empty() && !view.cable_drag) {
                t += ", from " +
                     patch::cable_name(view.patch, view.patch.cables[into.back()], m.id) + " at " +
                     percent(amount_of(view, into.back())) + " %" + more(into.size());
                t += "\nIts ring up or down (or Shift + drag): how much comes in. From the jack: a "
                     "cable carrying it";
            }
            text = std::move(t);
        }
    }
}

void paint_knob_rings(const gui::Painter& painter, const AreaView& view, const PlacedPanel& p,
                      std::optional<std::string>& text) {
    const float z = view.zoom;
    const ModuleInst& m = *p.module;
    const auto* pointed = view.target.get<MenuTarget::Knob>();
    for (const patch::PanelKnob& k : p.ports.knobs) {
        const bool hovered =
            pointed != nullptr && pointed->module == m.id && pointed->param == k.param;
        // Comes before the check for attached cables, so a knob without any still lights up as a
        // place to drop a cable.
        if (view.cable_drag && hovered) {
            highlight(painter, on_screen(p, k.rect, z), false, z);
            text = title(m) + ": " + knob_name(view.patch, m, k.param) + " knob";
        }
        const auto into = ending_in(view.patch, m.id, true, k.param);
        if (into.empty())
            continue;
        const gui::Vec2 c = ring_point(p, k.rect, z);
        const std::uint64_t last = into.back();
        // The muted colour remains if the last cable has no curve in this view.
        Color32 col = theme::color(Role::muted);
        for (const CableCurve& curve : view.curves)
            if (curve.index == last)
                col = curve.color;
        // As on input jacks, the last cable ending here gives both the amount and the colour.
        const float amount = amount_of(view, last);
        amount_rings(painter, c, 3.0f * z, amount, z);
        painter.circle_filled(c, 3.0f * z, theme::color(Role::well));
        painter.circle_stroke(c, 3.0f * z, {1.2f, col});
        painter.circle_filled(c, 1.35f * z, col);
        if (hovered && !view.cable_drag) {
            painter.circle_stroke(c, 6.5f * z, {1.5f, theme::color(Role::accent)});
            text = title(m) + ": " + knob_name(view.patch, m, k.param) + " knob, from " +
                   patch::cable_name(view.patch, view.patch.cables[last], m.id) + " at " +
                   percent(amount) + " %" + more(into.size()) +
                   "\nDrag up or down: how far it turns the knob";
        }
    }
}

} // namespace

float glow_level(float v, std::uint8_t signal, std::uint8_t scale) {
    // Keeps the index inside the three-entry tables below.
    if (scale > 2)
        return 0.0f;
    if (signal == rovivev::spec::control) {
        // The value that counts as full glow depends on the scale: at scale 1 a value of -2.5
        // gives 2.5 / 5 = 0.5. The sign is dropped and larger values stop at 1.
        constexpr float full[] = {0.25f, 5.0f, 1.0f};
        return std::min(std::abs(v) / full[scale], 1.0f);
    }
    if (signal == rovivev::spec::logic) {
        // Logic is either lit or dark, and the value must be above the threshold: at scale 1
        // exactly 1.0 is still dark.
        constexpr float gate[] = {0.0f, 1.0f, 0.0f};
        return v > gate[scale] ? 1.0f : 0.0f;
    }
    return 0.0f;
}

// The thin full ring is drawn for each amount. On top of it an arc grows from the top, in a
// direction and colour that follow the sign, and a second arc outside it carries what goes beyond
// 1.
void amount_rings(const gui::Painter& painter, gui::Vec2 centre, float r, float a, float z) {
    const float radius = r + 1.8f * z;
    patch::arc(painter, theme::color(Role::ring), centre, radius, top, top + turn,
               std::max(0.8f * z, 0.6f));
    // Written as a negated comparison so that NaN returns here too, as do amounts that are close
    // to zero, such as 0.004.
    if (!(std::abs(a) >= 0.005f))
        return;
    const Color32 c = theme::color(a > 0.0f ? Role::accent : Role::warning);
    const float sign = a > 0.0f ? 1.0f : -1.0f;
    const float width = std::max(1.4f * z, 1.0f);
    // The fraction of a turn is the amount: 0.25 sweeps a quarter, and 1 or more closes the ring.
    patch::arc(painter, c, centre, radius, top, top + sign * std::min(std::abs(a), 1.0f) * turn,
               width);
    // The outer arc covers magnitudes from 1 to 4: 2.5 gives 1.5 / 3, half a turn, and it is full
    // from 4 on.
    if (std::abs(a) > 1.0f)
        patch::arc(painter, c, centre, radius + 2.0f * z, top,
                   top + sign * std::min((std::abs(a) - 1.0f) / 3.0f, 1.0f) * turn, width);
}

std::optional<std::string> paint_jacks(const gui::Painter& painter, const AreaView& view) {
    std::optional<std::string> text;
    for (const PlacedPanel& p : view.panels) {
        if (!intersects(p.rect, view.area))
            continue;
        paint_side(painter, view, p, true, text);
        paint_side(painter, view, p, false, text);
        paint_knob_rings(painter, view, p, text);
    }
    // The jack and knob texts come first; a cable text must not replace them.
    if (!text)
        text = cable_text(view);
    return text;
}

std::optional<std::string> cable_text(const AreaView& view) {
    const auto* c = view.target.get<MenuTarget::Cable>();
    // An index past the cable list gives no text instead of reading beyond it.
    if (c == nullptr || c->index >= view.patch.cables.size())
        return std::nullopt;
    const rovivev::patch::CableSpec& cable = view.patch.cables[c->index];
    const PlacedPanel* source = panel_of(view.panels, cable.from);
    // A source module without a placed panel appears as "?".
    std::string t = (source != nullptr ? title(*source->module) : std::string("?")) + " to " +
                    patch::cable_name(view.patch, cable, cable.from);
    if (view.selected_cable == c->index)
        t += "\nDrag it to another input, or away to remove it";
    return t;
}

} // namespace kelplugin::editor::canvas
