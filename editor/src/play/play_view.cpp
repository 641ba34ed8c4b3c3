/*
 * Draws the play view's four sections and answers their input in the same pass. Parameter changes
 * go to the host as gestures, while changes to the patch go as actions through the window's patch
 * view, which also supplies the patch that the menus and the voice box read. Choices made in menus
 * and steps of the voice box are applied only after their section has finished drawing, because
 * the drawing still reads what an action may change.
 */
#include "kelplugin/editor/play.hpp"
#include "kelplugin/editor/title_bar.hpp"

#include "kelplugin/editor/window.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelplugin::editor {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;
namespace theme = kelvane_ui::theme;
using kelvane_ui::theme::Role;
using rovivev::patch::VoiceMode;

namespace play {

// Puts all voice settings on one scale that can be stepped through: 0 is mono, 1 is legato, and 2
// to 32 are that many voices. A patch without a mode counts as mono.
std::size_t voice_index(const rovivev::patch::Patch& patch) {
    const VoiceMode mode = patch.voice_mode.value_or(VoiceMode::mono);
    if (mode == VoiceMode::mono)
        return 0;
    if (mode == VoiceMode::legato)
        return 1;
    return std::clamp<std::size_t>(patch.voices.value_or(2), 2, 32);
}

// The way back from voice_index. Mono and legato carry the stored voice count along, or 2 if there
// is none, so choosing them does not overwrite it with 1.
patch::Action::VoiceSettings voice_entry(std::size_t index, const rovivev::patch::Patch& patch) {
    if (index >= 2)
        return {VoiceMode::poly, static_cast<std::uint8_t>(std::min<std::size_t>(index, 32))};
    return {index == 0 ? VoiceMode::mono : VoiceMode::legato, patch.voices.value_or(2)};
}

std::string variations_text(std::size_t count) {
    return count == 1 ? "1 variation" : std::to_string(count) + " variations";
}

} // namespace play

namespace {

constexpr float pi = std::numbers::pi_v<float>;
// Angles grow clockwise on screen, where y points down. The arc starts at the lower left, and half
// of the sweep lands on 3π/2, straight up.
constexpr float arc_start = 3 * pi / 4;
constexpr float arc_sweep = 3 * pi / 2;

// Holds references and the frame's time, so it must not outlive the play_view call that fills it.
struct Frame {
    gui::Ui& ui;
    KelParams& params;
    Shared& shared;
    host::Gestures& gestures;
    Window& window;
    const PatchInfo& info;
    double now;
};

// The engine switches through the kit's switch widget.
struct Switch final : widgets::ToggleParam {
    const ParamDesc& desc;
    const KelParams& params;
    Switch(const ParamDesc& d, const KelParams& p) : desc(d), params(p) {}
    std::uint32_t id() const override { return desc.id; }
    std::string_view name() const override { return desc.name; }
    // A parameter that cannot be read shows as off.
    double normalized() const override { return params.get_normalized(desc.id).value_or(0); }
};
// Passes the widget's gestures on to the host's, which it borrows and does not own.
struct SwitchGestures final : widgets::ToggleGestures {
    host::Gestures& g;
    explicit SwitchGestures(host::Gestures& gestures) : g(gestures) {}
    void begin(std::uint32_t id) override { g.begin(id); }
    void set(std::uint32_t id, double v) override { g.set(id, v); }
    void end(std::uint32_t id) override { g.end(id); }
};

void apply(Frame& f, patch::Action action) {
    f.window.patch_view.apply(std::move(action), f.shared, f.now);
}

// One macro knob; a menu choice lands in `chosen`.
void macro_knob(Frame& f, std::uint8_t k, gui::Rect cell, std::optional<play::MenuResult>& chosen) {
    gui::Ui& ui = f.ui;
    // Relies on the macro parameters standing in a row from p_macro1.
    const std::size_t index = p_macro1 + k;
    const ParamDesc& desc = param_descs()[index];
    const float cx = cell.center().x;
    const float top = cell.top();
    // Only this 50 by 50 square takes the mouse; the value and name below it lie outside.
    const gui::Rect square{{cx - 25, top}, {cx + 25, top + 50}};
    const gui::Id id = gui::Id("kelvane-knob").with(desc.name);
    const gui::Response r = ui.interact(square, id, gui::Sense::click_and_drag());
    // Everything from here on works on the normalized 0 to 1 scale, whatever the parameter's plain
    // range.
    const float v = static_cast<float>(desc.normalize(f.params.plain(index)));
    const float d = static_cast<float>(desc.normalize(desc.def));
    const auto& input = ui.input();

    // Kept apart from dragged because a reset or a wheel step is a whole gesture in one frame,
    // while a drag spans many.
    std::optional<float> reset_or_wheel;
    if ((r.clicked && (r.double_clicked || input.modifiers.ctrl)) || r.secondary_clicked)
        reset_or_wheel = d;
    std::optional<float> dragged;
    // The drag builds on its own stored value, so it does not depend on how soon the host's value
    // comes back.
    if (r.drag_started)
        ui.ctx().memory().insert_temp(id, v);
    if (r.dragged) {
        // The full range takes 220 points of travel, or 1400 with Shift. Moving up lowers y, so 22
        // points up from 0.5 gives 0.6.
        const float s = input.modifiers.shift ? 1400.0f : 220.0f;
        const float stored = ui.ctx().memory().get_temp<float>(id).value_or(v);
        dragged = std::clamp(stored - r.drag_delta.y / s, 0.0f, 1.0f);
        ui.ctx().memory().insert_temp(id, *dragged);
    }
    if (r.hovered || r.dragged)
        ui.ctx().set_cursor(gui::CursorIcon::resize_vertical);
    const float wheel = widgets::wheel(input).y;
    // One step per frame in the wheel's direction, whatever the distance it reports: 0.02, or
    // 0.004 with Shift. It is ignored during a drag, so it cannot open a second gesture inside the
    // first.
    if (r.hovered && !r.dragged && wheel != 0) {
        const float step = input.modifiers.shift ? 0.004f : 0.02f;
        reset_or_wheel = std::clamp(v + (wheel > 0 ? step : -step), 0.0f, 1.0f);
    }

    // The begin goes out before the first set, and the end after the last, so the host sees the
    // whole drag as one gesture.
    if (r.drag_started)
        f.gestures.begin(desc.id);
    if (dragged)
        f.gestures.set(desc.id, std::clamp(*dragged, 0.0f, 1.0f));
    if (reset_or_wheel) {
        f.gestures.begin(desc.id);
        f.gestures.set(desc.id, std::clamp(*reset_or_wheel, 0.0f, 1.0f));
        f.gestures.end(desc.id);
    }
    if (r.drag_stopped)
        f.gestures.end(desc.id);
    // Draws the value just set instead of the one read at the top, so the knob does not trail the
    // mouse by a frame.
    const float shown = dragged ? *dragged : reset_or_wheel.value_or(v);

    // A macro the patch does not use still turns, but in faint colours and without the accent arc.
    const bool used = f.info.used[k];
    const gui::Painter p = ui.painter();
    const gui::Vec2 c{cx, top + 25};
    p.circle_filled(c, 19, theme::color(Role::knob_well));
    widgets::arc(p, theme::color(Role::ring), c, 21, arc_start, arc_start + arc_sweep);
    // At practically zero the accent arc would have no length, so it is left out.
    if (used && shown > 0.0001f)
        widgets::arc(p, theme::color(Role::accent), c, 21, arc_start,
                     arc_start + shown * arc_sweep);
    const float angle = arc_start + shown * arc_sweep;
    const gui::Vec2 dir{std::cos(angle), std::sin(angle)};
    p.line_segment(c + dir * 13.8f, c + dir * 19.4f,
                   {2, theme::color(used ? Role::accent : Role::faint)});
    p.text({cx, top + 62}, gui::Align2::center_center(), host::text(desc, true, shown),
           gui::FontId::proportional(11), theme::color(used ? Role::value : Role::faint));
    const gui::FontId name_font = gui::FontId::proportional(10);
    p.text({cx, top + 78}, gui::Align2::center_center(),
           widgets::fit(ui, f.info.macro_names[k], name_font, widgets::knob_cell().x), name_font,
           theme::color(used ? Role::label : Role::faint));
    play::macro_learning_ring(ui, cell, k);

    // The menu reads the patch view's own patch, which is why its choice is only noted in chosen
    // and applied once all knobs are drawn.
    r.context_menu([&](gui::Ui& menu) {
        play::macro_menu(menu, k, f.info.macro_names[k], f.window.patch_view.patch,
                         f.params.plain(p_variation), chosen);
    });
}

struct ApplyResult {
    Frame& f;
    // Must run before the variation parameter moves, since the menu's variation is worked out from
    // it again here.
    void operator()(patch::Action& action) {
        auto& view = f.window.patch_view;
        // A range is set in the variation the menu showed.
        if (std::holds_alternative<patch::Action::MorphRange>(action.kind) && view.patch)
            view.shown_variation = play::menu_variation(f.params.plain(p_variation), *view.patch);
        apply(f, std::move(action));
    }
    void operator()(play::SetRanges& r) {
        // Changes view state only. The toolbar picks up macro_being_set for its button and prompt.
        f.window.patch_view.macro_being_set = r.macro;
        f.window.show_patch = true;
    }
};

void macros(Frame& f, gui::Rect rect, std::size_t columns) {
    const gui::Rect inner = widgets::section(f.ui, rect, "Macros");
    if (auto prompt = f.window.patch_view.learning_text()) {
        const gui::FontId font = gui::FontId::proportional(10);
        const float x = rect.left() + 90;
        f.ui.painter().text({x, inner.top() - 12}, gui::Align2::left_center(),
                            widgets::fit(f.ui, *prompt, font, rect.right() - x - 12), font,
                            theme::color(Role::accent));
    }
    // Zero columns would divide by zero below.
    columns = std::max<std::size_t>(columns, 1);
    const std::size_t rows = macro_count / columns;
    const gui::Vec2 cell = widgets::knob_cell();
    // Shares the free room equally between the cells and both edges: 100 free with 4 columns gives
    // five gaps of 20. Too little room gives 0, so cells do not overlap through a negative gap,
    // and NaN gives 0 as well.
    const auto gap = [](float free, std::size_t n) {
        const float g = free / static_cast<float>(n + 1);
        return std::isnan(g) ? 0.0f : std::max(0.0f, g);
    };
    const float gx = gap(inner.width() - static_cast<float>(columns) * cell.x, columns);
    const float gy = gap(inner.height() - static_cast<float>(rows) * cell.y, rows);
    std::optional<play::MenuResult> chosen;
    for (std::uint8_t k = 0; k < macro_count; ++k) {
        const float col = static_cast<float>(k % columns);
        const float row = static_cast<float>(k / columns);
        const gui::Vec2 at{inner.left() + gx + col * (cell.x + gx),
                           inner.top() + gy + row * (cell.y + gy)};
        macro_knob(f, k, gui::Rect::from_min_size(at, cell), chosen);
    }
    // Applied after the loop because an action may change the patch that the remaining knobs and
    // menus read.
    if (chosen)
        std::visit(ApplyResult{f}, *chosen);
}

void variations(Frame& f, gui::Rect rect) {
    const gui::Rect inner = widgets::section(f.ui, rect, "Variation");
    const std::size_t count = std::clamp<std::size_t>(f.info.variations, 1, 8);
    // Counted from 1 like n in the loop, unlike the indices used in actions.
    const long current = std::lround(f.params.plain(p_variation));
    // Four boxes of 34 with three gaps of 6 are 154 wide, so the row starts 77 left of the centre.
    // The steps of 40 below are that box plus its gap.
    const float left = inner.center().x - (4 * 34 + 3 * 6) / 2.0f;
    const float top = inner.top() + 12;
    const ParamDesc& desc = param_descs()[p_variation];
    std::optional<std::pair<std::uint64_t, std::uint64_t>> copy;
    const gui::Painter p = f.ui.painter();
    for (std::uint64_t n = 1; n <= 8; ++n) {
        const float col = static_cast<float>((n - 1) % 4);
        const float row = static_cast<float>((n - 1) / 4);
        const gui::Rect b = gui::Rect::from_min_size({left + col * 40, top + row * 34}, {34, 28});
        const bool enabled = n <= count;
        // Boxes past the count only sense hovering, so they cannot be clicked.
        const gui::Response r =
            f.ui.interact(b, gui::Id("variation").with(n),
                          enabled ? gui::Sense::click_only() : gui::Sense::hover());
        // The host gets the one-based number itself, not a normalized value.
        if (enabled && r.clicked)
            host::gesture(f.gestures, desc.id, static_cast<double>(n));
        if (enabled)
            r.context_menu([&](gui::Ui& menu) {
                menu.label("Variation " + std::to_string(n), theme::color(Role::label), 13);
                menu.submenu("Copy to", [&](gui::Ui& sub) {
                    // All eight are offered as destinations, also those past the count. The pair
                    // is turned to zero-based here: copying 1 to 3 stores 0 and 2.
                    for (std::uint64_t m = 1; m <= 8; ++m)
                        if (m != n && sub.menu_button("Variation " + std::to_string(m)).clicked)
                            copy = std::pair(n - 1, m - 1);
                });
            });
        const bool is_current = static_cast<long>(n) == current;
        kelvane_ui::Color32 fill = theme::color(Role::button);
        kelvane_ui::Color32 outline = theme::color(Role::button_border);
        Role number = enabled ? Role::text_button : Role::faint;
        if (is_current) {
            fill = theme::color(Role::selected);
            outline = theme::accent_alpha(85);
            number = Role::accent;
        } else if (enabled && r.hovered) {
            fill = theme::color(Role::button_hover);
            outline = theme::color(Role::button_hover_border);
        }
        p.rect(b, 4, fill, {1, outline});
        p.text(b.center(), gui::Align2::center_center(), std::to_string(n),
               gui::FontId::proportional(widgets::button_text()), theme::color(number));
    }
    p.text({inner.center().x, top + 80}, gui::Align2::center_center(), play::variations_text(count),
           gui::FontId::proportional(9), theme::color(Role::faint));
    // The view follows the shared state first, so the copy works on what that left in the view.
    if (copy) {
        f.window.patch_view.follow(f.shared);
        apply(f, patch::Action::CopyVariation{copy->first, copy->second});
    }
}

void voices(Frame& f, gui::Rect rect) {
    const gui::Rect inner = widgets::section(f.ui, rect, "Voices");
    // A reference to the view's optional, not a copy, so it is read before follow runs at the end.
    const auto& patch = f.window.patch_view.patch;
    if (!patch)
        return;
    const gui::Rect box{{inner.left() + 8, inner.top() + 4}, {inner.left() + 80, inner.top() + 34}};
    const gui::Response r = f.ui.interact(box, gui::Id("voices"), gui::Sense::click_only());
    r.on_hover_text("How the patch plays: Mono, Legato or 2 to 32 voices. Kept with the patch.");
    const auto pointer = f.ui.input().pointer.pos;
    int step = 0;
    // The left half steps down and the right half up. A wheel turn in the same frame replaces the
    // click's step.
    if (r.clicked && pointer)
        step = pointer->x < box.center().x ? -1 : 1;
    if (const float wheel = widgets::wheel(f.ui.input()).y; r.hovered && wheel != 0)
        step = wheel > 0 ? 1 : -1;
    const std::size_t index = play::voice_index(*patch);
    // Signed arithmetic lets 0 - 1 clamp to 0 instead of wrapping. From legato, one step up gives
    // 2, which is two voices; at 32 a further step changes nothing and sends no action.
    const std::size_t next =
        static_cast<std::size_t>(std::clamp<long>(static_cast<long>(index) + step, 0, 32));

    const gui::Painter p = f.ui.painter();
    p.rect(box, 4, theme::color(Role::well), {1, theme::color(Role::list_border)});
    const gui::FontId font = gui::FontId::proportional(13);
    // Splits at the same point as the click, so the bright arrow is the one a click would use.
    const bool left_half = r.hovered && pointer && pointer->x < box.center().x;
    const bool right_half = r.hovered && pointer && pointer->x >= box.center().x;
    p.text({box.left() + 9, box.center().y}, gui::Align2::center_center(), "‹", font,
           theme::color(left_half ? Role::text : Role::faint));
    p.text({box.right() - 9, box.center().y}, gui::Align2::center_center(), "›", font,
           theme::color(right_half ? Role::text : Role::faint));
    const VoiceMode mode = patch->voice_mode.value_or(VoiceMode::mono);
    const std::string value = mode == VoiceMode::mono ? "Mono"
                              : mode == VoiceMode::legato
                                  ? "Legato"
                                  : std::to_string(patch->voices.value_or(2));
    p.text(box.center(), gui::Align2::center_center(), value, font, theme::color(Role::accent));
    const char* under = mode == VoiceMode::mono     ? "One voice"
                        : mode == VoiceMode::legato ? "One voice, legato"
                                                    : "Voices, poly";
    p.text({box.center().x, box.bottom() + 10}, gui::Align2::center_center(), under,
           gui::FontId::proportional(10), theme::color(Role::label));

    // The box above was drawn with the old setting; the new one shows from the next frame. The
    // patch is tested again because follow runs in between, and voice_entry must read the count
    // from the patch the action will apply to.
    if (next != index) {
        f.window.patch_view.follow(f.shared);
        if (f.window.patch_view.patch)
            apply(f, play::voice_entry(next, *f.window.patch_view.patch));
    }
}

void engine(Frame& f, gui::Rect rect) {
    const gui::Rect inner = widgets::section(f.ui, rect, "Engine");
    struct Row {
        std::size_t param;
        const char* label;
    };
    const Row rows[] = {{p_mpe, "MPE"},
                        {p_engine_96k, "96 kHz"},
                        {p_separate, "Split outs"},
                        {p_several_cores, "Multicore"}};
    SwitchGestures gestures(f.gestures);
    float top = inner.top() + 6;
    for (const Row& row : rows) {
        // Built anew for each row and used only during the toggle call, since it just refers to
        // the description and the parameters.
        const Switch param(param_descs()[row.param], f.params);
        widgets::toggle(f.ui, gui::Rect::from_min_size({inner.center().x - 52, top}, {104, 26}),
                        param, gestures, row.label);
        // A switch is 26 high, so this step leaves gaps of 8.
        top += 34;
    }
}

} // namespace

// The order of rects is fixed: macros, variations, voices, engine. They run one after another on
// the same window, so a patch action from an earlier section is already in place when a later one
// reads the view.
void play_view(gui::Ui& ui, const std::array<gui::Rect, 4>& rects, std::size_t columns,
               KelParams& params, Shared& shared, host::Gestures& gestures, Window& window,
               const PatchInfo& info, double now) {
    Frame f{ui, params, shared, gestures, window, info, now};
    macros(f, rects[0], columns);
    variations(f, rects[1]);
    voices(f, rects[2]);
    engine(f, rects[3]);
}

} // namespace kelplugin::editor
