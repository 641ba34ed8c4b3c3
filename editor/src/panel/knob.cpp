/*
 * Draws the round and slider-shaped knobs and turns drags, wheel steps and double clicks into new
 * values. Inside knob_widget a knob is a position from 0 to 1; knob_position and knob_value
 * convert between that and the parameter's own range. param_knob joins the two: it reads the
 * patch, runs the widget and queues either a new value or, when a macro is being edited, a new
 * macro range. State that must outlast a frame, such as the drag position and the MIDI learn
 * target, lives in the gui context's memory.
 */
#include "kelplugin/editor/patch/knob.hpp"

#include "kelplugin/editor/values.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelplugin::editor::patch {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;
using rovivev::spec::Mapping;
using rovivev::spec::ParamSpec;
using rovivev::spec::Scaling;

// Angles grow clockwise because y points down. Position 0 sits at 135 degrees, lower left, and the
// sweep covers 270 degrees, so 0.5 points straight up and 1 ends at the lower right.
constexpr float start_angle = 3.0f * std::numbers::pi_v<float> / 4.0f;
constexpr float sweep = 3.0f * std::numbers::pi_v<float> / 2.0f;

bool real_value(const ParamSpec& p) {
    return p.mapping.kind == Mapping::Kind::direct;
}

// The range must be positive and not empty, or the logarithm and the ratio max / min in the
// conversions would be undefined.
bool exponential(const ParamSpec& p) {
    return real_value(p) && p.scaling == Scaling::exponential && 0.0f < p.min && p.min < p.max;
}

float angle_of(float position) {
    return start_angle + position * sweep;
}

gui::Vec2 on_circle(gui::Vec2 c, float radius, float angle) {
    return {c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
}

float value_of(const rovivev::patch::Patch& patch, const KnobBinding& k) {
    return patch.param(k.variation, k.module, k.index).value_or(k.param->default_);
}

// Paints the value just above the knob on the foreground layer, so that neighbouring controls
// don't cover it.
void value_box(gui::Ui& ui, gui::Rect knob, float zoom, const std::string& text) {
    const float size = std::clamp(10.0f * zoom, 9.0f, 14.0f);
    const gui::FontId font = gui::FontId::proportional(size);
    const gui::Vec2 text_size = ui.ctx().text_size(text, font);
    const gui::Vec2 box_size{text_size.x + 8.0f, text_size.y + 2.0f};
    const gui::Rect screen = ui.ctx().screen_rect();
    gui::Vec2 centre{knob.center().x, knob.top() - 8.0f * std::max(zoom, 0.8f)};
    gui::Rect box = gui::Rect::from_center_size(centre, box_size);
    const float dx =
        std::max(screen.left() - box.left(), 0.0f) - std::max(box.right() - screen.right(), 0.0f);
    // Only the left, right and top edges are checked, since the box is placed above the knob.
    const float dy = std::max(screen.top() - box.top(), 0.0f);
    box = {box.min + gui::Vec2{dx, dy}, box.max + gui::Vec2{dx, dy}};
    const gui::Painter p = ui.ctx().layer_painter(gui::Layer::foreground);
    p.rect(box, 3.0f, color(Role::well), {1.0f, kelvane_ui::theme::accent_alpha(102)});
    p.text(box.min + gui::Vec2{4.0f, 1.0f}, gui::Align2::left_top(), text, font,
           color(Role::value));
}

// With a live value the coloured arc and the dot follow it, while the pointer line stays at the
// set position, so both can be read at once.
void paint_knob(const gui::Painter& p, gui::Rect rect, float zoom, float position,
                std::optional<float> range_mark, std::optional<float> live) {
    const gui::Vec2 c = rect.center();
    // A 22 by 22 knob at zoom 1 gets radius 10 and a ring 1.6 wide.
    const float r = std::min(rect.width(), rect.height()) / 2.0f - zoom;
    const float w = std::max(0.16f * r, 1.0f);
    p.circle_filled(c, r - w / 2.0f, color(Role::knob_well));
    arc(p, color(Role::ring), c, r, start_angle, start_angle + sweep, w);
    const float shown = live ? std::clamp(*live, 0.0f, 1.0f) : position;
    if (shown > 0.001f)
        arc(p, color(Role::accent), c, r, start_angle, angle_of(shown), w);
    if (live)
        p.circle_filled(on_circle(c, r, angle_of(shown)), std::max(1.2f * w, 1.5f * zoom),
                        color(Role::value));
    // The outer arc joins the set position to the mark. The mark may lie on either side, hence the
    // min and max.
    if (range_mark) {
        const float a = angle_of(position);
        const float b = angle_of(std::clamp(*range_mark, 0.0f, 1.0f));
        arc(p, color(Role::warning), c, r + w, std::min(a, b), std::max(a, b),
            std::max(0.7f * w, 1.0f));
    }
    const float a = angle_of(position);
    p.line_segment(on_circle(c, 0.15f * r, a), on_circle(c, 0.8f * r, a),
                   {std::max(1.2f * zoom, 1.0f), color(Role::value)});
}

void paint_slider(const gui::Painter& p, gui::Rect rect, float zoom, float position,
                  std::optional<float> live) {
    const gui::Vec2 c = rect.center();
    const gui::Rect track =
        gui::Rect::from_center_size(c, {3.0f * zoom, rect.height() - 4.0f * zoom});
    // For a slider 60 high at zoom 1 the track is 56 high and the thumb's centre travels 54,
    // starting 3 above the track's lower end.
    const float travel = rect.height() - 6.0f * zoom;
    const float bottom = track.bottom();
    auto y_of = [&](float pos) { return bottom - pos * travel - 3.0f * zoom; };
    p.rect_filled(track, 1.0f, color(Role::ring));
    const float shown = live ? std::clamp(*live, 0.0f, 1.0f) : position;
    p.rect_filled({{track.left(), y_of(shown)}, {track.right(), bottom}}, 1.0f,
                  kelvane_ui::theme::accent_alpha(144));
    p.rect_filled(gui::Rect::from_center_size({c.x, y_of(position)}, {rect.width(), 6.0f * zoom}),
                  2.0f, color(Role::value));
    if (live)
        p.circle_filled({c.x, y_of(shown)}, 2.0f * zoom, color(Role::value));
}

} // namespace

// Inverse of knob_value. On an exponential range equal turns multiply the value equally: from 20
// to 2000, the value 200 sits at 0.5. Values outside the range land on the nearer end.
float knob_position(const ParamSpec& p, float v) {
    if (exponential(p))
        return std::clamp(std::log(std::max(v, p.min) / p.min) / std::log(p.max / p.min), 0.0f,
                          1.0f);
    // An empty or reversed range would divide by zero or turn the knob backwards, so it stays at
    // 0.
    if (!(p.max > p.min))
        return 0.0f;
    return std::clamp((v - p.min) / (p.max - p.min), 0.0f, 1.0f);
}

// Stepped parameters, and those whose mapping is not direct, are rounded to whole numbers.
// Position 0.55 on a stepped range from 0 to 4 is 2.2 and gives 2.
float knob_value(const ParamSpec& p, float t) {
    if (exponential(p))
        return p.min * std::pow(p.max / p.min, t);
    const float v = p.min + t * (p.max - p.min);
    return real_value(p) && p.scaling != Scaling::stepped ? v : std::round(v);
}

// The number of steps between the two ends, which sets the size of a wheel step: a stepped range
// from 0 to 4 has 4, and a continuous one counts as 127.
float knob_steps(const ParamSpec& p) {
    if (!real_value(p) || p.scaling == Scaling::stepped)
        return p.max - p.min;
    return 127.0f;
}

void arc(const gui::Painter& painter, kelvane_ui::Color32 c, gui::Vec2 center, float radius,
         float start, float end, float width) {
    if (!(width > 0.0f))
        return;
    const float span = end - start;
    // Slightly less than a full turn, so that rounding in the angles can't leave a circle open.
    const bool closed = std::abs(span) >= 6.2830853f;
    const std::size_t pieces =
        kelvane_ui::widgets::arc_pieces(std::abs(span), radius, painter.pixels_per_point());
    std::vector<gui::Vec2> points;
    points.reserve(pieces + 1);
    // In a closed circle the last point would fall on the first, so it is left out; an open arc
    // needs one point more than it has pieces.
    const std::size_t n = closed ? pieces : pieces + 1;
    for (std::size_t i = 0; i < n; ++i)
        points.push_back(on_circle(
            center, radius, start + span * static_cast<float>(i) / static_cast<float>(pieces)));
    painter.polyline(points, {width, c}, closed);
}

namespace {
// One key for the whole context, so at most one knob is waiting for a controller and a new target
// replaces the old one.
const gui::Id learn_key("midi-learn-target");
}

void set_learn_target(gui::Context& ctx, std::optional<rovivev::patch::ParamRef> target) {
    if (target)
        ctx.memory().insert_temp(learn_key, *target);
    else
        ctx.memory().remove<rovivev::patch::ParamRef>(learn_key);
}

std::optional<rovivev::patch::ParamRef> learn_target(gui::Context& ctx) {
    return ctx.memory().get_temp<rovivev::patch::ParamRef>(learn_key);
}

void learning_ring(gui::Ui& ui, gui::Rect rect, const rovivev::patch::ParamRef& target) {
    if (learn_target(ui.ctx()) != target)
        return;
    const double t = ui.input().time;
    // The opacity swings between 96 and 255 about once a second, so the ring never fades out
    // completely.
    const float alpha = std::clamp(
        static_cast<float>((std::sin(6.0 * t) * 0.5 + 0.5) * 159.0 + 96.0), 0.0f, 255.0f);
    const gui::Rect ring{rect.min - gui::Vec2{2, 2}, rect.max + gui::Vec2{2, 2}};
    ui.painter().rect_stroke(
        ring, 4.0f, {2.0f, kelvane_ui::theme::accent_alpha(static_cast<std::uint8_t>(alpha))});
    // Without this the pulse would stop whenever nothing else causes a repaint.
    ui.ctx().request_repaint();
}

// Takes input before painting, so a change shows in the same frame. The hover flag is only ever
// set here, not cleared, which lets several controls share it. Nothing is written to the patch;
// the caller acts on the returned position.
KnobMoved knob_widget(gui::Ui& ui, gui::Rect rect, gui::Id id, float position,
                      float default_position, float steps, const KnobLook& look, bool& hover,
                      std::string_view name, const std::function<std::string(float)>& value_text,
                      std::optional<float> range_mark, std::optional<float> live) {
    KnobMoved out{false, position, ui.interact(rect, id, gui::Sense::click_and_drag())};
    const gui::Response& r = out.response;
    gui::Memory& memory = ui.ctx().memory();
    const bool fine = ui.input().modifiers.shift;

    if (r.clicked && r.double_clicked) {
        out.position = default_position;
        out.changed = true;
    }
    if (r.drag_started)
        memory.insert_temp<float>(id, out.position);
    if (r.dragged) {
        // The unrounded position is carried over in memory. A stepped parameter comes back rounded
        // in the position argument, so small movements would otherwise be lost and never add up to
        // a step.
        const float stored = memory.get_temp<float>(id).value_or(out.position);
        const float points = fine ? knob_fine_points : knob_drag_points;
        out.position = std::clamp(stored - r.drag_delta.y / points, 0.0f, 1.0f);
        memory.insert_temp<float>(id, out.position);
        out.changed = true;
    }
    if (r.drag_stopped)
        memory.remove<float>(id);
    if (r.hovered && !r.dragged) {
        const float dy = kelvane_ui::widgets::wheel(ui.input()).y;
        if (dy != 0.0f) {
            const float n = std::max(steps, 1.0f);
            // Up to 16 steps, one notch moves one step. Finer ranges move 4 steps, or 1 with
            // shift: for 127 steps that is about 0.031 or 0.008 of the turn.
            const float step = steps <= 16.0f ? 1.0f / n : (fine ? 1.0f / steps : 4.0f / steps);
            out.position = std::clamp(out.position + (dy > 0.0f ? step : -step), 0.0f, 1.0f);
            out.changed = true;
        }
    }
    if (r.hovered || r.dragged) {
        hover = true;
        ui.ctx().set_cursor(gui::CursorIcon::resize_vertical);
    }

    const gui::Painter p = ui.painter();
    if (look.slider)
        paint_slider(p, rect, look.zoom, out.position, live);
    else
        paint_knob(p, rect, look.zoom, out.position, range_mark, live);

    if (r.dragged && value_text)
        value_box(ui, rect, look.zoom, value_text(out.position));
    else if (r.hovered && value_text)
        r.on_hover_text(std::string(name) + ": " + value_text(out.position));
    return out;
}

gui::Id knob_id(std::uint32_t module, std::uint64_t index) {
    return gui::Id("module-param").with(std::uint64_t{module}).with(index);
}

// Works in one of two ways. Without a macro range it edits the value itself and adds to turns;
// with one it edits how far that macro moves the knob and adds to actions.
gui::Response param_knob(gui::Ui& ui, gui::Rect rect, const KnobBinding& k, KnobTurns& turns,
                         std::vector<Action>& actions, bool& hover) {
    const ParamSpec& param = *k.param;
    const rovivev::patch::Patch& patch = *k.patch;
    const float v = value_of(patch, k);
    std::optional<float> live;
    if (k.lights != nullptr)
        live = k.lights->knob(k.module, k.index);
    learning_ring(ui, rect, rovivev::patch::ParamRef::module(k.module, k.index));

    const gui::Id base = knob_id(k.module, k.index);
    const rovivev::patch::ModuleInst* module = patch.find(k.module);
    auto text_of = [&](float t) {
        if (module == nullptr)
            return std::string();
        return values::value_text(*module, patch, k.variation, k.index, param,
                                  knob_value(param, t));
    };
    const auto morphs = patch.morphs_of(k.variation, k.module, k.index);

    if (!k.macro_range) {
        const float t = knob_position(param, v);
        std::optional<float> mark;
        if (!morphs.empty()) {
            float sum = 0.0f;
            for (const auto& m : morphs)
                sum += m.span;
            // The mark shows where all the macros together can take the knob: value 40 with spans
            // of +30 and -10 puts it at 60.
            mark = knob_position(param, std::clamp(v + sum, param.min, param.max));
        }
        KnobMoved moved =
            knob_widget(ui, rect, base, t, knob_position(param, param.default_), knob_steps(param),
                        k.look, hover, param.name, text_of, mark, live);
        if (moved.changed) {
            const float value = knob_value(param, moved.position);
            // A drag may move the position without reaching the next step, and then there is no
            // new value to queue.
            if (value != v)
                turns.push_back({k.index, k.module, value});
        }
        return moved.response;
    }

    const std::uint8_t macro = *k.macro_range;
    // Both keys include the macro, so a drag begun for one macro can't carry over to another or to
    // the plain knob.
    const gui::Id id = base.with("macro").with(std::uint64_t{macro});
    const gui::Id target = base.with("macro-target").with(std::uint64_t{macro});
    std::optional<float> range;
    for (const auto& m : morphs)
        if (m.knob == macro)
            range = m.span;
    gui::Memory& memory = ui.ctx().memory();
    // The knob's own position doubles as the default, so a double click brings the range back to
    // 0.
    const float own = knob_position(param, v);
    const float t = memory.get_temp<float>(target).value_or(
        knob_position(param, std::clamp(v + range.value_or(0.0f), param.min, param.max)));
    KnobMoved moved = knob_widget(ui, rect, id, t, own, knob_steps(param), k.look, hover,
                                  param.name, text_of, own, std::nullopt);
    if (moved.changed)
        memory.insert_temp<float>(target, moved.position);
    // During a drag the target is only stored. The first frame without one turns it into an
    // action, so a drag queues one edit, and a wheel step is queued at once.
    if (!moved.response.dragged) {
        if (auto stored = memory.get_temp<float>(target)) {
            memory.remove<float>(target);
            const float new_range = knob_value(param, *stored) - v;
            // A range of practically 0 means the macro has no effect: an existing one is removed,
            // and nothing is queued if there was none. Otherwise value 40 with the target at 70
            // queues +30.
            if (range && std::abs(new_range) < 0.000001f)
                actions.push_back(Action::RemoveMorph{macro, k.module, k.index});
            else if (std::abs(new_range) >= 0.000001f)
                actions.push_back(Action::MacroRange{macro, k.module, k.index, new_range});
        }
    }
    return moved.response;
}

} // namespace kelplugin::editor::patch
