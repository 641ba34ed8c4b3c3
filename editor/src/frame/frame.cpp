/*
 * Runs one frame of the editor: keys and finished work first, then the layout, the views and
 * panels, and at the end the message box and open cards. The bottom panels are placed upward from
 * the lower edge, and the patch view gets what they leave. Heights live in the settings, where the
 * grips change them and save when a drag ends. The same PatchInfo copy serves the whole frame, so
 * its parts agree even if a patch is loaded midway.
 */
#include "kelplugin/editor/frame.hpp"

#include "frame/steps.hpp"
#include "kelplugin/editor/title_bar.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"
#include "rovivev/lights.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelplugin::editor {

namespace gui = kelvane_ui::gui;
using kelvane_ui::theme::Role;

namespace {

constexpr float margin = 12;
constexpr float bar = 42;
constexpr float keyboard_min = 110;
constexpr float notes_min = 52;

// What the frame shows of the playing patch: its record, whose warnings
// gain a note for each of its modules that stopped while it played and stays
// so, until the engine is built again.
PatchInfo copy_info(Shared& shared) {
    PatchInfo info;
    {
        // The lock is held just for the copy; the lights' notes are added to the copy afterwards,
        // so the shared record never collects them twice.
        std::lock_guard guard(shared.info.lock);
        info = shared.info.value;
    }
    if (const auto lights = shared.lights()) {
        std::vector<std::string> stops = lights->stop_notes();
        info.warnings.insert(info.warnings.end(), std::make_move_iterator(stops.begin()),
                             std::make_move_iterator(stops.end()));
    }
    return info;
}

// The grip above a bottom panel: dragging changes the panel's height.
void grip(gui::Ui& ui, float left, float width, float top, bool keyboard, float& height,
          float minimum, float maximum, Window& window) {
    const gui::Rect r{{left, top}, {left + width, top + margin}};
    // The id differs for the two grips, so a drag stays with the panel it began on.
    const gui::Response resp = ui.interact(r, gui::Id("kelvane-grip").with(keyboard ? 1u : 0u),
                                           gui::Sense::click_and_drag());
    if (resp.hovered || resp.dragged || resp.pressed)
        ui.ctx().set_cursor(gui::CursorIcon::resize_vertical);
    const Role role = resp.dragged || resp.pressed ? Role::accent
                      : resp.hovered               ? Role::secondary
                                                   : Role::ring;
    const gui::Vec2 c = r.center();
    ui.painter().line_segment({c.x - 16, c.y}, {c.x + 16, c.y},
                              {2, kelvane_ui::theme::color(role)});
    // Screen y grows downward, so dragging up by 10 makes the panel 10 higher. The inner max keeps
    // the upper bound from falling below the minimum in a small window, which std::clamp doesn't
    // allow.
    if (resp.dragged)
        height = std::clamp(height - resp.drag_delta.y, minimum, std::max(minimum, maximum));
    // Saving waits for the end of the drag, so the settings aren't written on every frame of it.
    if (resp.drag_stopped)
        (void)window.settings.save();
}

} // namespace

// A saved height of NaN or infinity gives the minimum, as does one that is too small: 40 with a
// minimum of 110 gives 110.
float panel_height(float saved, float minimum) {
    return std::isfinite(saved) ? std::max(saved, minimum) : minimum;
}

// Fits the open panels under the view without changing the saved heights, so a larger window
// brings them back. With y0 0, y1 800 and the patch view, 560 is available; a keyboard of 400,
// notes of 200 and gaps of 24 are 64 over, and the notes shrink to 136.
PanelLayout lay_out_panels(const settings::Settings& s, bool show_patch, float y0, float y1) {
    PanelLayout l;
    const float content_top = y0 + margin + bar + margin;
    // The view's own height: at least 150 for the patch view, 216 for the play view. Draw uses the
    // same numbers, so change both together.
    const float reserved = show_patch ? 150 : 216;
    const float bottom = y1 - margin;
    l.available = bottom - (content_top + reserved + margin);
    l.gaps = margin * static_cast<float>(int(s.keyboard_open) + int(s.notes_open));
    l.keyboard = s.keyboard_open ? panel_height(s.layout.keyboard_height, keyboard_min) : 0;
    l.notes = s.notes_open ? panel_height(s.layout.notes_height, notes_min) : 0;
    float over = l.keyboard + l.notes + l.gaps - l.available;
    if (over > 0) {
        // The notes panel gives way first, down to its minimum, and the keyboard takes the rest.
        // Neither goes below its minimum, so in a very low window the panels can still need more
        // than is available.
        const float d = std::min(over, std::max(l.notes - notes_min, 0.0f));
        l.notes -= d;
        over -= d;
        l.keyboard -= std::min(over, std::max(l.keyboard - keyboard_min, 0.0f));
    }
    l.cursor = bottom;
    if (s.keyboard_open)
        l.cursor -= l.keyboard + margin;
    if (s.notes_open)
        l.cursor -= l.notes + margin;
    return l;
}

void draw(gui::Ui& ui, KelParams& params, Shared& shared, host::Gestures& gestures,
          Window& window) {
    gui::Context& ctx = ui.ctx();
    // The make-module card shows only over the patch view.
    const bool prompt = window.show_patch && prompt_open(window.patch_view);
    // While text is being typed or the prompt is up, Space and the shortcuts aren't taken from the
    // input, so the typing still gets them.
    const bool typing = ctx.wants_keyboard_input() || prompt;
    if (!typing)
        steps::take_space(ctx, params, gestures, window);
    // Copied after Space is handled and before the shortcuts, which need it.
    const PatchInfo info = copy_info(shared);
    if (!typing)
        steps::take_shortcuts(ctx, params, shared, gestures, window, info);
    // Read once for the frame and handed to the cards, so each open card sees the same key press.
    const bool escape = ctx.input().key_pressed(gui::Key::Escape);

    steps::poll_tasks(params, shared, gestures, window);
    const gui::Rect content = ui.max_rect();
    steps::dropped_files(ctx, params, shared, gestures, window);
    steps::hovered_files(ctx, content);
    steps::publish(ctx, params, shared, window);
    tick(window.patch_view, params, shared);
    steps::read_engine(ctx, params, shared, gestures, window);

    // Layout.
    settings::Settings& s = window.settings;
    const float x0 = content.left();
    const float y0 = content.top();
    const float width = content.width() - 2 * margin;
    const float left = x0 + margin;
    const gui::Rect title{{left, y0 + margin}, {left + width, y0 + margin + bar}};
    const float content_top = y0 + margin + bar + margin;
    // Halfway into the 12 pixel gap below the title bar, so the open browser leaves the bar
    // uncovered.
    window.browser.top = content_top - 6;
    // Cleared each frame, so a rectangle is set only for a part that is shown now.
    window.placed = {};
    window.placed.title = title;
    title_bar(ui, title, params, shared, gestures, window, info);

    const PanelLayout l = lay_out_panels(s, window.show_patch, y0, content.bottom());
    const float bottom = content.bottom() - margin;
    // A closed panel has height 0 and doesn't move the cursor, so the next one takes its place at
    // the bottom.
    gui::Rect keyboard_rect{{left, bottom - l.keyboard}, {left + width, bottom}};
    float cursor = bottom;
    if (s.keyboard_open)
        cursor = keyboard_rect.top() - margin;
    gui::Rect notes_rect{{left, cursor - l.notes}, {left + width, cursor}};
    if (s.notes_open)
        cursor = notes_rect.top() - margin;

    if (window.show_patch) {
        // The view is kept at least 150 high even when the panels reach further up.
        const gui::Rect patch{{left, content_top},
                              {left + width, std::max(cursor, content_top + 150)}};
        window.placed.patch = patch;
        const PatchRequests asked =
            show_patch_view(window.patch_view, window.patch_layout, ui, patch, params, shared);
        // The parameter counts from 1 and the view from 0, so the view's variation 0 is sent as 1.
        if (asked.variation)
            host::gesture(gestures, param_descs()[p_variation].id,
                          static_cast<double>(*asked.variation + 1));
        // The view changes its own copy of the layout; it is written back to the settings just
        // when the view reports a change.
        if (asked.layout_changed) {
            s.layout.areas = window.patch_layout.areas;
            s.layout.voice_share = window.patch_layout.voice_share;
            (void)s.save();
        }
    } else {
        std::array<gui::Rect, 4> rects;
        // 444 is the three fixed widths, 408 in all, plus three gaps of 12, so the four boxes end
        // exactly at the right margin. A width of 976 gives the first box 532.
        const float widths[4] = {width - 444, 180, 100, 128};
        float x = left;
        for (std::size_t i = 0; i < 4; ++i) {
            rects[i] = {{x, content_top}, {x + widths[i], content_top + 216}};
            x += widths[i] + margin;
        }
        window.placed.play = rects;
        play_view(ui, rects, 8, params, shared, gestures, window, info, ctx.input().time);
    }

    // Each grip's limit is what the other panel's height in this frame leaves free, so one panel
    // can't be dragged into the other's space.
    const float other_keyboard = l.keyboard;
    const float other_notes = l.notes;
    if (s.keyboard_open)
        grip(ui, left, width, keyboard_rect.top() - margin, true, s.layout.keyboard_height,
             keyboard_min, l.available - other_notes - l.gaps, window);
    if (s.notes_open)
        grip(ui, left, width, notes_rect.top() - margin, false, s.layout.notes_height, notes_min,
             l.available - other_keyboard - l.gaps, window);

    steps::sync_notes(ctx, shared, window);
    if (s.notes_open) {
        window.placed.notes = notes_rect;
        steps::notes_panel(ui, notes_rect, info, window);
    }
    // Runs before the keyboard is drawn, so the hint below shows keys struck in this same frame.
    // It doesn't depend on the panel being open: the notes play without it.
    if (window.keys.enabled)
        steps::computer_keys(ctx, shared, window);
    if (s.keyboard_open) {
        window.placed.keyboard = keyboard_rect;
        std::optional<keys::Hint> hint;
        if (window.keys.enabled) {
            hint = keys::Hint{};
            hint->held = window.keys.held;
            // The same sum as in computer_keys, so the hint's first key is the note that A plays.
            hint->base = window.keys.octave * 12 + 12;
        }
        if (auto chosen =
                keys::KeyPanel::show(window.keys, ui, keyboard_rect, shared.notes, hint)) {
            s.keyboard = *chosen;
            (void)s.save();
        }
    }

    // Drawn before the cards are handled, so a message set by the browser below shows from the
    // next frame.
    steps::toast(ctx, content, window);

    if (window.browser.open) {
        const gui::Rect bounds{{0, window.browser.top}, content.max};
        gui::Ui area = steps::card_area(ui, "browser", bounds);
        window.browser.playing_name = info.name;
        // The path is set to nothing for a patch without one, so the path of the patch before it
        // doesn't stay marked as playing.
        window.browser.playing_path =
            info.path ? std::optional<std::filesystem::path>(*info.path) : std::nullopt;
        window.browser.show(area, bounds, &window.settings);
        browser::Editor editor{params, shared, gestures, window.settings};
        // Asked right after show, so a pick made in this frame loads in this frame. With nothing
        // to report, the earlier status stays.
        if (auto said = window.browser.load_picked(editor))
            window.status = std::move(*said);
    }
    if (window.about_open)
        steps::about_card(ui, window, escape);
    if (window.settings_panel.open)
        steps::settings_card(ui, window, escape);
    if (window.save_panel.open)
        steps::save_card(ui, shared, window, escape);
    if (window.share_card.open)
        steps::share_card(ui, window, escape);
    if (window.signing_in)
        steps::sign_in_card(ui, window, escape);
}

} // namespace kelplugin::editor
