/*
 * Lays out the bar at the top of the window and carries out what its controls ask for. The left
 * group is placed by fixed offsets from the left edge and the right group from the right edge; the
 * patch well gets the room between. One patch_well computes that middle geometry and the other
 * draws and handles the controls in it. Clicks act in the same frame on the Window, its settings
 * or the patch, and the run switch, tempo and output level change through Gestures. What the bar
 * shows about the patch comes in as a PatchInfo.
 */
#include "kelplugin/editor/title_bar.hpp"

#include "kelplugin/editor/bar.hpp"
#include "kelplugin/editor/browser.hpp"
#include "kelplugin/editor/values.hpp"
#include "kelplugin/editor/window.hpp"
#include "kelplugin/patch_files.hpp"
#include "kelplugin/servers.hpp"
#include "kelplugin/themes.hpp"
#include "kelplugin/updates.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>

namespace kelplugin::editor {

namespace widgets = kelvane_ui::widgets;
namespace theme = kelvane_ui::theme;
using kelvane_ui::theme::Role;
using widgets::ButtonKind;

// The 440 and 390 leave 16 clear of the neighbours, which end at x0 + 424 and begin at x1 - 374 in
// title_bar; move those and these must follow. From 0 to 1200 the span is 440 to 810 and the well
// fills it; from 0 to 1400 the span is 570, so the well stops at 420 and is centred, 515 to 935.
Well patch_well(float x0, float x1) {
    const float span_left = x0 + 440;
    const float span_right = x1 - 390;
    const float width = std::min(span_right - span_left, 420.0f);
    Well w;
    w.left = (span_left + span_right - width) / 2;
    w.right = w.left + width;
    w.name_left = w.left + 84;
    // The 188 is the 84 before the name plus 104 after it for the next arrow, the save and load
    // icons and their gaps. A well 370 wide leaves 182 for the name.
    w.name_right = w.name_left + std::max(40.0f, width - 188);
    return w;
}

std::string cpu_text(std::optional<float> average) {
    if (!average)
        return "CPU –";
    return "CPU " + values::C(*average * 100.0).fixed(0) + "%";
}

std::optional<std::size_t> stepped_row(std::optional<std::size_t> current, std::size_t rows,
                                       int step) {
    if (rows == 0)
        return std::nullopt;
    // With no current row, stepping back starts at the last row and stepping forward at the first.
    if (!current)
        return step < 0 ? rows - 1 : 0;
    const auto n = static_cast<std::int64_t>(rows);
    // The remainder of a negative number is negative in C++, so n is added and the remainder taken
    // again: row 0 of 5 stepped by -1 gives -1, then 4. Signed arithmetic is needed, as a
    // std::size_t would wrap below zero.
    const std::int64_t target = ((static_cast<std::int64_t>(*current) + step) % n + n) % n;
    return static_cast<std::size_t>(target);
}

std::string notes_hover(bool open, const std::vector<std::string>& warnings) {
    std::string text = open ? "Hide the patch's notes" : "Show the patch's notes under the view";
    if (warnings.empty())
        return text;
    text += "\n" + std::to_string(warnings.size()) + " warnings:";
    for (const std::string& w : warnings)
        text += "\n" + w;
    return text;
}

namespace {

void brand(gui::Ui& ui, gui::Rect bar, Window& window) {
    // The lowest 12 of the bar are kept out of the brand's rectangle; the server label, when there
    // is one, is written there.
    const gui::Rect rect{bar.min, {bar.left() + 200, bar.bottom() - 12}};
    const gui::Response r = widgets::brand(ui, rect, "RIZIVAV");
    if (auto newer = updates::Updates::global()->newer()) {
        const gui::FontId font = gui::FontId::proportional(20);
        // The two words are measured only to place the dot 7 past their end. The font size of 20
        // and the gap of 6 have to agree with how widgets::brand sets them, or the dot lands off
        // the text.
        const float first = ui.ctx().text_size("KELVANE", font).x;
        const float second = ui.ctx().text_size("RIZIVAV", font).x;
        ui.painter().circle_filled(
            {bar.left() + first + 6 + second + 7, (bar.top() + bar.bottom() - 12) / 2 - 7}, 3,
            theme::color(Role::accent));
        r.on_hover_text("Version " + newer->version + " is out: About has it");
    }
    if (r.clicked)
        window.about_open = true;

    if (const auto& label = servers::label()) {
        const gui::Rect at =
            ui.painter().text({bar.left() + 200, bar.bottom() - 5}, gui::Align2::right_center(),
                              *label, gui::FontId::proportional(9), theme::color(Role::warning));
        ui.interact(at, gui::Id("server-label"), gui::Sense::hover())
            .on_hover_text("This window talks to a service other than Kelvane's own. Signing in "
                           "and new versions ask " +
                           account::store_url() + "; the community library is " +
                           library::library_url() + ".");
    }
}

void cpu_meter(gui::Ui& ui, gui::Rect rect, const Window& window) {
    // Without a measurement the optional stays empty: the text shows a dash, the bar has no length
    // and the colour is the ordinary one.
    const std::optional<float> a =
        window.load_shown.present ? std::optional(window.load_shown.average) : std::nullopt;
    const gui::Painter p = ui.painter();
    p.rect(rect, 4, theme::color(Role::well), {1, theme::color(Role::list_border)});
    const kelvane_ui::Color32 colour = a && *a >= 1.0f   ? theme::color(Role::error)
                                       : a && *a >= 0.7f ? theme::color(Role::warning)
                                                         : theme::accent_alpha(80);
    // Only the bar is held to full; the text isn't. An average of 1.3 fills the meter in the error
    // colour and reads 130%.
    const float length = (rect.width() - 6) * (a ? std::clamp(*a, 0.0f, 1.0f) : 0.0f);
    if (length > 0)
        p.rect_filled(
            {{rect.left() + 3, rect.top() + 3}, {rect.left() + 3 + length, rect.bottom() - 3}}, 2,
            colour);
    p.text(rect.center(), gui::Align2::center_center(), cpu_text(a), gui::FontId::proportional(10),
           theme::color(Role::text));
}

void patch_well(gui::Ui& ui, const Well& well, float m, KelParams& params, Shared& shared,
                host::Gestures& gestures, Window& window, const PatchInfo& info) {
    const gui::Painter p = ui.painter();
    p.rect({{well.left, m - 16}, {well.right, m + 16}}, 6, theme::color(Role::well),
           {1, theme::color(Role::list_border)});
    const auto row_rect = [m](float l, float r) { return gui::Rect{{l, m - 12}, {r, m + 12}}; };

    // Passing no patch to load is what asks for the initial one; the outcome is put in the
    // window's status.
    if (widgets::button(ui, row_rect(well.left + 4, well.left + 48), "Init", ButtonKind::Bar, false,
                        "init")
            .clicked)
        window.status = outcome(load(params, shared, gestures, std::nullopt));

    const std::size_t rows = browser::Browser::list(window.browser.entries.size()).size();
    std::optional<std::filesystem::path> playing_path;
    if (info.path)
        playing_path = *info.path;
    // Found once, before the arrows, so both step from the same row. It is empty when the browser
    // doesn't find the playing patch among its entries, and the arrows then go to the first or
    // last row.
    const std::optional<std::size_t> playing = window.browser.current(info.name, playing_path);
    // The label also serves as the button's id, so the two arrows need different labels. With an
    // empty list stepped_row gives no target and a click does nothing.
    const auto arrow = [&](gui::Rect r, std::string_view label, int step) {
        if (!widgets::button(ui, r, label, ButtonKind::Bar, false, label).clicked)
            return;
        if (auto target = stepped_row(playing, rows, step)) {
            browser::Editor editor{params, shared, gestures, window.settings};
            window.status = window.browser.load_entry(*target, editor);
        }
    };
    arrow(row_rect(well.left + 56, well.left + 80), "‹", -1);

    const gui::Rect name = row_rect(well.name_left, well.name_right);
    if (widgets::button(ui, name, "", ButtonKind::Bar, window.browser.open, "name").clicked)
        window.browser.toggle(window.settings);
    const gui::FontId big = gui::FontId::proportional(12);
    // The name is centred, so taking 80 off its width leaves 40 free on either side; the mark at
    // the right end is drawn in that room.
    const std::string shown =
        widgets::fit(ui, info.name.empty() ? "Init" : info.name, big, name.width() - 80);
    p.text(name.center(), gui::Align2::center_center(), shown, big, theme::color(Role::accent));
    const gui::Vec2 mark{name.right() - 8, m};
    const gui::FontId small = gui::FontId::proportional(9);
    // The edited mark takes the place of the position. The position counts from 1, so row 0 of 12
    // reads 1/12; a patch the browser doesn't find shows neither.
    if (info.edited)
        p.text(mark, gui::Align2::right_center(), "edited", small, theme::color(Role::warning));
    else if (playing)
        p.text(mark, gui::Align2::right_center(),
               std::to_string(*playing + 1) + "/" + std::to_string(rows), small,
               theme::color(Role::faint));

    arrow(row_rect(name.right() + 4, name.right() + 28), "›", 1);
    const gui::Rect save = row_rect(name.right() + 36, name.right() + 66);
    if (bar_icon(ui, save, "save", glyphs::save)
            .on_hover_text("Save the patch: its name, type and author, then the file")
            .clicked)
        open_save(window, shared, info);
    if (bar_icon(ui, row_rect(save.right() + 4, well.right - 4), "load", glyphs::load)
            .on_hover_text("Load a patch file")
            .clicked)
        window.browser.pick_file();
}

} // namespace

void title_bar(gui::Ui& ui, gui::Rect bar, KelParams& params, Shared& shared,
               host::Gestures& gestures, Window& window, const PatchInfo& info) {
    const float x0 = bar.left();
    const float x1 = bar.right();
    const float m = (bar.top() + bar.bottom()) / 2;
    const auto control = [m](float l, float r) { return gui::Rect{{l, m - 12}, {r, m + 12}}; };
    const auto meter = [m](float l, float r) { return gui::Rect{{l, m - 11}, {r, m + 11}}; };
    settings::Settings& s = window.settings;

    brand(ui, bar, window);

    if (widgets::button(ui, control(x0 + 224, x0 + 284), "Play", ButtonKind::Plain,
                        !window.show_patch, "view", "Play")
            .clicked)
        window.show_patch = false;
    if (widgets::button(ui, control(x0 + 288, x0 + 348), "Patch", ButtonKind::Plain,
                        window.show_patch, "view", "Patch")
            .clicked)
        window.show_patch = true;

    const gui::Response keyboard =
        icon_button(ui, control(x0 + 360, x0 + 390), s.keyboard_open, "keyboard", glyphs::keyboard);
    keyboard.on_hover_text(s.keyboard_open ? "Hide the keyboard"
                                           : "Show the keyboard under the view");
    if (keyboard.clicked) {
        // Saved right away, and the result is dropped on purpose: if saving fails, the toggle
        // still holds for this window. The notes button below works the same way.
        s.keyboard_open = !s.keyboard_open;
        (void)s.save();
    }
    const gui::Response notes =
        icon_button(ui, control(x0 + 394, x0 + 424), s.notes_open, "notes", glyphs::notes);
    notes.on_hover_text(notes_hover(s.notes_open, info.warnings));
    if (notes.clicked) {
        s.notes_open = !s.notes_open;
        (void)s.save();
    }
    if (!info.warnings.empty())
        ui.painter().circle_filled({x0 + 419, m - 7}, 3, theme::color(Role::warning));

    auto& panel = window.settings_panel;
    const gui::Rect gear_rect = control(x1 - 30, x1);
    const gui::Response gear = icon_button(ui, gear_rect, panel.open, "settings", glyphs::gear);
    // Asked once for both the dot and the hover text. The silent case comes first there, so its
    // hint replaces the usual description.
    const bool silent = no_sound(window.standalone);
    if (silent)
        ui.painter().circle_filled({gear_rect.right() - 5, gear_rect.top() + 5}, 3,
                                   theme::color(Role::error));
    gear.on_hover_text(silent              ? "No sound: pick an output in Settings"
                       : window.standalone ? "Settings: audio, MIDI and your modules folder"
                                           : "Settings: your modules folder");
    if (gear.clicked)
        panel.toggle(window.standalone);

    // From here the controls are placed from right to left, 6 to 12 apart, each measured from x1
    // and not from its neighbour; widening one means moving those to its left.
    output(ui, meter(x1 - 146, x1 - 42), params, gestures, window.levels);

    const bool running = params.on(p_run);
    const gui::Response run =
        widgets::button(ui, control(x1 - 202, x1 - 158), "Run", ButtonKind::Plain, running, "run");
    run.on_hover_text(running ? "Running: click or press Space to stop the patch (every note ends, "
                                "nothing sounds)"
                              : "Stopped: click or press Space to run the patch, from the start");
    if (run.clicked) {
        // The switch is written as a complete gesture in one frame, from the value read before the
        // button was drawn.
        const std::uint32_t id = param_descs()[p_run].id;
        gestures.begin(id);
        gestures.set(id, running ? 0.0 : 1.0);
        gestures.end(id);
    }

    // Anything but the standalone counts as running in a host, and only there does the tempo box
    // offer its sync switch or follow it.
    tempo_box(ui, control(x1 - 308, x1 - 208), params, gestures, shared, !window.standalone);
    cpu_meter(ui, meter(x1 - 374, x1 - 316), window);
    patch_well(ui, editor::patch_well(x0, x1), m, params, shared, gestures, window, info);
}

} // namespace kelplugin::editor
