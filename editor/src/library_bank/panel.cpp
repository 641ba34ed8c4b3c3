/*
 * Draws the community library browser and turns clicks into requests: a header with two tabs, a
 * scrolling list on the left and a card for the selected item on the right. On each call, show
 * first decides whether the search text has to go out, then builds rows from the search results or
 * the installed items, picks the card's item, and draws. Clicks on rows and on More are kept aside
 * while the list is drawn and are passed to select, play and ask afterwards. show starts searches
 * but doesn't collect their results: poll does that, so both have to run before an answer reaches
 * the list.
 */
#include "kelplugin/editor/library_bank.hpp"

#include "frame/steps.hpp"
#include "kelplugin/editor/rows.hpp"
#include "kelplugin/text.hpp"
#include "kelvane_ui/theme/active.hpp"
#include "kelvane_ui/widgets/widgets.hpp"

#include <chrono>

namespace kelplugin::editor::library_bank {

namespace gui = kelvane_ui::gui;
namespace widgets = kelvane_ui::widgets;
using kelvane_ui::theme::Role;

namespace {

constexpr double quiet = 0.25; // seconds without typing before a search goes out
constexpr float row_height = 40;

void frame_box(const gui::Painter& p, gui::Rect r) {
    p.rect_filled(r, 4, color(Role::list));
    p.rect_stroke(r.shrink(0.5f), 4, {1.0f, color(Role::list_border)});
}

} // namespace

std::optional<Outcome> LibraryBank::show(gui::Ui& ui, gui::Rect bar, gui::Rect body,
                                         const std::string& search, bool submitted) {
    // Trimmed first, so that a space typed at either end neither restarts the wait nor counts as a
    // new search.
    const std::string text = std::string(kelplugin::text::trim(search));
    const double now = ui.input().time;
    // Every change of the text restarts the wait: typing at 10.0 and again at 10.2 holds the
    // search back until 10.45.
    if (text != typed) {
        typed = text;
        typed_at = now;
    }
    // A search is due when the last answer belongs to another text and page 1 of this one isn't
    // already on its way; without the second test each frame would start it again. The Installed
    // tab needs no request, because it filters the items in memory.
    if (!installed_tab && answered != text &&
        !(asking && asking->first == text && asking->second == 1)) {
        if (now - typed_at >= quiet)
            ask(text, 1);
        else
            ui.ctx().request_repaint_after(std::chrono::duration<double>(quiet));
    }

    // Header bar.
    const gui::Painter p = ui.painter();
    const float mid = bar.center().y;
    const gui::Rect head =
        p.text({bar.left(), mid}, gui::Align2::left_center(), "COMMUNITY LIBRARY",
               gui::FontId::proportional(9), color(Role::muted));
    const gui::Rect all{{head.right() + 14, bar.top()}, {head.right() + 66, bar.bottom()}};
    if (widgets::button(ui, all, "All", widgets::ButtonKind::Plain, !installed_tab, "library-view",
                        "All")
            .clicked)
        installed_tab = false;
    const gui::Rect mine{{all.right() + 4, bar.top()}, {all.right() + 88, bar.bottom()}};
    if (widgets::button(ui, mine, "Installed", widgets::ButtonKind::Plain, installed_tab,
                        "library-view", "Installed")
            .clicked) {
        installed_tab = true;
        // Read again on opening the tab, so that the list shows what the index file holds now. It
        // must come before the rows are built, since they are found through pointers into the list
        // that reread replaces.
        reread();
    }
    // Anchored to the right edge, while the two tabs are placed from the end of the heading, so a
    // change in the heading's width moves the tabs but not this button.
    const gui::Rect site{{bar.right() - 150, bar.top()}, bar.max};
    if (widgets::button(ui, site, "Open the Website", widgets::ButtonKind::Plain, false,
                        "library-site")
            .clicked)
        open_page(site_path(text));

    // Rows.
    std::vector<Shown> rows;
    if (!installed_tab) {
        rows.reserve(items.size());
        for (const library::Summary& s : items)
            rows.push_back(Shown::of(s));
    } else {
        for (const library::Installed* entry : installed(text)) {
            // An installed item that is also among the loaded search results is shown from its
            // summary, which adds rating, downloads and format; otherwise the row has just what
            // the index keeps.
            const library::Summary* known = nullptr;
            for (const library::Summary& s : items)
                if (s.id == entry->item) {
                    known = &s;
                    break;
                }
            rows.push_back(known ? Shown::of(*known) : Shown::of(*entry));
        }
    }
    // Submitting the search field selects the first row of the list as it stands, even when the
    // answer to the newest text hasn't arrived yet. With no rows it does nothing.
    if (submitted && !rows.empty())
        select(rows.front().id);

    // The card's item, before the list is drawn.
    std::optional<Shown> card;
    std::vector<library::Version> versions;
    if (selected) {
        // The full detail arrives some time after the selection. Until then the card is filled
        // from the matching row and has no versions; if the item isn't in the rows either, the
        // card stays empty and the hint is drawn in its place.
        if (detail && detail->summary.id == *selected) {
            card = Shown::of(detail->summary);
            versions = detail->versions;
        } else {
            for (const Shown& r : rows)
                if (r.id == *selected) {
                    card = r;
                    break;
                }
        }
    }

    // The card takes 270 at the right and the list ends 280 from the right edge, which leaves a
    // gap of 10 between them.
    const gui::Rect list{body.min, {body.right() - 280, body.bottom()}};
    const gui::Rect card_area{{body.right() - 270, body.top()}, body.max};
    frame_box(p, list);
    frame_box(p, card_area);

    // Inside the scroll area, which would otherwise take the clicks meant for "Try Again".
    auto empty_message = [&](gui::Ui& area) {
        std::string message;
        // A search error concerns the All tab alone, so the Installed tab offers no retry.
        const bool failed = !installed_tab && error;
        if (installed_tab)
            message = installed_items.empty()
                          ? "Nothing's installed yet: download patches from All."
                          : "No installed patches match the search.";
        else if (error)
            message = *error;
        else if (answered == text && !search_job.pending())
            message = text.empty() ? "Nothing's published yet." : "No patches match the search.";
        else
            message = "Searching…";
        // The height of the wrapped message places the button, so a long error pushes it down
        // instead of running under it.
        const float h = steps::wrapped(area.painter(), {list.left() + 12, list.top() + 10}, message,
                                       10, color(Role::faint), list.width() - 24);
        if (failed) {
            const float y = list.top() + 10 + h + 10;
            const gui::Rect again{{list.left() + 12, y}, {list.left() + 112, y + 26}};
            if (widgets::button(area, again, "Try Again", widgets::ButtonKind::Plain, false,
                                "library-again")
                    .clicked) {
                // Clearing answered makes the text count as unanswered, so the next call to show
                // sends page 1 again, without a new wait if the typing is long past.
                answered.reset();
                error.reset();
            }
        }
    };

    // Offered while the server's total exceeds what is loaded. The answer must also belong to the
    // present text, or the next page of one search would be added to the rows of another.
    const bool more = !installed_tab && items.size() < total && answered == text;
    std::optional<std::size_t> clicked;
    std::optional<std::size_t> doubled;
    bool more_clicked = false;
    gui::Ui inside = ui.child(list.shrink(4));
    // The scroll area needs the full height beforehand, since rows out of view aren't drawn: 20
    // rows and the button make 20 * 40 + 36 = 836.
    const float content = static_cast<float>(rows.size()) * row_height + (more ? 36 : 0);
    inside.scroll_area(list.shrink(4), gui::Id("library-rows"), content, [&](gui::Ui& area) {
        const gui::Rect all_rows = area.max_rect();
        const gui::Painter rp = area.painter();
        if (rows.empty())
            empty_message(area);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Shown& row = rows[i];
            const float top = all_rows.top() + static_cast<float>(i) * row_height;
            const gui::Rect r{{all_rows.left(), top}, {all_rows.right(), top + row_height}};
            // A skipped row still keeps its place, because each top is worked out from the index
            // and not from the row drawn before.
            if (!area.is_rect_visible(r))
                continue;
            // The id is built from the item and not from its position, so a row remains the same
            // widget when the list grows or changes order.
            const gui::Response resp =
                area.interact(r, gui::Id("library-row").with(row.id), gui::Sense::click_only());
            const bool is_selected = selected == row.id;
            browser::row_background(area, r, is_selected, resp.hovered);
            const float y1 = top + 13;
            const float y2 = top + 28;
            if (row.rating)
                rp.text({r.right() - 10, y1}, gui::Align2::right_center(),
                        rating_text(row.rating->first, row.rating->second),
                        gui::FontId::proportional(10), color(Role::secondary));
            if (row.downloads)
                rp.text({r.right() - 10, y2}, gui::Align2::right_center(),
                        downloads_text(*row.downloads), gui::FontId::proportional(9),
                        color(Role::faint));
            // The name gives up 200 of the width, which leaves room on the same line for the badge
            // after it and the rating at the right edge.
            const std::string name =
                widgets::fit(area, row.name, gui::FontId::proportional(11), r.width() - 200);
            const gui::Rect drawn = rp.text({r.left() + 10, y1}, gui::Align2::left_center(), name,
                                            gui::FontId::proportional(11),
                                            color(is_selected ? Role::accent : Role::text));
            const library::Installed* entry = installed_entry(row.id);
            const float after = drawn.right();
            auto badge = [&](std::string_view t, Role role, float gap) {
                rp.text({after + gap, y1}, gui::Align2::left_center(), t,
                        gui::FontId::proportional(9), color(role));
            };
            // The first case that holds gives the badge: running work hides the update mark, and
            // an available update hides "yours" and "installed".
            if (working == row.id) {
                badge("working…", Role::faint, 8);
            } else if (newer(row.id)) {
                rp.circle_filled({after + 8, y1}, 3, color(Role::accent));
                badge("update", Role::accent, 15);
            } else if (entry && entry->shared) {
                badge("yours", Role::faint, 8);
            } else if (entry) {
                badge("installed", Role::faint, 8);
            }
            rp.text({r.left() + 10, y2}, gui::Align2::left_center(),
                    widgets::fit(area, row.line(), gui::FontId::proportional(10), r.width() - 130),
                    gui::FontId::proportional(10),
                    color(row.format == Format::none ? Role::faint : Role::secondary));
            // A double click is tested first, so a response that reports both counts as a double
            // click. The index is stored and acted on after the list, which keeps the selection
            // and the badges the same for all rows of this frame.
            if (resp.double_clicked)
                doubled = i;
            else if (resp.clicked)
                clicked = i;
        }
        if (more) {
            const float top = all_rows.top() + static_cast<float>(rows.size()) * row_height;
            const gui::Vec2 c{all_rows.center().x, top + 18};
            const gui::Rect button{{c.x - 60, c.y - 13}, {c.x + 60, c.y + 13}};
            more_clicked = widgets::button(area, button, search_job.pending() ? "Loading…" : "More",
                                           widgets::ButtonKind::Plain, false, "library-more")
                               .clicked;
        }
    });

    std::optional<Outcome> out;
    // A double click also selects its row, so that the card shows the item being played or
    // downloaded.
    if (clicked || doubled)
        select(rows[clicked ? *clicked : *doubled].id);
    if (doubled)
        out = play(rows[*doubled]);
    // The button stays visible as "Loading…" while a search runs, so its clicks are dropped here;
    // otherwise the same page could be requested twice.
    if (more_clicked && !search_job.pending())
        ask(text, page + 1);

    if (!card) {
        p.text({card_area.left() + 14, card_area.top() + 18}, gui::Align2::left_center(),
               "Select a patch to see more of it.", gui::FontId::proportional(10),
               color(Role::faint));
    } else {
        const gui::Rect inner{{card_area.left() + 14, card_area.top() + 12},
                              {card_area.right() - 14, card_area.bottom() - 12}};
        // An outcome from the card replaces one from a double click in the same frame, because
        // show can return just one.
        if (auto o = draw_detail(ui, inner, *card, versions))
            out = std::move(o);
    }
    return out;
}

} // namespace kelplugin::editor::library_bank
