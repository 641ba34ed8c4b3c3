/*
 * Draws the controls of one legacy module panel and turns clicks on them into edits.
 * panel_controls walks the panel's items, skips those whose parameter or mode doesn't exist, and
 * hands the rest to the matching method of Drawing. Each method reads the value from the patch,
 * draws the control and queues a change: parameter values go into turns, mode changes and menu
 * choices into actions. The patch itself is const here, so a control shows a new value only after
 * the caller has applied the queue.
 */
#include "kelplugin/editor/patch/panel_controls.hpp"

#include "kelplugin/editor/patch/buttons.hpp"
#include "kelplugin/editor/patch/knob.hpp"
#include "kelplugin/editor/patch/knob_menu.hpp"
#include "kelplugin/editor/values.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <cmath>

namespace kelplugin::editor::patch {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;
using rovivev::spec::ParamSpec;

// Width and height by size number. Entries 5 and 6 are the tall ones, which knob() draws as
// sliders.
constexpr std::array<gui::Vec2, 7> knob_sizes = {
    {{18, 18}, {22, 22}, {26, 26}, {18, 18}, {22, 22}, {11, 60}, {11, 74}}};

// Tells which modules have step buttons that clear or randomise; a parameter named "Clear"
// elsewhere stays an ordinary switch.
bool is_sequencer(const rovivev::spec::Spec& spec) {
    const std::uint8_t t = spec.legacy_type;
    return spec.legacy && (t == 121 || t == 145 || t == 146 || t == 154);
}

std::optional<icons::Face> face_at(std::span<const icons::Face> faces, std::size_t i) {
    return i < faces.size() ? std::optional(faces[i]) : std::nullopt;
}

// One legacy panel being drawn.
struct Drawing {
    gui::Ui& ui;
    std::uint32_t module;
    const rovivev::spec::Spec& spec;
    const panels::Panel& panel;
    // Read only. Values stay the same while the panel is drawn, however many edits are queued.
    const rovivev::patch::Patch& patch;
    std::uint64_t variation;
    const PanelPlace& place;
    KnobTurns& turns;
    std::vector<Action>& actions;
    // Shared by all the controls of the panel and passed on to each widget.
    bool& hover;

    // Panel units to screen: with the origin at (100, 50) and zoom 2, a control at (10, 5) sized
    // 18 by 18 covers (120, 60) to (156, 96).
    gui::Rect rect(float x, float y, float w, float h) const {
        const float z = place.zoom;
        return {place.origin + gui::Vec2{x * z, y * z},
                place.origin + gui::Vec2{(x + w) * z, (y + h) * z}};
    }
    // Rounded, because these controls count in whole steps. The index is not checked here: p must
    // be below the number of parameters, which panel_controls makes sure of before calling.
    float value(std::uint64_t p) const {
        return std::round(patch.param(variation, module, p).value_or(spec.params[p].default_));
    }
    bool shift() const { return ui.input().modifiers.shift; }
    // Drops changes that lead nowhere, such as a minus button pressed at the lower limit.
    void turn(std::uint64_t p, float from, float to) {
        if (to != from)
            turns.push_back({p, module, to});
    }
    // The module is part of the id, so two modules with the same panel don't share widget state.
    gui::Id id(std::string_view what, std::uint64_t p) const {
        return gui::Id(what).with(std::uint64_t{module}).with(p);
    }

    void knob(const panels::Knob& k) {
        const ParamSpec& param = spec.params[k.param];
        // A size number past the table uses its last entry and therefore also looks like a slider.
        const gui::Vec2 size = knob_sizes[std::min<std::size_t>(k.size, knob_sizes.size() - 1)];
        KnobBinding binding{.module = module,
                            .index = k.param,
                            .param = &param,
                            .patch = &patch,
                            .variation = variation,
                            .look = {place.zoom, k.size >= 5},
                            .lights = place.lights,
                            .macro_range = std::nullopt};
        const gui::Response r =
            param_knob(ui, rect(k.x, k.y, size.x, size.y), binding, turns, actions, hover);
        // Needs the response of the knob just drawn, because the menu opens on that widget.
        macro_menu(r, module, k.param, param, patch, variation, actions);
    }

    // Acts on the first 16 parameters, which hold the steps, or on fewer if the module has fewer.
    // The button is recognised by its parameter's name; other names do nothing.
    void sequencer_action(std::uint64_t p) {
        const std::string_view name = spec.params[p].name;
        const std::size_t n = std::min<std::size_t>(16, spec.params.size());
        if (name == "Clr" || name == "Clear") {
            for (std::size_t i = 0; i < n; ++i)
                turns.push_back({i, module, spec.params[i].default_});
        } else if (name == "Rnd" || name == "Random") {
            std::vector<float> current;
            for (std::size_t i = 0; i < n; ++i)
                current.push_back(value(i));
            const auto values = random_steps(spec.legacy_type, module, current);
            // random_steps returns 16 values and n is at most 16, so the index stays in range.
            for (std::size_t i = 0; i < n; ++i)
                turns.push_back({i, module, values[i]});
        }
    }

    void switch_button(const panels::Switch& s) {
        const ParamSpec& param = spec.params[s.param];
        const float v = value(s.param);
        // Everything above the minimum counts as on, so a switch with more than two values still
        // has a clear off state.
        const bool on = v > param.min;
        const gui::Rect r = rect(s.x, s.y, s.width, 12);
        const gui::Id bid = id("module-param", s.param);
        gui::Response resp;
        // The face picks the look: 0 draws icon 0 on a plain body, the character '0' writes the
        // label, and other values are drawn as icons.
        if (s.face == 0) {
            resp = button_body(ui, r, bid, false, hover);
            icons::draw(ui.painter(), r, 0, color(on ? Role::accent : Role::faint));
        } else if (s.face == '0') {
            resp = button_widget(ui, r, bid, on, hover, s.label, place.zoom);
        } else {
            resp = button_body(ui, r, bid, on, hover);
            icons::draw(ui.painter(), r, s.face, color(on ? Role::accent : Role::secondary));
        }
        float to = v;
        // A momentary switch follows the pointer: the maximum while pressed and the minimum
        // otherwise, so letting go queues a second change. Other switches flip on a click between
        // the minimum and one above it.
        if (s.momentary)
            to = resp.pressed ? param.max : param.min;
        else if (resp.clicked)
            to = on ? param.min : std::min(param.min + 1.0f, param.max);
        // Also stops a held button from repeating: once its value reads as the maximum there is
        // nothing left to change, so the steps aren't randomised again each frame.
        if (to == v)
            return;
        turn(s.param, v, to);
        if (to == param.max && is_sequencer(spec))
            sequencer_action(s.param);
    }

    // A click on a control that steps through N choices.
    float cycled(const ParamSpec& param, std::size_t i, std::size_t n) const {
        // Adding n before subtracting keeps the unsigned index from going below 0: with 4 choices,
        // shift on the first leads to 3, the last. n must not be 0, which choices() guarantees.
        const std::size_t next = shift() ? (i + n - 1) % n : (i + 1) % n;
        return std::min(param.min + static_cast<float>(next), param.max);
    }

    // Counts both ends, so 0 to 3 gives 4. The result is at least 1 even for an empty or reversed
    // range.
    std::size_t choices(const ParamSpec& param) const {
        return static_cast<std::size_t>(std::max(std::round(param.max - param.min), 0.0f)) + 1;
    }
    // Limited to 0 up to n - 1, so a stored value outside the range still gives a usable index.
    std::size_t index_of(const ParamSpec& param, float v, std::size_t n) const {
        return static_cast<std::size_t>(
            std::clamp(std::round(v - param.min), 0.0f, static_cast<float>(n - 1)));
    }

    void cycle(const panels::Cycle& c) {
        const ParamSpec& param = spec.params[c.param];
        const float v = value(c.param);
        const std::size_t n = choices(param);
        const std::size_t i = index_of(param, v, n);
        const gui::Response r =
            face_button(ui, rect(c.x, c.y, c.width, 12), id("module-param", c.param), false, hover,
                        face_at(c.faces, i), static_cast<unsigned>(i + 1), place.zoom);
        r.on_hover_text(std::string(param.name) + ": " + face_name(c.faces, i));
        if (r.clicked)
            turn(c.param, v, cycled(param, i, n));
    }

    // One button of a group that shares a parameter. The button number k is added to the id, as
    // the parameter alone would give the whole group the same one.
    void choice(std::uint8_t p, std::size_t k, gui::Rect r, std::span<const icons::Face> faces) {
        const ParamSpec& param = spec.params[p];
        const float v = value(p);
        // There is no upper limit here: a value beyond the last button leaves the whole group
        // unlit.
        const std::size_t current =
            static_cast<std::size_t>(std::max(std::round(v - param.min), 0.0f));
        const gui::Response resp =
            face_button(ui, r, id("module-param", p).with(std::uint64_t{k}), k == current, hover,
                        face_at(faces, k), static_cast<unsigned>(k + 1), place.zoom);
        resp.on_hover_text(std::string(param.name) + ": " + face_name(faces, k));
        if (resp.clicked && k != current)
            turn(p, v, param.min + static_cast<float>(k));
    }

    void steps(const panels::Steps& s) {
        const ParamSpec& param = spec.params[s.param];
        const float v = value(s.param);
        // Stacked buttons have plus on top and minus 7 units lower; side by side, minus comes
        // first and plus starts 10 units to the right.
        const gui::Rect minus = s.stacked ? rect(s.x, s.y + 7, 11, 7) : rect(s.x, s.y, 9, 11);
        const gui::Rect plus = s.stacked ? rect(s.x, s.y, 11, 7) : rect(s.x + 10, s.y, 9, 11);
        const gui::Id base = id("module-step", s.param);
        if (button_widget(ui, minus, base.with("-"), false, hover, "\u2212", place.zoom).clicked)
            turn(s.param, v, std::max(v - 1.0f, param.min));
        if (button_widget(ui, plus, base.with("+"), false, hover, "+", place.zoom).clicked)
            turn(s.param, v, std::min(v + 1.0f, param.max));
    }

    void shape(const panels::Shape& s) {
        const ParamSpec& param = spec.params[s.param];
        const float v = value(s.param);
        const std::size_t n = choices(param);
        const std::size_t i = index_of(param, v, n);
        const float raw = v - param.min;
        // Offsets 0 to 5 map to the six icon codes from '*' to '/' in character order, so an
        // offset of 2 is ','. Outside that range the text "0" is shown instead.
        const std::optional<icons::Face> face =
            raw >= 0.0f && raw <= 5.0f
                ? icons::Face::icon(static_cast<std::uint8_t>('*' + static_cast<int>(raw)))
                : icons::Face::text("0");
        if (face_button(ui, rect(s.x, s.y, 12, 12), id("module-param", s.param), false, hover, face,
                        0, place.zoom)
                .clicked)
            turn(s.param, v, cycled(param, i, n));
    }

    void mode(const panels::Mode& m) {
        const rovivev::spec::ModeSpec& mode = spec.modes[m.mode];
        const rovivev::patch::ModuleInst* inst = patch.find(module);
        // Takes the larger of the two counts and at least 1, so the modulo below never divides by
        // 0.
        const std::size_t count = std::max<std::size_t>({mode.count, m.count, 1});
        // The module's own mode if it has one, else the default. It is capped so that a stored
        // mode past the count shows as the last one.
        std::size_t current = mode.default_;
        if (inst != nullptr && m.mode < inst->modes.size())
            current = inst->modes[m.mode];
        current = std::min(current, count - 1);
        const gui::Rect box = rect(m.x, m.y, m.width, m.height);
        const gui::Response r = button_body(ui, box, id("module-mode", m.mode), false, hover);
        const std::optional<icons::Face> face = face_at(m.faces, current);
        // Empty for an icon, the label for a text face, and the mode's number counted from 1 when
        // the panel gives no face.
        const std::string text =
            face ? std::string(face->is_icon() ? "" : face->label()) : std::to_string(current + 1);
        const float z = place.zoom;
        const float s = std::min(7.5f * z, 0.6f * box.height());
        const float text_w =
            face && face->is_icon() ? 0.0f : kelvane_ui::widgets::text_width(text, s);
        float marker = 9.0f * z;
        // The triangle gives way when space is short. At zoom 1 a box 40 wide leaves 29 for the
        // text beside the marker; wider text drops the marker and gets the full width.
        if (!(box.width() > 24.0f * z && box.width() - marker - 2.0f * z >= text_w))
            marker = 0.0f;
        const gui::Rect area{box.min, {box.max.x - marker, box.max.y}};
        const gui::Painter p = ui.painter();
        if (face && face->is_icon()) {
            icons::draw(p, area, face->kind(), color(Role::secondary));
        } else if (z >= label_zoom) {
            // Only text depends on the zoom. Icons are drawn at every size, while text is left out
            // below label_zoom.
            const auto fitted =
                kelvane_ui::widgets::fitting(ui, text, s, area.width() - 2.0f * z, 0.7f);
            p.text(area.center(), gui::Align2::center_center(), fitted.text,
                   gui::FontId::proportional(fitted.size), color(Role::secondary));
        }
        if (marker > 0.0f) {
            const float c = box.right() - marker / 2.0f;
            const float a = 0.28f * marker;
            const float cy = box.center().y;
            // Two corners above and one below, so it points down: at zoom 1 it is about 5 units
            // wide, centred 4.5 from the right edge.
            const gui::Vec2 tri[] = {
                {c - a, cy - a / 2.0f}, {c + a, cy - a / 2.0f}, {c, cy + 0.7f * a}};
            p.convex_polygon(tri, color(Role::muted));
        }
        r.on_hover_text(std::string(mode.name) + ": " + face_name(m.faces, current));
        if (r.clicked) {
            const std::size_t next =
                shift() ? (current + count - 1) % count : (current + 1) % count;
            actions.push_back(Action::SetMode{module, m.mode, static_cast<std::uint8_t>(next)});
        }
    }

    void display(const panels::Value& d) {
        const gui::Rect box = rect(d.x, d.y, d.width, 11);
        const gui::Painter p = ui.painter();
        p.rect_filled(box, 2.0f, color(Role::well));
        const float z = place.zoom;
        const rovivev::patch::ModuleInst* inst = patch.find(module);
        // The empty box is already painted at this point, so the panel keeps its shape when zoomed
        // out too far for text.
        if (z < label_zoom || inst == nullptr)
            return;
        const float v = value(d.param);
        std::string t;
        // Without a display code the parameter's usual text is used. Otherwise the panel's display
        // entry for the parameter supplies the details, if it exists, and the code from the item
        // replaces its kind.
        if (d.code == panels::no_display) {
            t = values::value_text(*inst, patch, variation, d.param, spec.params[d.param], v);
        } else {
            panels::Display shown;
            if (d.param < panel.displays.size())
                shown = panel.displays[d.param];
            shown.kind = d.code;
            t = values::show_text(*inst, patch, variation, shown, v);
        }
        const float s = std::min(7.5f * z, 0.8f * box.height());
        const float width = box.width() - 2.0f * z;
        // First shortens the wording and then fits what is left, so text is only squeezed when
        // dropping the space or unit was not enough.
        const auto fitted =
            kelvane_ui::widgets::fitting(ui, display_form(t, s, width), s, width, 0.7f);
        p.text(box.center(), gui::Align2::center_center(), fitted.text,
               gui::FontId::proportional(fitted.size), color(Role::value));
    }
};

} // namespace

// Falls back to the number counted from 1: index 3 in a list of three faces gives "4".
std::string face_name(std::span<const icons::Face> faces, std::size_t index) {
    if (index < faces.size())
        return std::string(faces[index].name());
    return std::to_string(index + 1);
}

// Tries the text as it is, then without its first space, then with a shorter unit: "12.5 ms"
// becomes "12.5ms" and then "12.5m". The last form is not measured again, so the result can still
// be wider than asked.
std::string display_form(std::string_view t, float size, float width) {
    auto fits = [&](std::string_view s) {
        return kelvane_ui::widgets::text_width(s, size) <= width;
    };
    if (fits(t))
        return std::string(t);
    const std::size_t space = t.find(' ');
    if (space == std::string_view::npos)
        return std::string(t);
    const std::string joined = std::string(t.substr(0, space)) + std::string(t.substr(space + 1));
    if (fits(joined))
        return joined;
    const std::string_view head = t.substr(0, space);
    const std::string_view unit = t.substr(space + 1);
    if (unit == "ms")
        return std::string(head) + "m";
    if (unit == "kHz")
        return std::string(head) + "k";
    // The bare number stands for hertz, while kilohertz keeps a "k", so "440 Hz" and "1.2 kHz"
    // stay apart as "440" and "1.2k".
    if (unit == "Hz")
        return std::string(head);
    return joined;
}

// Draws the items in list order. The bounds checks here are the ones that Drawing's methods rely
// on when they index spec.params and spec.modes.
void panel_controls(gui::Ui& ui, std::uint32_t module, const rovivev::spec::Spec& spec,
                    const panels::Panel& panel, const rovivev::patch::Patch& patch,
                    std::uint64_t variation, const PanelPlace& place, KnobTurns& turns,
                    std::vector<Action>& actions, bool& hover) {
    Drawing d{ui, module, spec, panel, patch, variation, place, turns, actions, hover};
    const std::size_t params = spec.params.size();
    const std::size_t modes = spec.modes.size();
    for (const panels::Item& item : panel.items) {
        std::visit(
            [&](const auto& it) {
                using T = std::decay_t<decltype(it)>;
                if constexpr (std::is_same_v<T, panels::Knob>) {
                    if (it.param < params)
                        d.knob(it);
                } else if constexpr (std::is_same_v<T, panels::Switch>) {
                    if (it.param < params)
                        d.switch_button(it);
                } else if constexpr (std::is_same_v<T, panels::Cycle>) {
                    if (it.param < params)
                        d.cycle(it);
                } else if constexpr (std::is_same_v<T, panels::Choices>) {
                    // One button per choice. In a row each is 1 unit narrower than the pitch,
                    // which leaves a gap; in a column they are 11 high and 12 apart.
                    if (it.param < params)
                        for (std::size_t k = 0; k < it.count; ++k)
                            d.choice(it.param, k,
                                     it.vertical ? d.rect(it.x, it.y + 12.0f * k, it.pitch, 11)
                                                 : d.rect(it.x + static_cast<float>(k * it.pitch),
                                                          it.y, it.pitch - 1.0f, 12),
                                     it.faces);
                } else if constexpr (std::is_same_v<T, panels::Grid>) {
                    // Choices run along the rows: with 4 columns, k = 5 is the second button of
                    // the second row, 13 units below the first row.
                    if (it.param < params)
                        for (std::size_t k = 0; k < std::size_t{it.columns} * it.rows; ++k)
                            d.choice(it.param, k,
                                     d.rect(it.x + static_cast<float>(it.pitch * (k % it.columns)),
                                            it.y + 13.0f * static_cast<float>(k / it.columns),
                                            it.pitch - 1.0f, 12),
                                     it.faces);
                } else if constexpr (std::is_same_v<T, panels::Steps>) {
                    if (it.param < params)
                        d.steps(it);
                } else if constexpr (std::is_same_v<T, panels::Shape>) {
                    if (it.param < params)
                        d.shape(it);
                } else if constexpr (std::is_same_v<T, panels::Mode>) {
                    if (it.mode < modes)
                        d.mode(it);
                } else if constexpr (std::is_same_v<T, panels::Value>) {
                    if (it.param < params)
                        d.display(it);
                }
            },
            item);
    }
}

} // namespace kelplugin::editor::patch
