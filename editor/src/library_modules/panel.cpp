/*
 * Draws the narrow list of community modules, with its messages, and runs the searches behind it.
 * show first brings the state up to date: it reads the index, sends a search if one is due and
 * takes finished jobs. Then it lays out from the bottom up, so that the list gets the height which
 * the button and the messages leave. A module to place can come from a download that has just
 * finished or from a click on a row, and show returns it to the caller.
 */
#include "kelplugin/editor/library_modules.hpp"

#include "faust_host/faust_host.hpp"
#include "kelplugin/editor/library_bank.hpp"
#include "kelplugin/editor/patch/groups.hpp"
#include "kelplugin/text.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <chrono>

namespace kelplugin::editor::library_modules {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;
using kelvane_ui::theme::Role;

namespace {

constexpr double quiet = 0.25;
// Seconds after which an unchanged search is sent again, so that newly published modules appear
// while the panel stays open.
constexpr double refresh = 60;
// Seconds between two reads of the index file, since show runs far more often than the file needs
// reading.
constexpr double reread_every = 2;
constexpr float row_height = 22;

std::string_view kind_label(std::string_view kind) {
    if (kind == "bundle")
        return "A bundle of compiled modules";
    if (kind == "compiled")
        return "A compiled module";
    if (kind == "faust")
        return "A Faust module";
    return "A module made of modules";
}

// Lays the text out above `bottom`; the new bottom.
float note(gui::Ui& ui, std::string_view text, kelvane_ui::Color32 colour, float left, float right,
           float bottom) {
    const widgets::Laid laid =
        widgets::lay_out(ui.ctx(), text, gui::FontId::proportional(10), right - left);
    widgets::draw(ui.painter(), {left, bottom - laid.size.y}, laid, colour);
    return bottom - laid.size.y - 4;
}

} // namespace

std::string hover_text(const LibraryModules& list, const library::Summary& item) {
    // An empty vendor counts as none; the publisher's name then stands alone.
    std::string who = item.vendor && !item.vendor->empty()
                          ? *item.vendor + " (published by " + item.author.artist + ")"
                          : item.author.artist;
    std::string out = std::string(kind_label(item.kind)) + " by " + who;
    // A bundle can hold modules of several groups, so no group is named for it.
    if (item.kind != "bundle")
        out += ", in " + std::string(patch::group_name(item.category.value_or("")));
    if (auto p = platforms(item))
        out += "\nPlays on " + *p;
    const std::string summary = std::string(kelplugin::text::trim(item.summary.value_or("")));
    if (!summary.empty()) {
        std::size_t i = 0;
        for (std::size_t n = 0; i < summary.size(); ++i)
            if ((static_cast<unsigned char>(summary[i]) & 0xC0) != 0x80 && n++ == 200)
                break;
        out += "\n" + summary.substr(0, i);
    }
    std::string facts(library_bank::licence_label(item.licence));
    auto add = [&](const std::string& t) {
        if (t.empty())
            return;
        if (!facts.empty())
            facts += " · ";
        facts += t;
    };
    if (item.rating.average)
        add(library_bank::rating_text(*item.rating.average, item.rating.count));
    add(library_bank::downloads_text(item.downloads));
    if (!facts.empty())
        out += "\n" + facts;
    const auto entry = list.here(item.id);
    // The same comparison as in clicked, so that the hint agrees with what a click does.
    const bool newer = entry && item.latest_version && *item.latest_version > entry->version;
    const bool bundle = item.kind == "bundle";
    // The platform is tested first, as in clicked: an item without a build for this computer
    // offers no action, even if it is installed.
    if (!plays_here(item))
        out += "\nIt has no build for this computer.";
    else if (entry && newer)
        out += bundle ? "\nClick to update its modules."
                      : "\nClick to update it, and add it to the patch.";
    else if (entry)
        out += bundle ? "\nInstalled: its modules are under Third Party Modules."
                      : "\nClick to add it to the patch.";
    else
        out += bundle ? "\nClick to install every module of it into your modules folder."
                      : "\nClick to download it into your modules folder, and add it to the patch.";
    if (item.kind == "faust" && !faust_host::available())
        out += "\nFaust plays it: install Faust 2.88 (faust.grame.fr) first.";
    return out;
}

std::optional<Picked> LibraryModules::show(gui::Ui& ui, gui::Rect rect, std::string_view search) {
    const std::string text = std::string(kelplugin::text::trim(search));
    const double now = ui.input().time;
    if (text != typed) {
        typed = text;
        typed_at = now;
    }
    // Before anything asks for installed entries, as here finds none until the first read. The
    // repeated read picks up changes made to the index elsewhere.
    if (!loaded || now - read_at > reread_every)
        reread(now);
    if (answered != text) {
        // asking holds the text of a search on its way; without this test each frame would start
        // it again.
        if (asking != text) {
            if (now - typed_at >= quiet)
                ask(text);
            else
                ui.ctx().request_repaint_after(std::chrono::duration<double>(quiet));
        }
    } else if (!search_job.pending() && !download_job.pending() && now - answered_at > refresh) {
        ask(text);
    }
    // Taken before drawing, so that new results, messages and installed marks show in this frame.
    std::optional<Picked> out = take(now);
    if (search_job.pending() || download_job.pending())
        ui.ctx().request_repaint_after(std::chrono::milliseconds(100));

    // From the bottom up.
    const gui::Rect site{{rect.left(), rect.bottom() - 22}, rect.max};
    if (widgets::button(ui, site, "Open the Website", widgets::ButtonKind::Plain, false,
                        "community-site")
            .clicked)
        library_bank::open_page("/library");
    float bottom = site.top() - 6;
    // A clash asks for a decision and hides a status until it is settled.
    if (conflict) {
        // The two buttons share the width with a gap of 6 between them: 206 gives 100 each.
        const float w = (rect.width() - 6) / 2;
        const gui::Rect keep{{rect.left(), bottom - 24}, {rect.left() + w, bottom}};
        const gui::Rect replace{{keep.right() + 6, bottom - 24}, {rect.right(), bottom}};
        if (widgets::button(ui, keep, "Keep Mine", widgets::ButtonKind::Plain, false,
                            "community-keep")
                .clicked) {
            conflict.reset();
        } else if (widgets::button(ui, replace, "Replace", widgets::ButtonKind::Accent, false,
                                   "community-replace")
                       .clicked) {
            // Copied, because download clears conflict and a reference into it would dangle.
            const library::Summary item = conflict->first;
            download(item, true);
        }
        // Either button may just have cleared the conflict, so it is tested again before its text
        // is read. The buttons were already drawn, and their space stays taken for this frame.
        if (conflict)
            bottom = note(ui, conflict->second, color(Role::warning), rect.left(), rect.right(),
                          keep.top() - 6);
        else
            bottom = keep.top() - 6;
    } else if (status) {
        bottom = note(ui, *status, color(status_failed ? Role::error : Role::success), rect.left(),
                      rect.right(), bottom);
    }
    ui.painter().text({rect.left(), rect.top() + 6}, gui::Align2::left_top(), "COMMUNITY LIBRARY",
                      gui::FontId::proportional(9), color(Role::muted));

    const gui::Rect area{{rect.left(), rect.top() + 16}, {rect.right(), bottom - 4}};
    std::optional<library::Summary> hit;
    float head = 0;
    std::string label;
    // Results of the last search stay listed while a new one runs; a message appears when there
    // are none. take clears them on failure, so an error always gets its line here.
    if (results.empty()) {
        if (error)
            label = *error;
        else if (answered == text)
            label = text.empty() ? "No modules are published yet." : "No modules match the search.";
        else
            label = "Searching…";
        // Room above the rows: 22 for the message alone, or 50 with an error, where the button
        // ends at 44.
        head = error ? 22 + 6 + 22 : 22;
    }
    gui::Ui inside = ui.child(area);
    inside.scroll_area(
        area, gui::Id("community-modules"), head + row_height * static_cast<float>(results.size()),
        [&](gui::Ui& list) {
            const gui::Rect all = list.max_rect();
            const gui::Painter p = list.painter();
            if (!label.empty()) {
                p.text({all.left(), all.top() + 4}, gui::Align2::left_top(), label,
                       gui::FontId::proportional(10), color(Role::faint));
                if (error) {
                    const gui::Rect again{{all.left(), all.top() + 22},
                                          {all.left() + 88, all.top() + 44}};
                    if (widgets::button(list, again, "Try Again", widgets::ButtonKind::Plain, false,
                                        "community-again")
                            .clicked) {
                        // With answered cleared, the text counts as unanswered and the next call
                        // to show searches again.
                        answered.reset();
                        error.reset();
                    }
                }
            }
            for (std::size_t i = 0; i < results.size(); ++i) {
                const library::Summary& item = results[i];
                const float top = all.top() + head + row_height * static_cast<float>(i);
                // One unit is left free above and below, so that the fills of neighbouring rows
                // don't touch.
                const gui::Rect r{{all.left(), top + 1}, {all.right(), top + row_height - 1}};
                if (!list.is_rect_visible(r))
                    continue;
                const gui::Response resp = list.interact(r, gui::Id("community-row").with(item.id),
                                                         gui::Sense::click_only());
                const bool busy = downloading == item.id;
                if (busy) {
                    p.rect_filled(r, 4, color(Role::selected));
                    p.rect_stroke(r.shrink(0.5f), 4, {1.0f, kelvane_ui::theme::accent_alpha(85)});
                } else if (resp.hovered) {
                    p.rect_filled(r, 4, color(Role::row_hover));
                }
                const auto entry = here(item.id);
                // The word names what a click would do or why it does nothing. Running work comes
                // first, then a missing build, an update and an installed copy; an item whose
                // files are gone falls back to "download", because here doesn't return it.
                std::string_view word = "download";
                Role role = Role::secondary;
                if (busy) {
                    word = "downloading…";
                    role = Role::faint;
                } else if (!plays_here(item)) {
                    word = "not for this computer";
                    role = Role::faint;
                } else if (entry && item.latest_version && *item.latest_version > entry->version) {
                    word = "update";
                    role = Role::accent;
                } else if (entry) {
                    word = "installed";
                    role = Role::faint;
                }
                const gui::Rect w =
                    p.text({r.right() - 8, r.center().y}, gui::Align2::right_center(), word,
                           gui::FontId::proportional(10), color(role));
                p.text({r.left() + 8, r.center().y}, gui::Align2::left_center(),
                       widgets::fit(list, item.name, gui::FontId::proportional(11),
                                    w.left() - 16 - r.left() - 8),
                       gui::FontId::proportional(11), color(Role::text));
                resp.on_hover_text(hover_text(*this, item));
                if (resp.clicked)
                    hit = item;
            }
        });
    if (hit)
        if (auto p = clicked(*hit))
            out = std::move(p);
    return out;
}

} // namespace kelplugin::editor::library_modules
