/*
 * Draws what lies over the main view: a message box at the top right, and cards that dim what is
 * behind them. Both cards here start from card_area's blocking layer, then place their rows at
 * fixed offsets inside the rectangle that widgets::card returns. They are drawn anew each frame
 * while a flag in Window is set. Escape or the Close button clears that flag, but the current call
 * still draws the card to its end, so it is gone from the next frame.
 */
#include "frame/steps.hpp"

#include "kelplugin/editor/title_bar.hpp"
#include "kelplugin/opener.hpp"
#include "kelplugin/servers.hpp"
#include "kelplugin/updates.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <algorithm>
#include <limits>

namespace kelplugin::editor::steps {

using kelvane_ui::theme::Role;
namespace widgets = kelvane_ui::widgets;
namespace theme = kelvane_ui::theme;

namespace {

constexpr std::string_view build_date = "2026-10-11";
constexpr std::string_view site_address = "https://kelvane.com";

// The position is the middle of the text's left edge, so texts of different sizes given the same y
// line up by their centres. The returned rectangle lets callers place or click against the drawn
// text.
gui::Rect text_at(const gui::Painter& p, gui::Vec2 pos, std::string_view text, float size,
                  Role role) {
    return p.text(pos, gui::Align2::left_center(), text, gui::FontId::proportional(size),
                  theme::color(role));
}

} // namespace

// Returns the height drawn, so a caller can place what follows below a text whose line count
// depends on the width.
float wrapped(const gui::Painter& painter, gui::Vec2 pos, std::string_view text, float size,
              kelvane_ui::Color32 colour, float width) {
    const widgets::Laid laid =
        widgets::lay_out(painter.ctx(), text, gui::FontId::proportional(size), width);
    return widgets::draw(painter, pos, laid, colour).height();
}

// The name becomes part of the area's id, so each card needs its own. The bounds are blocked
// before the dimming is painted, and the caller draws the card on the returned Ui, above both.
gui::Ui card_area(gui::Ui& ui, std::string_view name, gui::Rect bounds) {
    gui::Ui area = ui.area(gui::Id("kelvane-overlay").with(name), bounds);
    area.block(bounds);
    area.painter().rect_filled(bounds.intersect(ui.ctx().screen_rect()), 0, theme::overlay_dim());
    return area;
}

// Shows an error status for eight seconds or until it is clicked; with no error, it shows the
// standalone program's sound message instead. A status that isn't an error is left alone.
// toast_text and toast_since carry the timing from frame to frame, so this has to run each frame
// to keep them in step with the status.
void toast(gui::Context& ctx, gui::Rect content, Window& w) {
    const double now = ctx.input().time;
    std::optional<std::string> shown;
    if (w.status && w.status->is_error) {
        // The time starts at the frame that first sees a text. A different error starts it again,
        // while the same text set again during its eight seconds keeps the first start.
        if (w.toast_text != w.status->text) {
            w.toast_text = w.status->text;
            w.toast_since = now;
        }
        if (now - w.toast_since > 8.0) {
            // Dropping the status itself, and not just hiding the box, keeps the old error from
            // coming back on the next frame.
            w.status.reset();
            return;
        }
        shown = w.status->text;
    } else {
        // Forgetting the text once no error is set lets the same error, when it happens later,
        // count as new and get its full eight seconds.
        w.toast_text.reset();
        if (no_sound(w.standalone))
            shown = "No sound: see Settings";
    }
    if (!shown)
        return;
    // 12 + 42 + 4 puts the box 58 pixels below the content's top: the margin, the title bar and a
    // small gap. The anchor is the box's top right corner, so longer texts grow to the left.
    const gui::Vec2 anchor{content.right() - 12, content.top() + 12 + 42 + 4};
    const gui::Painter p = ctx.layer_painter(gui::Layer::foreground);
    // The box is the laid-out text's size plus its margins, and that layout is drawn in it.
    const widgets::Laid laid = widgets::lay_out(ctx, *shown, gui::FontId::proportional(11), 360);
    const gui::Rect box = gui::Align2::right_top().place(anchor, laid.size + gui::Vec2{24, 16});
    gui::Ui ui = ctx.layer_ui(gui::Layer::foreground);
    const gui::Response r = ui.interact(box, gui::Id("kelvane-toast"), gui::Sense::click_only());
    p.rect(box, 6, theme::color(Role::panel), {1, theme::color(Role::error)});
    widgets::draw(p, box.min + gui::Vec2{12, 8}, laid, theme::color(Role::error));
    if (r.clicked) {
        w.toast_text = std::string();
        w.toast_since = -std::numeric_limits<double>::infinity();
        if (w.status && w.status->is_error)
            w.status.reset();
    }
    // The eight seconds are checked only when a frame is drawn, so without this request a message
    // could stay up while there is no input. Checking four times a second ends it at most about a
    // quarter second late.
    ctx.request_repaint_after(std::chrono::duration<double>(0.25));
}

void about_card(gui::Ui& ui, Window& w, bool escape) {
    if (escape)
        w.about_open = false;
    gui::Ui area = card_area(ui, "about", ui.max_rect());
    const gui::Rect rect = widgets::card_rect(area, ui.max_rect(), "about", {420, 280});
    const gui::Rect inner = widgets::card(area, rect, "About");
    const gui::Painter p = area.painter();
    const float x0 = inner.left();
    const float y0 = inner.top();
    // The first word's drawn rectangle sets where the second starts, so the gap stays 6 pixels
    // whatever the font's widths are.
    const gui::Rect brand = text_at(p, {x0, y0 + 10}, "KELVANE", 20, Role::accent);
    text_at(p, {brand.right() + 6, brand.center().y}, "RIZIVAV", 20, Role::brand_second);
    text_at(p, {x0, y0 + 46}, "Version", 11, Role::muted);
    text_at(p, {x0 + 80, y0 + 46}, updates::version, 11, Role::value);
    text_at(p, {x0, y0 + 66}, "Built", 11, Role::muted);
    text_at(p, {x0 + 80, y0 + 66}, build_date, 11, Role::value);
    text_at(p, {x0, y0 + 86}, "Website", 11, Role::muted);
    const gui::Rect site = text_at(p, {x0 + 80, y0 + 86}, servers::site, 11, Role::accent);
    // The clickable part is just the address as drawn, not the whole row.
    const gui::Response link = area.interact(site, gui::Id("about-site"), gui::Sense::click_only());
    if (link.hovered)
        ui.ctx().set_cursor(gui::CursorIcon::pointing_hand);
    if (link.clicked)
        about::open_url(std::string(site_address));
    // The row's y is absolute, as for the texts above: 30 pixels below the website row at 86.
    updates_row(area, inner, w.settings, y0 + 116);
    const float y1 = inner.bottom();
    text_at(p, {x0, y1 - 50},
            "Third-party licenses: THIRD_PARTY_NOTICES.txt, in the plugin's download.", 9,
            Role::muted);
    text_at(p, {x0, y1 - 36}, "VST is a registered trademark of Steinberg Media Technologies GmbH.",
            9, Role::muted);
    text_at(p, {x0, y1 - 14}, "© 2026 Kelvane. Made for players of modular synthesizers.", 9,
            Role::muted);
    const gui::Rect close{{inner.right() - 72, inner.bottom() - 28}, inner.max};
    if (widgets::button(area, close, "Close", widgets::ButtonKind::Plain, false, "about-close")
            .clicked)
        w.about_open = false;
}

void settings_card(gui::Ui& ui, Window& w, bool escape) {
    auto& panel = w.settings_panel;
    auto& s = w.settings;
    if (escape)
        panel.open = false;
    // Polled before any row is drawn, so the rows below show the settings as the poll leaves them.
    panel.poll(s);
    // The standalone program's card adds an "Audio & MIDI" column at the left;
    // its sections area is at least as high as that column.
    constexpr float column_gap = 40;
    // The terms are the title row, the audio panel, the gap with the divider, the theme's title
    // row and the theme's rows. That is panel_height + 152 against 218 at the right, so the left
    // column sets the height once the audio panel is higher than 66.
    constexpr float left_column = 22 + audio::panel_height + 24 + 22 + 84;
    constexpr float right_column = 158 + 60;
    constexpr float sections = std::max(left_column, right_column);
    // The standalone height is 46 above the sections, then 12, the 28 pixel button row and 20
    // below. Change these together with the offsets used for the rows.
    const gui::Vec2 size =
        w.standalone ? gui::Vec2{1040, 46 + sections + 12 + 28 + 20} : gui::Vec2{560, 458};
    gui::Ui area = card_area(ui, "settings", ui.max_rect());
    const gui::Rect rect = widgets::card_rect(area, ui.max_rect(), "settings", size);
    const gui::Rect inner = widgets::card(area, rect, "Settings");
    const float y0 = inner.top();
    const gui::Painter p = area.painter();

    // The sections take their left and right edges as arguments, so the same code fills one column
    // of the wide card or the full width of the narrow one.
    const auto modules = [&](float x0, float x1) {
        widgets::group_title(p, "Modules", {x0, y0});
        panel.folder(area, s, settings_panel::Folder::Modules, x0, x1, y0 + 22);
        gui::Response dev = area.checkbox(
            {{x0 + 104, y0 + 86}, {x1, y0 + 106}}, gui::Id("settings-developer"),
            s.unsigned_modules, "Developer mode: load my own unsigned compiled modules", true,
            gui::FontId::proportional(11), theme::color(Role::text));
        dev.on_hover_text(
            "For module developers (the Kelvane Rivirav SDK): loads the unsigned native modules "
            "in the folder's compiled/. They run in your DAW like a plugin does: only turn this on "
            "for modules you built.");
        // Saved at once, and only on the frame the box changes; a failed save is ignored and the
        // new value holds for this session.
        if (dev.changed)
            (void)s.save();
    };
    const auto samples = [&](float x0, float x1) {
        widgets::group_title(p, "Samples", {x0, y0 + 136});
        panel.folder(area, s, settings_panel::Folder::Samples, x0, x1, y0 + 158);
    };
    // Unlike the two sections above, this one takes its y as an absolute position, because it sits
    // in a different place in each form of the card.
    const auto look = [&](float x0, float x1, float y) {
        widgets::group_title(p, "Theme", {x0, y});
        panel.theme(area, s, x0, x1, y + 22);
    };
    // Here y is counted from the card's inner top, so callers pass 124 and not y0 + 124.
    const auto divider = [&](float x0, float x1, float y) {
        p.line_segment({x0, y0 + y}, {x1, y0 + y}, {1, theme::color(Role::divider)});
    };

    const gui::Rect close{{inner.right() - 72, inner.bottom() - 28}, inner.max};
    if (w.standalone) {
        const float x0 = inner.left();
        // The gap is taken off before halving, so both columns are equally wide and the line in
        // the middle has 20 pixels on either side.
        const float width = (inner.width() - column_gap) / 2;
        const float middle = x0 + width + column_gap / 2;
        const float right = x0 + width + column_gap;
        p.line_segment({middle, y0}, {middle, y0 + sections}, {1, theme::color(Role::divider)});
        widgets::group_title(p, "Audio & MIDI", {x0, y0});
        panel.audio.show(area, s, x0, x0 + width, y0 + 22);
        // The line lies 12 pixels below the audio panel and 12 above the theme's title.
        divider(x0, x0 + width, 22 + audio::panel_height + 12);
        look(x0, x0 + width, y0 + 22 + audio::panel_height + 24);
        modules(right, inner.right());
        divider(right, inner.right(), 124);
        samples(right, inner.right());
        panel.audio.bottom_row(area, x0, close);
    } else {
        modules(inner.left(), inner.right());
        // In the narrow form the lines run to the card's outer edges, so they use rect where the
        // sections use inner. Each lies 12 pixels above the next title: 124 and 136, 254 and 266.
        divider(rect.left(), rect.right(), 124);
        samples(inner.left(), inner.right());
        divider(rect.left(), rect.right(), 254);
        look(inner.left(), inner.right(), y0 + 266);
    }
    if (widgets::button(area, close, "Close", widgets::ButtonKind::Plain, false, "settings-close")
            .clicked)
        panel.open = false;
}

} // namespace kelplugin::editor::steps
