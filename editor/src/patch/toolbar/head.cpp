// The toolbar row of the patch card: undo and redo, cables, the variation
// boxes, the macro popup, the prompt, the area switches, fit and zoom, and
// the status message.

#include "kelplugin/editor/patch/toolbar.hpp"
#include "kelplugin/editor/patch/view.hpp"

#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace kelplugin::editor::patch {

namespace {

using kelvane_ui::theme::color;
using kelvane_ui::theme::Role;

constexpr float status_seconds = 4.0;

gui::FontId text_font() {
    return gui::FontId::proportional(10);
}

// Every control sits in the same 22-high band, 6 below the card's top, so callers choose only the
// left edge and the width.
gui::Rect box(float left, float top, float width) {
    return {{left, top + 6}, {left + width, top + 28}};
}

// The box for zero-based variation k, labelled k + 1. Boxes at or past usable are still drawn, but
// faint, and they neither switch nor open a menu.
void variation_box(gui::Ui& ui, PatchView& view, gui::Rect r, std::uint64_t k, std::uint64_t shown,
                   std::uint64_t usable, std::vector<Action>& actions) {
    const gui::Response response =
        ui.interact(r, gui::Id("patch-variation").with(k), gui::Sense::click_only());
    const bool live = k < usable;
    // Switching is not an entry in actions: the index waits in pending_variation until
    // show_patch_view hands it out as a request and clears it. Clicking the box already shown asks
    // for nothing.
    if (response.clicked && live && k != shown)
        view.pending_variation = k;
    if (live)
        response.context_menu([&](gui::Ui& menu) { variation_menu(menu, k, actions); });
    kelvane_ui::Color32 fill = color(Role::button);
    kelvane_ui::Color32 border = color(Role::button_border);
    kelvane_ui::Color32 number = color(live ? Role::text_button : Role::faint);
    // The shown box takes its accent colours even when it is not live, and hovering does not
    // change them.
    if (k == shown) {
        fill = color(Role::selected);
        border = kelvane_ui::theme::accent_alpha(85);
        number = color(Role::accent);
    } else if (live && response.hovered) {
        fill = color(Role::button_hover);
        border = color(Role::button_hover_border);
    }
    const gui::Painter p = ui.painter();
    p.rect_filled(r, 4, fill);
    p.rect_stroke(r, 4, {1, border});
    p.text(r.center(), gui::Align2::center_center(), std::to_string(k + 1), text_font(), number);
}

// zoom × 100 without decimals, then " %".
std::string percent_label(float percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f %%", static_cast<double>(percent));
    return text;
}

} // namespace

// The left group runs rightwards from x0 and the right group leftwards from x1, each rect placed
// from its neighbour, so moving one shifts those chained after it. With x0 = 0, undo starts at 84,
// redo at 118 and cables at 160.
ToolbarRects toolbar_rects(float x0, float y0, float x1, float variation_label) {
    ToolbarRects t;
    t.undo = box(x0 + 84, y0, 30);
    t.redo = box(x0 + 118, y0, 30);
    t.cables = box(t.redo.right() + 12, y0, 64);
    // variation_label is the measured width of the word, so the boxes move with the font. With x0
    // = 0 and a width of 42, label_right is 280 and the first box starts at 286.
    const float label_right = t.cables.right() + 14 + variation_label;
    // A step of 25 for boxes 22 wide leaves gaps of 3.
    for (std::size_t k = 0; k < t.variations.size(); ++k)
        t.variations[k] = box(label_right + 6 + 25 * static_cast<float>(k), y0, 22);
    t.macro = box(t.variations[7].right() + 15, y0, 108);
    t.prompt_left = t.macro.right() + 10;
    // The 330 stands for the right group, whose leftmost control, zoom_out, starts at x1 - 316.
    // With x1 = 1200 and prompt_left = 616 the prompt gets 254. Widening the right group means
    // raising this number too.
    t.prompt_width = std::max(x1 - 330 - t.prompt_left, 40.0f);
    t.fx = box(x1 - 76, y0, 64);
    t.voice = box(t.fx.left() - 70, y0, 64);
    t.fit = box(t.voice.left() - 58, y0, 40);
    t.zoom_in = box(t.fit.left() - 28, y0, 24);
    t.zoom_label = box(t.zoom_in.left() - 56, y0, 52);
    t.zoom_out = box(t.zoom_label.left() - 28, y0, 24);
    // The status message has the prompt's room, clear of every control.
    t.status_left = t.prompt_left;
    // Measured from zoom_out itself, so it follows the right group without a constant. In the same
    // example it is 1200 - 316 - 8 - 616 = 260, and on a narrow card it falls to 0 but not below.
    t.status_width = std::max(t.zoom_out.left() - 8 - t.status_left, 0.0f);
    return t;
}

// Draws each control and answers its click in the same pass. Edits to the patch are queued in
// actions for the caller, while view state such as zoom, areas and cables changes at once, so
// controls further down already see it.
void PatchView::head(gui::Ui& ui, gui::Rect card, std::uint64_t shown,
                     std::vector<Action>& actions) {
    gui::Context& ctx = ui.ctx();
    const float x0 = card.left();
    const float y0 = card.top();
    const float cy = y0 + 17;
    const std::string_view variation_text = "Variation";
    const ToolbarRects t =
        toolbar_rects(x0, y0, card.right(), ctx.text_size(variation_text, text_font()).x);
    const gui::Painter p = ui.painter();

    // Undo and redo.
    for (std::uint64_t n = 0; n < 2; ++n) {
        // Both buttons share the id text "patch-undo", and n keeps them apart.
        const gui::Rect r = n == 0 ? t.undo : t.redo;
        const gui::Response b = kelvane_ui::widgets::button(ui, r, "patch-undo", n);
        undo_arrow(p, r, color(b.hovered ? Role::text : Role::text_button), n == 1);
        b.on_hover_text(n == 0 ? std::string("Undo (Ctrl+Z)") : std::string("Redo (Ctrl+Y)"));
        if (b.clicked)
            actions.push_back(n == 0 ? Action(Action::Undo{}) : Action(Action::Redo{}));
    }

    if (kelvane_ui::widgets::button(ui, t.cables, "Cables", 0, show_cables, gui::Id("patch-cables"))
            .clicked)
        show_cables = !show_cables;

    // Without a patch, or with one that holds no variations, the first box still works; a patch
    // with 12 would use just the 8 boxes there are.
    std::uint64_t usable = 1;
    if (patch)
        usable = std::clamp<std::uint64_t>(patch->variations.size(), 1, 8);
    p.text({t.cables.right() + 14, cy}, gui::Align2::left_center(), variation_text, text_font(),
           color(Role::label));
    for (std::uint64_t k = 0; k < 8; ++k)
        variation_box(ui, *this, t.variations[k], k, shown, usable, actions);

    // The macro button and its popup.
    std::optional<std::array<std::string, macro_count>> names;
    if (patch)
        names = kelplugin::macro_names(*patch);
    // A copy taken before the popup runs, so the button's text, its lit state and the popup all go
    // by the same macro in this frame.
    const std::optional<std::uint8_t> setting = macro_being_set;
    const std::string macro_text = setting ? macro_label(*setting, names) : std::string("Macros");
    const gui::Response macro = kelvane_ui::widgets::button(
        ui, t.macro, macro_text, 0, setting.has_value(), gui::Id("patch-macro"));
    macro.on_hover_text("Set a macro's ranges: pick it, then turn the knobs it should move (a "
                        "double-click takes a knob off)");
    // Filled in by the popup and applied after it. The touched flag is needed because an empty
    // macro is itself a choice: it means stop setting.
    MacroPick pick;
    macro.popup_below(gui::Id("patch-macro-popup"), macro.clicked,
                      std::max(t.macro.width(), macro_list_width), [&](gui::Ui& popup) {
                          macro_list(popup, setting.has_value(), pick, macro_being_set, names);
                      });
    if (pick.touched)
        macro_being_set = pick.macro;

    // The prompt, unless the status message has its room.
    const bool status_shown =
        status && (!status->time || ui.input().time - *status->time < status_seconds);
    // MIDI learn comes before macro setting when both are active. The macro case reads
    // macro_being_set after the pick, so a new choice shows its prompt in this same frame.
    std::optional<std::string> prompt = learning_text();
    if (!prompt && macro_being_set)
        prompt = "Turn knobs to set " + macro_label(*macro_being_set, names) +
                 "'s ranges \u00b7 Esc: done";
    if (prompt && !status_shown)
        p.text({t.prompt_left, cy}, gui::Align2::left_center(),
               kelvane_ui::widgets::fit(ui, *prompt, text_font(), t.prompt_width), text_font(),
               color(Role::accent));

    // The area switches: at least one area always stays shown.
    for (const Area area : {Area::fx, Area::voice}) {
        const bool fx = area == Area::fx;
        bool& shown_flag = fx ? fx_shown : voice_shown;
        // Read afresh on each pass, so Voice already sees what a click on FX changed.
        const bool other = fx ? voice_shown : fx_shown;
        const std::string_view name = fx ? "FX" : "Voice";
        const gui::Response b =
            kelvane_ui::widgets::button(ui, fx ? t.fx : t.voice, "patch-area", name, 0, shown_flag);
        b.on_hover_text(std::string(shown_flag ? "Hide" : "Show") + " the " + std::string(name) +
                        " area");
        if (!b.clicked)
            continue;
        if (shown_flag) {
            // When this is the last area shown, the click has no effect and the layout is not
            // reported as changed.
            if (other) {
                shown_flag = false;
                layout_changed = true;
            }
        } else {
            // An area that comes back becomes the current one and starts at its scroll origin. In
            // scroll, index 0 is Voice and index 1 is FX.
            shown_flag = true;
            layout_changed = true;
            current_area = area;
            scroll[fx ? 1 : 0] = {0, 0};
        }
    }

    // Only leaves a request, the same one show_patch_view makes when the saved layout asks for a
    // fit.
    if (kelvane_ui::widgets::button(ui, t.fit, "Fit", 0, false, gui::Id("zoom-fit")).clicked)
        fit = Fit::asked;
    // In and out use the same factor, so one step each way returns to the start: 1.0, 1.25, 1.0.
    // Limits are left to zoom_to, and near them a step can be shorter.
    if (kelvane_ui::widgets::button(ui, t.zoom_in, "+", 0, false, gui::Id("zoom-in")).clicked)
        zoom_to(zoom * 1.25f);
    // Taken after the zoom-in button, so a click there shows in the label at once.
    const float percent = zoom * 100.0f;
    if (kelvane_ui::widgets::button(ui, t.zoom_label, percent_label(percent), 0, false,
                                    gui::Id("zoom-100"))
            .clicked)
        zoom_to(1.0f);
    if (kelvane_ui::widgets::button(ui, t.zoom_out, "\u2212", 0, false, gui::Id("zoom-out"))
            .clicked)
        zoom_to(zoom / 1.25f);

    // The status message, for four seconds from the first frame that shows it.
    if (status) {
        const double now = ui.input().time;
        // The clock starts here and not where the message is set, so a message that waits before
        // it is drawn still gets its full time.
        if (!status->time)
            status->time = now;
        const double age = now - *status->time;
        if (age < status_seconds) {
            // Held to its room, also where the room is too narrow for an ellipsis.
            const gui::Rect room{{t.status_left, y0 + 6},
                                 {t.status_left + t.status_width, y0 + 28}};
            ui.child(room).painter().text(
                {t.status_left, cy}, gui::Align2::left_center(),
                kelvane_ui::widgets::fit(ui, status->text, text_font(), t.status_width),
                text_font(), color(Role::warning));
            // Asks for a frame at the moment the message runs out: at age 1.5 that is 2.5 seconds
            // ahead. Without it, an idle window could keep the old message on screen.
            ctx.request_repaint_after(std::chrono::duration<double>(status_seconds - age));
        } else {
            status.reset();
        }
    }
}

} // namespace kelplugin::editor::patch
