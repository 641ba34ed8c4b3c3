/*
 * Shows the tempo and turns clicks, drags and the wheel into changes of it. In a host with sync
 * on, the box only displays the tempo found in Shared and offers its menu; otherwise it edits the
 * tempo parameter between 30 and 300. Single steps go through step_to as one complete gesture,
 * while a drag opens its gesture in its first frame and closes it on release. Between frames the
 * drag lives in the UI's memory under drag_key, since the function keeps nothing itself. A dot
 * beside the text lights up at the start of each beat while the clock runs.
 */
#include "kelplugin/editor/animate.hpp"
#include "kelplugin/editor/bar.hpp"
#include "kelplugin/editor/values.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <cmath>

namespace kelplugin::editor {

using kelvane_ui::theme::Role;
namespace theme = kelvane_ui::theme;

namespace {

constexpr int slowest = 30;
constexpr int fastest = 300;

// Kept while a drag of the box lasts.
struct TempoDrag {
    int start = 0;
    float distance = 0;
};
const gui::Id drag_key("kelvane-tempo-drag");

// Clamps before the cast, because converting a double outside int's range is undefined.
int clamped(double bpm) {
    return static_cast<int>(std::clamp(bpm, double(slowest), double(fastest)));
}

void switch_row(host::Gestures& gestures, gui::Ui& menu, const ParamDesc& desc,
                const KelParams& params, std::string_view label) {
    // A switch counts as on above 0.5, and choosing the row writes the opposite. The id must
    // belong to a known parameter, as the index is used unchecked.
    const bool on = params.plain(*param_index(desc.id)) > 0.5;
    if (menu.menu_choice(gui::Id("tempo-switch").with(desc.id), label, on, false).clicked) {
        gestures.begin(desc.id);
        gestures.set(desc.id, on ? 0.0 : 1.0);
        gestures.end(desc.id);
    }
}

// begin, set when the target differs, end.
void step_to(host::Gestures& gestures, const ParamDesc& desc, int value, int target) {
    gestures.begin(desc.id);
    // At the end of the range a step is clamped back to the same value, so a step up from 300 sets
    // nothing.
    if (target != value)
        gestures.set(desc.id, desc.normalize(target));
    gestures.end(desc.id);
}

} // namespace

// Drops the decimal when the tempo is less than 0.05 above a whole number: 120.02 shows none,
// 120.5 shows one. 119.97 also shows one, because it is compared with 119.
std::string synced_tempo_text(float tempo) {
    const int decimals = std::abs(tempo - std::trunc(tempo)) < 0.05f ? 0 : 1;
    return values::C(tempo).fixed(decimals) + " BPM";
}

// Three units of movement make one BPM: from 120, a distance of 10 gives 3.33, rounded to 3, so
// 123.
int tempo_after_drag(int start, float distance) {
    return clamped(start + std::round(distance / 3.0f));
}

void tempo_box(gui::Ui& ui, gui::Rect rect, KelParams& params, host::Gestures& gestures,
               Shared& shared, bool in_host) {
    const gui::Painter p = ui.painter();
    p.rect(rect, 4, theme::color(Role::well), {1, theme::color(Role::list_border)});
    // Relaxed loads are enough for display: each value is whole by itself, but the three may come
    // from slightly different moments.
    const float tempo = shared.tempo.load(std::memory_order_relaxed);
    const double beats = shared.clock_beats.load(std::memory_order_relaxed);
    const bool running = shared.clock_running.load(std::memory_order_relaxed);
    const bool synced = in_host && params.on(p_sync);
    if (running)
        animate(ui.ctx());

    const auto descs = param_descs();
    const gui::Response r = ui.interact(
        rect, gui::Id("tempo"), synced ? gui::Sense::click_only() : gui::Sense::click_and_drag());
    r.context_menu([&](gui::Ui& menu) {
        if (in_host)
            switch_row(gestures, menu, descs[p_sync], params, "Sync to DAW");
        switch_row(gestures, menu, descs[p_all_clocks], params, "All clocks on master");
    });

    const gui::Vec2 c = rect.center();
    const gui::FontId font = gui::FontId::proportional(12);
    std::string text;
    Role role = Role::accent;
    if (synced) {
        text = synced_tempo_text(tempo);
        role = Role::accent_soft;
        r.on_hover_text("The DAW's tempo (right-click: turn Sync to DAW off to set one here)");
    } else {
        const ParamDesc& desc = descs[p_tempo];
        const int v = static_cast<int>(std::lround(params.plain(p_tempo)));
        const auto& pointer = ui.input().pointer;
        // Tested before the single click, as a double click sets both flags and would otherwise
        // only step the tempo.
        if (r.clicked && r.double_clicked) {
            step_to(gestures, desc, v, clamped(desc.def));
        } else if (r.clicked && pointer.pos) {
            step_to(gestures, desc, v, clamped(pointer.pos->x >= c.x ? v + 1 : v - 1));
        } else if (r.dragged) {
            // The movement that made the press a drag counts too.
            if (r.drag_started) {
                gestures.begin(desc.id);
                ui.ctx().memory().insert_temp(drag_key, TempoDrag{v, 0});
            }
            // Should the stored drag be missing, the drag goes on from the present value with no
            // distance.
            TempoDrag drag =
                ui.ctx().memory().get_temp<TempoDrag>(drag_key).value_or(TempoDrag{v, 0});
            // Right and up both raise the tempo, as y grows downwards: 10 right and 5 up add 15,
            // which is 5 BPM. The target comes from the start and the whole distance, so slow
            // movements aren't lost to rounding.
            drag.distance += r.drag_delta.x - r.drag_delta.y;
            ui.ctx().memory().insert_temp(drag_key, drag);
            const int target = tempo_after_drag(drag.start, drag.distance);
            if (target != v)
                gestures.set(desc.id, desc.normalize(target));
        }
        // Stands outside the chain above, so the gesture is closed whichever branch ran in the
        // frame of the release.
        if (r.drag_stopped)
            gestures.end(desc.id);
        // Only the direction counts: a frame with wheel movement steps by one, however far it
        // turned.
        const float wheel = kelvane_ui::widgets::wheel(ui.input()).y;
        if (r.hovered && wheel != 0)
            step_to(gestures, desc, v, clamped(wheel > 0 ? v + 1 : v - 1));

        const gui::FontId arrows = gui::FontId::proportional(13);
        const bool right = pointer.pos && pointer.pos->x >= c.x;
        const Role back = r.hovered && !right ? Role::text : Role::faint;
        const Role next = r.hovered && right ? Role::text : Role::faint;
        p.text({rect.left() + 9, c.y}, gui::Align2::center_center(), "‹", arrows,
               theme::color(back));
        p.text({rect.right() - 9, c.y}, gui::Align2::center_center(), "›", arrows,
               theme::color(next));
        text = std::to_string(std::lround(params.plain(p_tempo))) + " BPM";
        r.on_hover_text("The master clock's tempo: ‹ › or the wheel step it, drag to sweep it; "
                        "right-click for its switches");
    }
    const gui::Rect shown =
        p.text({c.x + 4, c.y}, gui::Align2::center_center(), text, font, theme::color(role));
    // Only the fraction of the beat matters: 12.1 lights the dot, 12.5 doesn't. At 120 BPM it is
    // lit for 0.1 of each 0.5 seconds.
    double beat = beats - std::floor(beats);
    const bool lit = running && beat < 0.2;
    p.circle_filled({shown.left() - 7, shown.center().y}, 2.5f,
                    theme::color(lit ? Role::accent : Role::ring));
}

} // namespace kelplugin::editor
